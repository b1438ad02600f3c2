// What the storage kit reports about one attribute of a node.
#ifndef _FS_ATTR_H
#define _FS_ATTR_H

#include <SupportDefs.h>

#include <sys/types.h>

struct attr_info {
	uint32 type;  // type code given when the attribute was written
	off_t size;  // size of the value in bytes
};

#endif  // _FS_ATTR_H
