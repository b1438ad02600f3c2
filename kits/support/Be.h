// Every kit the system provides, as the platform's programs include them all
// at once (#include <Be.h>). The interface kit's headers come when libbe_
// interface is on the include path (a program that links libbe alone gets
// the others).
#ifndef _BE_H
#define _BE_H

#include <AppKit.h>
#include <KernelKit.h>
#include <StorageKit.h>
#include <SupportKit.h>
#if __has_include(<InterfaceKit.h>)
#include <InterfaceKit.h>
#endif

#endif  // _BE_H
