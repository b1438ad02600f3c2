// The Support Kit: every header of it that the kits provide
// (docs/architecture.md lists what exists, what is partial and what is
// absent).
#ifndef _SUPPORT_KIT_H
#define _SUPPORT_KIT_H

#include <Archivable.h>
#include <Autolock.h>
#include <ByteOrder.h>
#include <ClassInfo.h>
#include <DataIO.h>
#include <Errors.h>
#include <Flattenable.h>
#include <List.h>
#include <Locker.h>
#include <String.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#endif  // _SUPPORT_KIT_H
