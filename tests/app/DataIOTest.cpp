// The memory streams: BMallocIO grows, BMemoryIO stays within its buffer.

#include <DataIO.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>

TEST(DataIOTest, MallocIOGrowsAndFillsGaps)
{
	BMallocIO stream;
	EXPECT_EQ(stream.Buffer(), (const void*)NULL);
	EXPECT_EQ(stream.Write("abc", 3), 3);
	EXPECT_EQ(stream.Position(), 3);
	// Writing at 10 with 3 bytes held leaves a gap from 3 to 9. The length becomes 10 + 1 = 11,
	// and the seven gap bytes must read as zeros.
	EXPECT_EQ(stream.WriteAt(10, "z", 1), 1);
	EXPECT_EQ(stream.Position(), 3) << "WriteAt leaves the position";
	ASSERT_EQ(stream.BufferLength(), 11u);
	EXPECT_EQ(std::string((const char*)stream.Buffer(), 11),
		std::string("abc\0\0\0\0\0\0\0z", 11));

	char buffer[20];
	EXPECT_EQ(stream.Seek(1, SEEK_SET), 1);
	// From position 1 only 11 - 1 = 10 bytes are left, so the request for 20 is cut short.
	EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 10);
	EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0) << "end of the data";
	EXPECT_EQ(stream.ReadAt(-1, buffer, 1), B_BAD_VALUE);
	EXPECT_EQ(stream.Seek(-2, SEEK_END), 9);
	EXPECT_EQ(stream.Seek(-20, SEEK_CUR), B_BAD_VALUE);
	EXPECT_EQ(stream.Seek(0, 99), B_BAD_VALUE);

	// Shrinking to 2 drops the "c"; growing back to 4 must give zeros, not the old bytes.
	ASSERT_EQ(stream.SetSize(2), B_OK);
	EXPECT_EQ(stream.BufferLength(), 2u);
	ASSERT_EQ(stream.SetSize(4), B_OK);
	EXPECT_EQ(std::string((const char*)stream.Buffer(), 4), std::string("ab\0\0", 4));
	off_t size;
	ASSERT_EQ(stream.GetSize(&size), B_OK);
	EXPECT_EQ(size, 4);

	std::string big(100000, 'b');
	stream.SetBlockSize(1000);
	// The position is still 9 from the seek to the end: neither the failed seeks nor SetSize moved
	// it. Writing therefore starts beyond the 4 bytes held.
	ASSERT_EQ(stream.WriteExactly(big.data(), big.size()), B_OK);
	EXPECT_EQ(stream.BufferLength(), 9u + big.size());
}

TEST(DataIOTest, MemoryIOStaysInItsBuffer)
{
	char data[8] = "1234567";
	BMemoryIO stream(data, 4);
	char buffer[8] = {};
	size_t got;
	EXPECT_EQ(stream.ReadExactly(buffer, 6, &got), B_BAD_DATA);
	EXPECT_EQ(got, 4u);
	EXPECT_EQ(std::string(buffer, 4), "1234");

	EXPECT_EQ(stream.WriteAt(2, "abcdef", 6), 2) << "cut short at the buffer's end";
	EXPECT_EQ(std::string(data, 7), "12ab567");
	EXPECT_EQ(stream.SetSize(2), B_OK);
	off_t size;
	ASSERT_EQ(stream.GetSize(&size), B_OK);
	EXPECT_EQ(size, 2);
	EXPECT_EQ(stream.ReadAt(2, buffer, 1), 0);
	// SetSize(2) lowered the size but not the room of 4 bytes, so a write at 3 makes the size 4,
	// while SetSize(5) is refused.
	EXPECT_EQ(stream.WriteAt(3, "x", 1), 1) << "writing grows it back within the buffer";
	ASSERT_EQ(stream.GetSize(&size), B_OK);
	EXPECT_EQ(size, 4);
	EXPECT_EQ(stream.SetSize(5), B_BAD_VALUE);
	size_t written;
	stream.Seek(0, SEEK_SET);
	// A write that does not fit still stores what it can and reports that count.
	EXPECT_EQ(stream.WriteExactly("123456", 6, &written), B_IO_ERROR);
	EXPECT_EQ(written, 4u);

	const char constant[] = "read only";
	BMemoryIO readOnly((const void*)constant, sizeof(constant));
	EXPECT_EQ(readOnly.Write("x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(readOnly.SetSize(1), B_NOT_ALLOWED);
	EXPECT_EQ(readOnly.Read(buffer, 4), 4);
	EXPECT_EQ(std::string(buffer, 4), "read");
}
