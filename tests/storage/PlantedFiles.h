// Laying out what another user could plant: files and folders that others
// can write, symbolic links, and files that belong to someone else. A file
// of another user is made as root by giving it to the "nobody" id (chown);
// without root those cases are skipped, saying so.
#ifndef _PLANTED_FILES_H
#define _PLANTED_FILES_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace planted_files {

// The id that planted files are given to.
const uid_t kOtherUser = 65534;

inline bool CanGiveToAnotherUser()
{
	return geteuid() == 0;
}

#define SKIP_UNLESS_ANOTHER_USER_CAN_OWN_FILES() \
	do { \
		if (!planted_files::CanGiveToAnotherUser()) \
			GTEST_SKIP() << "files of another user are made with chown, which needs root"; \
	} while (false)

inline void WriteText(const std::string& path, const std::string& text, mode_t mode = 0600)
{
	FILE* file = fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr) << path;
	ASSERT_EQ(fwrite(text.data(), 1, text.size(), file), text.size());
	ASSERT_EQ(fclose(file), 0);
	ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Gives path (a link itself, not what it points to) to the other user.
inline void GiveToAnotherUser(const std::string& path)
{
	ASSERT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
}

// A folder made with exactly that mode (mkdir's is cut by the umask).
inline void MakeFolder(const std::string& path, mode_t mode)
{
	ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
	ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

}  // namespace planted_files

#endif  // _PLANTED_FILES_H
