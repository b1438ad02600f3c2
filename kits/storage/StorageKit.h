// The Storage Kit: every header of it that the kits provide
// (docs/architecture.md lists what exists, what is partial and what is
// absent).
#ifndef _STORAGE_KIT_H
#define _STORAGE_KIT_H

#include <AppFileInfo.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Node.h>
#include <Path.h>
#include <Resources.h>
#include <Statable.h>
#include <StorageDefs.h>
#include <fs_attr.h>

#endif  // _STORAGE_KIT_H
