// BStatable: what stat() tells of a file system entry, for the classes that
// name one (BEntry, BFile). Each query is answered from GetStat() at the
// moment of the call.
#ifndef _STATABLE_H
#define _STATABLE_H

#include <SupportDefs.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

class _EXPORT BStatable {
public:
	virtual ~BStatable();

	// The entry's stat; the statuses of the system's stat().
	virtual status_t GetStat(struct stat* st) const = 0;

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	status_t GetOwner(uid_t* owner) const;
	status_t GetGroup(gid_t* group) const;
	// The permission bits (st_mode & 07777).
	status_t GetPermissions(mode_t* permissions) const;
	status_t GetSize(off_t* size) const;
	status_t GetModificationTime(time_t* mtime) const;
	// Linux keeps no creation time: the time of the last status change.
	status_t GetCreationTime(time_t* ctime) const;
	status_t GetAccessTime(time_t* atime) const;
};

#endif  // _STATABLE_H
