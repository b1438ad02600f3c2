// Client buffers: the checks that keep a hostile memfd from hurting the server.
#include "PixelBuffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// A memfd of the given size, sealed against shrinking when asked.
static int MakeMemfd(size_t size, bool seal)
{
	// Sealing must be allowed when the memfd is created, or adding a seal fails. It is allowed in
	// the unsealed case too, so that only the seal differs.
	int fd = memfd_create("test-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	EXPECT_GE(fd, 0);
	EXPECT_EQ(0, ftruncate(fd, size));
	if (seal) {
		EXPECT_EQ(0, fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK));
	}
	return fd;
}

TEST(PixelBufferTest, MapsASealedBufferOfTheRightSize)
{
	// 16 pixels of 4 bytes make a stride of 64, and 8 rows make 512 bytes.
	int fd = MakeMemfd(16 * 4 * 8, true);
	uint32* pixels = (uint32*)mmap(NULL, 16 * 4 * 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	ASSERT_NE(MAP_FAILED, pixels);
	// Row 3, column 5, which is pixel (5, 3) when read back as x and y.
	pixels[3 * 16 + 5] = 0x00abcdef;

	PixelBuffer* buffer = NULL;
	ASSERT_EQ(B_OK, PixelBuffer::MapClientBuffer(fd, 16, 8, 64, &buffer));
	EXPECT_EQ(0x00abcdefu, buffer->PixelAt(5, 3));
	pixels[0] = 0x00111111;
	EXPECT_EQ(0x00111111u, buffer->PixelAt(0, 0)) << "shared with the client";
	munmap(pixels, 16 * 4 * 8);
	delete buffer;
}

TEST(PixelBufferTest, RefusesBuffersThatCouldHurt)
{
	// A 16 by 8 buffer with a stride of 64 needs 512 bytes. The files for 8193 and -1 hold only
	// 64, yet the result is B_BAD_VALUE: the dimensions are judged before the file size.
	struct {
		const char* what;
		size_t size;
		bool seal;
		int32 width, height, stride;
		status_t expected;
	} cases[] = {
		{"not sealed", 64 * 8, false, 16, 8, 64, B_NOT_ALLOWED},
		{"too small", 64 * 7, true, 16, 8, 64, B_MISMATCHED_VALUES},
		{"stride below the width", 64 * 8, true, 16, 8, 60, B_BAD_VALUE},
		{"stride not of whole pixels", 66 * 8, true, 16, 8, 66, B_BAD_VALUE},
		{"zero width", 64 * 8, true, 0, 8, 64, B_BAD_VALUE},
		{"over the size limit", 64, true, 8193, 1, 8193 * 4, B_BAD_VALUE},
		{"negative height", 64, true, 16, -1, 64, B_BAD_VALUE},
		{"larger than needed", 64 * 9, true, 16, 8, 64, B_OK},
	};
	for (const auto& test : cases) {
		int fd = MakeMemfd(test.size, test.seal);
		PixelBuffer* buffer = NULL;
		EXPECT_EQ(test.expected,
			PixelBuffer::MapClientBuffer(fd, test.width, test.height, test.stride, &buffer))
			<< test.what;
		EXPECT_EQ(test.expected == B_OK, buffer != NULL);
		delete buffer;
		// The call takes the descriptor whether it succeeds or fails, so callers must not close it
		// again.
		EXPECT_EQ(-1, fcntl(fd, F_GETFD)) << test.what << ": the descriptor is closed";
	}

	int pipeFDs[2];
	ASSERT_EQ(0, pipe(pipeFDs));
	PixelBuffer* buffer = NULL;
	EXPECT_EQ(B_BAD_VALUE, PixelBuffer::MapClientBuffer(pipeFDs[0], 1, 1, 4, &buffer));
	// Only the writing end is left to close; the refused call has taken the other.
	close(pipeFDs[1]);
	EXPECT_EQ(B_BAD_VALUE, PixelBuffer::MapClientBuffer(-1, 1, 1, 4, &buffer));
}

TEST(PixelBufferTest, SharedBuffersCannotChangeSize)
{
	PixelBuffer* buffer = NULL;
	ASSERT_EQ(B_OK, PixelBuffer::CreateShared(10, 4, &buffer));
	EXPECT_EQ(40, buffer->Stride());
	// The buffer has 40 * 4 = 160 bytes, so 8 would shrink it and 4000 would grow it.
	EXPECT_NE(0, ftruncate(buffer->SharedFD(), 8));
	EXPECT_NE(0, ftruncate(buffer->SharedFD(), 4000));
	delete buffer;
}
