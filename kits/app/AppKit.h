// The Application Kit: every header of it that the kits provide
// (docs/architecture.md lists what exists, what is partial and what is
// absent). BClipboard and BInvoker live in libbe_interface here; their
// headers come with it when it is on the include path.
#ifndef _APP_KIT_H
#define _APP_KIT_H

#include <AppDefs.h>
#include <Application.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>
#include <PropertyInfo.h>
#include <Roster.h>

#if __has_include(<MessageRunner.h>)
#include <MessageRunner.h>
#endif
#if __has_include(<Clipboard.h>)
#include <Clipboard.h>
#endif
#if __has_include(<Invoker.h>)
#include <Invoker.h>
#endif

#endif  // _APP_KIT_H
