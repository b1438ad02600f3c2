// BStatable: the queries on top of GetStat().

#include <Statable.h>

BStatable::~BStatable()
{
}

bool BStatable::IsFile() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

bool BStatable::IsDirectory() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool BStatable::IsSymLink() const
{
	struct stat st;
	return GetStat(&st) == B_OK && S_ISLNK(st.st_mode);
}

#define STAT_QUERY(function, type, expression) \
	status_t BStatable::function(type* value) const \
	{ \
		if (value == NULL) \
			return B_BAD_VALUE; \
		struct stat st; \
		status_t status = GetStat(&st); \
		if (status == B_OK) \
			*value = (type)(expression); \
		return status; \
	}

STAT_QUERY(GetOwner, uid_t, st.st_uid)
STAT_QUERY(GetGroup, gid_t, st.st_gid)
STAT_QUERY(GetPermissions, mode_t, st.st_mode & 07777)
STAT_QUERY(GetSize, off_t, st.st_size)
STAT_QUERY(GetModificationTime, time_t, st.st_mtime)
STAT_QUERY(GetCreationTime, time_t, st.st_ctime)
STAT_QUERY(GetAccessTime, time_t, st.st_atime)
