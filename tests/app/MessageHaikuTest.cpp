// Reading Haiku's native format, written by the independent test writer, in
// both byte orders.

#include <DataIO.h>
#include <AppDefs.h>
#include <Message.h>

#include "HaikuMessageWriter.h"
#include "MessagePrivate.h"
#include "MessageTestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

namespace {

// Six fields, with the three-item int32 field first. The test of inconsistent headers patches that
// first field and counts on both facts, so a change here needs new numbers there.
HaikuMessageWriter Sample(bool bigEndian)
{
	HaikuMessageWriter inner('innr');
	inner.AddString("name", {"inside"}).AddInt32("numbers", {7});
	HaikuMessageWriter writer('haik');
	writer.SetBigEndian(bigEndian)
		.AddInt32("be:bgndimginfoworkspaces", {1, 2, -3})
		.AddString("types", {"image", "text/plain"})
		.AddBool("flag", {true})
		.AddFloat("float", {0.75f, -2})
		.AddRect("frame", 1, 2, 300, 400.5f)
		.AddMessage("child", inner);
	return writer;
}

// ASSERT_EQ here leaves only this function, so a missing child ends these checks while the calling
// test goes on.
void ExpectSampleContent(const BMessage& message)
{
	EXPECT_EQ(message.what, (uint32)'haik');
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 6);
	EXPECT_EQ(message.FindInt32("be:bgndimginfoworkspaces", 0), 1);
	EXPECT_EQ(message.FindInt32("be:bgndimginfoworkspaces", 2), -3);
	int32 value;
	EXPECT_EQ(message.FindInt32("be:bgndimginfoworkspaces", 3, &value), B_BAD_INDEX);
	EXPECT_STREQ(message.FindString("types", 0), "image");
	EXPECT_STREQ(message.FindString("types", 1), "text/plain");
	EXPECT_TRUE(message.FindBool("flag"));
	EXPECT_EQ(message.FindFloat("float", 1), -2);
	EXPECT_EQ(message.FindRect("frame"), BRect(1, 2, 300, 400.5f));
	BMessage child;
	ASSERT_EQ(message.FindMessage("child", &child), B_OK);
	EXPECT_EQ(child.what, (uint32)'innr');
	EXPECT_STREQ(child.FindString("name"), "inside");
	EXPECT_EQ(child.FindInt32("numbers"), 7);
}

}  // namespace

TEST(MessageHaikuTest, ReadsBothByteOrders)
{
	for (bool bigEndian : {false, true}) {
		SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
		std::vector<char> bytes = Sample(bigEndian).Bytes();
		ASSERT_EQ(std::string(bytes.data(), 4), bigEndian ? "1FMH" : "HMF1");
		BMessage message;
		ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
		ExpectSampleContent(message);

		BMessage unsized;
		ASSERT_EQ(unsized.Unflatten(bytes.data()), B_OK);
		ExpectSampleContent(unsized);

		BMemoryIO stream(bytes.data(), bytes.size());
		BMessage streamed;
		ASSERT_EQ(streamed.Unflatten(&stream), B_OK);
		ExpectSampleContent(streamed);
		// The stream must stop exactly at the end of the message, or a following one would lose
		// bytes.
		EXPECT_EQ(stream.Position(), (off_t)bytes.size());

		// Written back, it is R5, and reads the same again.
		std::vector<char> r5 = Flattened(message);
		// Output is little-endian R5 whatever order came in, so 1BOF is expected in both rounds.
		ASSERT_EQ(std::string(r5.data(), 4), "1BOF");
		BMessage again;
		ASSERT_EQ(again.Unflatten(r5.data(), r5.size()), B_OK);
		ExpectSampleContent(again);
	}
}

TEST(MessageHaikuTest, HeaderStateIsRead)
{
	HaikuMessageWriter specifier(B_NAME_SPECIFIER);
	specifier.AddString("property", {"Window"}).AddString("name", {"Desktop"});
	HaikuMessageWriter first(B_DIRECT_SPECIFIER);
	first.AddString("property", {"Messenger"});
	// This message gets two separate fields of the same name; its bytes are kept for the refusal
	// at the end.
	HaikuMessageWriter writer(B_GET_PROPERTY);
	writer.AddMessage("specifiers", first).AddMessage("specifiers", specifier);
	std::vector<char> data = writer.Bytes();

	// Two specifiers in one field: written as one field of two items.
	HaikuMessageWriter combined(B_GET_PROPERTY);
	std::vector<char> firstBytes = first.Bytes();
	std::vector<char> secondBytes = specifier.Bytes();
	combined.AddVariable("specifiers", 'MSGG',
		{std::string(firstBytes.begin(), firstBytes.end()),
			std::string(secondBytes.begin(), secondBytes.end())});
	// The numbers after the flags are target -2, current specifier 0, reply port 55, reply target
	// -2 and reply team 66. The target of -2 has to read back as the preferred handler, as no flag
	// says so.
	combined.SetHeader(HaikuMessageWriter::kFlagValid | HaikuMessageWriter::kFlagReplyRequired
			| HaikuMessageWriter::kFlagIsReply | HaikuMessageWriter::kFlagHasSpecifiers
			| HaikuMessageWriter::kFlagWasDropped | HaikuMessageWriter::kFlagWasDelivered,
		-2, 0, 55, -2, 66);
	std::vector<char> bytes = combined.Bytes();

	BMessage message;
	ASSERT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
	BMessage::Private access(&message);
	EXPECT_EQ(access.Target(), -2);
	EXPECT_TRUE(access.UsePreferredTarget());
	EXPECT_EQ(access.ReplyPort(), 55);
	EXPECT_TRUE(access.ReplyPreferred());
	EXPECT_EQ(access.ReplyTeam(), 66);
	EXPECT_TRUE(access.ReplyRequired());
	EXPECT_FALSE(access.ReplyDone());
	EXPECT_TRUE(message.IsReply());
	EXPECT_TRUE(access.WasDropped());
	EXPECT_FALSE(message.WasDelivered()) << "delivery is marked by the receiver";
	// Index 0 is not the last of the two specifiers, so it must come from the header and not from
	// a count.
	EXPECT_EQ(access.CurrentSpecifier(), 0);
	// GetCurrentSpecifier succeeds only on a delivered message. From here on the message is also
	// an awaited one, with a reply required and none sent, so SetReplyDone below is needed before
	// its destructor runs, or it would count as unanswered.
	access.SetWasDelivered(true);
	const char* property;
	ASSERT_EQ(message.GetCurrentSpecifier(NULL, NULL, NULL, &property), B_OK);
	EXPECT_STREQ(property, "Messenger");
	access.SetReplyDone(true);

	// The same name twice is not a message Haiku writes.
	BMessage duplicate;
	EXPECT_EQ(duplicate.Unflatten(data.data(), data.size()), B_BAD_DATA);
}

TEST(MessageHaikuTest, InconsistentHeadersAreRefused)
{
	// Starts from a sample that another test reads successfully and changes one value per case on
	// a fresh copy, so the refusal can only come from that value.
	std::vector<char> good = Sample(false).Bytes();
	const size_t firstField = 68;
	auto put32 = [](std::vector<char>& bytes, size_t offset, uint32 value) {
		memcpy(bytes.data() + offset, &value, 4);
	};
	// The member word tells a 32-bit value from a 16-bit one, which the field flags and name
	// length are. Name length 3 ends at the colon of be:, not at a NUL. Offset 0xfffffff0 plus the
	// 25-byte name wraps to 9 in 32 bits, so a plain 32-bit sum would pass it. Next field 6 is
	// just past the indices 0 to 5, and count 5 does not divide the 12 bytes of three int32
	// values.
	struct Case {
		const char* what;
		size_t offset;
		uint32 value;
		bool word;
	} cases[] = {
		{"not valid", 8, 0, true},
		{"passed by area", 8, 0x81, true},
		{"data size past the end", 36, 0x10000, true},
		{"more fields than bytes", 40, 1000, true},
		{"huge hash table", 44, 0x40000000, true},
		{"field not valid", firstField, 0, false},
		{"unknown field flag", firstField, 0x0005, false},
		{"name length 0", firstField + 2, 0, false},
		{"name without NUL", firstField + 2, 3, false},
		{"name past the data", firstField + 16, 0xfffffff0, true},
		{"values past the data", firstField + 12, 0x7ffffff0, true},
		{"next field out of range", firstField + 20, 6, true},
		{"count 0", firstField + 8, 0, true},
		{"count not dividing the size", firstField + 8, 5, true},
	};
	for (const Case& test : cases) {
		std::vector<char> bytes = good;
		if (test.word)
			put32(bytes, test.offset, test.value);
		else {
			uint16 value = (uint16)test.value;
			memcpy(bytes.data() + test.offset, &value, 2);
		}
		BMessage message('old ');
		EXPECT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_BAD_DATA) << test.what;
		EXPECT_TRUE(message.IsEmpty()) << test.what;
	}
}
