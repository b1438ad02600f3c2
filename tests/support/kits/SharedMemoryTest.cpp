// Shared memory (SharedMemory.h): the size and seals a receiver relies on.

#include <SharedMemory.h>

#include <Errors.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Makes memory files with BPrivate's two creators and checks each descriptor through plain system
// calls. fstat gives the size, Seals reads the seal mask, and mmap, pwrite and ftruncate then
// probe what the seals refuse. Each test ends with bad arguments, which must give an error and
// leave -1 in fd.
int Seals(int fd)
{
	return fcntl(fd, F_GET_SEALS);
}

}  // namespace

TEST(SharedMemoryTest, AFileOfTheSizeWithItsSeals)
{
	int fd = -1;
	ASSERT_EQ(B_OK, BPrivate::CreateSharedMemory("test", 4096 * 3, F_SEAL_SHRINK, &fd));
	struct stat info;
	ASSERT_EQ(0, fstat(fd, &info));
	EXPECT_EQ(4096 * 3, info.st_size);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	// Compared exactly, so an extra seal fails the test as surely as a missing one.
	EXPECT_EQ(F_SEAL_SHRINK, Seals(fd));
	EXPECT_NE(0, fcntl(fd, F_GETFD) & FD_CLOEXEC);
	// Zeros, writable through a shared mapping, and never shorter.
	uint8* bytes = (uint8*)mmap(NULL, 4096 * 3, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	ASSERT_NE(MAP_FAILED, bytes);
	EXPECT_EQ(0, bytes[4096 * 3 - 1]);
	bytes[5] = 7;
	munmap(bytes, 4096 * 3);
	EXPECT_NE(0, ftruncate(fd, 10));
	EXPECT_EQ(0, ftruncate(fd, 4096 * 4));
	close(fd);

	ASSERT_EQ(B_OK, BPrivate::CreateSharedMemory("test", 64, 0, &fd));
	EXPECT_EQ(0, Seals(fd));
	close(fd);
	EXPECT_EQ(B_BAD_VALUE, BPrivate::CreateSharedMemory("test", 64, 0, NULL));
	EXPECT_NE(B_OK, BPrivate::CreateSharedMemory("test", 64, 0x40000000, &fd));
	// fd still held the number closed above, so -1 shows that the failing call itself resets it.
	EXPECT_EQ(-1, fd);
}

TEST(SharedMemoryTest, ASealedCopyCannotChange)
{
	const std::string text = "the bytes to hand over";
	int fd = -1;
	ASSERT_EQ(B_OK, BPrivate::CreateSealedCopy("copy", text.data(), text.size(), &fd));
	EXPECT_EQ(F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK, Seals(fd));
	char read[64] = {};
	// 64 bytes are asked for and 22 come back: the file ends with the text.
	EXPECT_EQ((ssize_t)text.size(), pread(fd, read, sizeof(read), 0));
	EXPECT_EQ(text, read);
	EXPECT_EQ(-1, pwrite(fd, "x", 1, 0));
	EXPECT_NE(0, ftruncate(fd, 1));
	EXPECT_EQ(MAP_FAILED, mmap(NULL, text.size(), PROT_WRITE, MAP_SHARED, fd, 0));
	close(fd);

	EXPECT_EQ(B_BAD_VALUE, BPrivate::CreateSealedCopy("copy", NULL, 1, &fd));
	EXPECT_EQ(B_BAD_VALUE, BPrivate::CreateSealedCopy("copy", "x", 0, &fd));
	EXPECT_EQ(-1, fd);
}
