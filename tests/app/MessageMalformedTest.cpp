// Hostile input: every malformed byte string gives an error and an empty
// message, never a crash or a read outside the input.

#include <DataIO.h>
#include <AppDefs.h>
#include <Message.h>

#include "HaikuMessageWriter.h"
#include "MessagePrivate.h"
#include "MessageTestSupport.h"

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A message with a bit of everything: delivery state, specifiers, fixed and
// variable fields, a long field and a nested message.
BMessage RichMessage()
{
	BMessage inner('innr');
	inner.AddString("name", "inner");
	inner.AddInt64("big", 1);
	BMessage message('rich');
	message.AddSpecifier("Window", 2);
	message.AddInt32("ints", 1);
	message.AddInt32("ints", 2);
	message.AddString("long", std::string(400, 'q').c_str());
	message.AddMessage("inner", &inner);
	message.AddBool("bool", true);
	BMessage::Private access(&message);
	access.SetTarget(5, false);
	access.SetReply(10, 11, 12, false);
	return message;
}

// The error an unflattening gives, with the checks that every failure must
// pass: an empty message with no state left from before.
status_t UnflattenStatus(const std::vector<char>& bytes)
{
	// The input lives in a buffer of exactly its size, so that a read past
	// its end is caught by the address sanitizer.
	std::unique_ptr<char[]> exact(new char[bytes.size() + (bytes.empty() ? 1 : 0)]);
	if (!bytes.empty())
		memcpy(exact.get(), bytes.data(), bytes.size());
	BMessage message('old ');
	message.AddInt32("old", 1);
	status_t status = message.Unflatten(exact.get(), (ssize_t)bytes.size());
	if (status != B_OK) {
		EXPECT_TRUE(status == B_BAD_DATA || status == B_NOT_A_MESSAGE) << status_text(status);
		EXPECT_TRUE(message.IsEmpty());
		EXPECT_EQ(message.what, 0u);
		EXPECT_EQ(BMessage::Private(&message).Target(), -1);
	}
	return status;
}

std::vector<char> Bytes(const R5Writer& writer)
{
	return writer.Bytes();
}

void Put32(std::vector<char>& bytes, size_t offset, uint32 value)
{
	memcpy(bytes.data() + offset, &value, 4);
}

}  // namespace

TEST(MessageMalformedTest, EveryTruncationFails)
{
	std::vector<char> r5 = Flattened(RichMessage());
	std::vector<char> haiku = HaikuMessageWriter('haik')
								  .AddInt32("a", {1, 2})
								  .AddString("s", {"text"})
								  .AddMessage("m",
									  HaikuMessageWriter('in  ').AddBool("b", {true}))
								  .Bytes();
	for (const std::vector<char>* whole : {&r5, &haiku}) {
		ASSERT_EQ(UnflattenStatus(*whole), B_OK);
		for (size_t length = 0; length < whole->size(); length++) {
			std::vector<char> cut(whole->begin(), whole->begin() + length);
			EXPECT_NE(UnflattenStatus(cut), B_OK) << "length " << length;
			// The same cut, with the stated size made to match it.
			if (whole == &r5 && length >= 12) {
				Put32(cut, 8, (uint32)length);
				EXPECT_NE(UnflattenStatus(cut), B_OK) << "resized to " << length;
			}
			BMemoryIO stream(cut.data(), cut.size());
			BMessage streamed;
			EXPECT_NE(streamed.Unflatten(&stream), B_OK) << "stream of " << length;
		}
	}
}

TEST(MessageMalformedTest, HeadersThatLie)
{
	std::vector<char> empty = Bytes(R5Writer());
	ASSERT_EQ(UnflattenStatus(empty), B_OK);
	struct Case {
		const char* what;
		size_t offset;
		uint32 value;
		bool byte;
		status_t expected;
	} cases[] = {
		{"no magic", 0, 0x12345678, false, B_NOT_A_MESSAGE},
		{"Dano format", 0, 'FOB2', false, B_NOT_A_MESSAGE},
		{"kernel message", 0, 'kMsG', false, B_NOT_A_MESSAGE},
		{"size below the minimum", 8, 17, false, B_BAD_DATA},
		{"size past the input", 8, 19, false, B_BAD_DATA},
		{"huge size", 8, 0xffffffff, false, B_BAD_DATA},
		{"flags without valid", 16, 0x00, true, B_BAD_DATA},
		{"unknown flag", 16, 0x41, true, B_BAD_DATA},
		{"high flag", 16, 0x81, true, B_BAD_DATA},
		{"index without specifiers", 16, 0x21, true, B_BAD_DATA},
		{"target with no room", 16, 0x03, true, B_BAD_DATA},
		{"reply with no room", 16, 0x05, true, B_BAD_DATA},
		{"end byte is a field", 17, 0x01, true, B_BAD_DATA},
	};
	for (const Case& test : cases) {
		std::vector<char> bytes = empty;
		if (test.byte)
			bytes[test.offset] = (char)test.value;
		else
			Put32(bytes, test.offset, test.value);
		EXPECT_EQ(UnflattenStatus(bytes), test.expected) << test.what;
	}

	EXPECT_EQ(UnflattenStatus({}), B_NOT_A_MESSAGE);
	EXPECT_EQ(UnflattenStatus({'1', 'B', 'O'}), B_NOT_A_MESSAGE);
	std::vector<char> trailing = empty;
	trailing.push_back(0);
	EXPECT_EQ(UnflattenStatus(trailing), B_OK) << "bytes after the stated size are not read";
	Put32(trailing, 8, 19);
	EXPECT_EQ(UnflattenStatus(trailing), B_BAD_DATA) << "bytes after the end byte";

	BMessage message;
	EXPECT_EQ(message.Unflatten(NULL, 10), B_BAD_VALUE);
	EXPECT_EQ(message.Unflatten(empty.data(), -1), B_BAD_VALUE);
	EXPECT_EQ(message.Unflatten((const char*)NULL), B_BAD_VALUE);
	EXPECT_EQ(message.Unflatten((BDataIO*)NULL), B_BAD_VALUE);
}

TEST(MessageMalformedTest, FieldsThatLie)
{
	R5Writer sizes;
	std::string four = sizes.Int32(4);
	struct Case {
		const char* what;
		R5Writer writer;
	};
	std::vector<Case> cases;
	auto add = [&](const char* what, R5Writer writer) { cases.push_back({what, writer}); };

	add("empty name", R5Writer().AddField("", B_INT32_TYPE, true, {four}));
	add("NUL in the name",
		R5Writer().AddField(std::string("a\0b", 3), B_INT32_TYPE, true, {four}));
	add("same name twice",
		R5Writer()
			.AddField("n", B_INT32_TYPE, true, {four})
			.AddField("n", B_INT32_TYPE, true, {four}));
	add("same name, other type",
		R5Writer()
			.AddField("n", B_INT32_TYPE, true, {four})
			.AddField("n", B_STRING_TYPE, false, {std::string("a\0", 2)}));
	add("int32 of three bytes", R5Writer().AddField("n", B_INT32_TYPE, true, {"abc"}));
	add("variable int32 of two bytes", R5Writer().AddField("n", B_INT32_TYPE, false, {"ab"}));
	add("string without NUL", R5Writer().AddField("s", B_STRING_TYPE, false, {"abc"}));
	add("empty string item", R5Writer().AddField("s", B_STRING_TYPE, false, {""}));
	add("fixed string without NUL", R5Writer().AddField("s", B_STRING_TYPE, true, {"ab"}));
	add("fixed-size message",
		R5Writer().AddRawField("m", B_MESSAGE_TYPE, true, 1, std::string(18, 'x')));
	add("message item that is not one",
		R5Writer().AddField("m", B_MESSAGE_TYPE, false, {"not a message"}));
	add("any-type field", R5Writer().AddField("a", B_ANY_TYPE, true, {four}));
	add("count 0", R5Writer().AddRawField("n", B_INT32_TYPE, true, 0, "", false));
	add("huge count, fixed",
		R5Writer().AddRawField("n", B_INT32_TYPE, true, 0x7fffffff, four + four, false));
	add("huge count, variable",
		R5Writer().AddRawField("n", B_RAW_TYPE, false, 0x7fffffff,
			sizes.Int32(0) + std::string(4, 0), false));
	add("negative count",
		R5Writer().AddRawField("n", B_RAW_TYPE, false, 0x80000000,
			sizes.Int32(0) + std::string(4, 0), false));
	add("length not a multiple of the count",
		R5Writer().AddRawField("n", B_RAW_TYPE, true, 2, "abc", false));
	add("fixed field of no bytes", R5Writer().AddRawField("n", B_RAW_TYPE, true, 2, "", false));
	add("item size past the field",
		R5Writer().AddRawField("n", B_RAW_TYPE, false, 1, sizes.Int32(100) + "abcd"));
	add("huge item size",
		R5Writer().AddRawField("n", B_RAW_TYPE, false, 1, sizes.Int32(-1) + "abcd"));
	add("bytes left after the items",
		R5Writer().AddRawField("n", B_RAW_TYPE, false, 1,
			sizes.Int32(1) + std::string(3, 'x') + std::string(12, 'y')));
	add("fewer items than counted",
		R5Writer().AddRawField("n", B_RAW_TYPE, false, 3,
			sizes.Int32(1) + "x" + std::string(3, 0) + sizes.Int32(1) + "y"));
	for (const Case& test : cases)
		EXPECT_EQ(UnflattenStatus(test.writer.Bytes()), B_BAD_DATA) << test.what;

	// Field header bytes that the writer cannot produce.
	std::vector<char> good = Bytes(R5Writer().AddField("n", B_INT32_TYPE, true, {four}));
	ASSERT_EQ(UnflattenStatus(good), B_OK);
	struct ByteCase {
		const char* what;
		size_t offset;
		uint8 value;
	} byteCases[] = {
		{"unknown field flag", 17, 0x1f},
		{"length past the end", 22, 0xff},
		{"name past the end", 23, 0xff},
		{"zero-length name", 23, 0},
	};
	for (const ByteCase& test : byteCases) {
		std::vector<char> bytes = good;
		bytes[test.offset] = (char)test.value;
		EXPECT_EQ(UnflattenStatus(bytes), B_BAD_DATA) << test.what;
	}
	std::vector<char> bigLength = Bytes(
		R5Writer().AddField("n", B_INT32_TYPE, true, {four}, false));
	ASSERT_EQ(UnflattenStatus(bigLength), B_OK);
	Put32(bigLength, 22, 0xfffffff0);
	EXPECT_EQ(UnflattenStatus(bigLength), B_BAD_DATA) << "a length larger than the input";
}

TEST(MessageMalformedTest, NestingDepthIsBounded)
{
	auto nested = [](int levels) {
		std::vector<char> bytes = R5Writer('leaf').Bytes();
		for (int i = 0; i < levels; i++)
			bytes = R5Writer('node')
						.AddField("m", B_MESSAGE_TYPE, false,
							{std::string(bytes.begin(), bytes.end())})
						.Bytes();
		return bytes;
	};
	EXPECT_EQ(UnflattenStatus(nested(64)), B_OK);
	EXPECT_EQ(UnflattenStatus(nested(65)), B_BAD_DATA);
	EXPECT_EQ(UnflattenStatus(nested(2000)), B_BAD_DATA);

	auto haikuNested = [](int levels) {
		HaikuMessageWriter writer('leaf');
		for (int i = 0; i < levels; i++) {
			HaikuMessageWriter parent('node');
			parent.AddMessage("m", writer);
			writer = parent;
		}
		return writer.Bytes();
	};
	EXPECT_EQ(UnflattenStatus(haikuNested(64)), B_OK);
	EXPECT_EQ(UnflattenStatus(haikuNested(65)), B_BAD_DATA);
}

TEST(MessageMalformedTest, SpecifierIndexMustPointAtASpecifier)
{
	BMessage specifier(B_DIRECT_SPECIFIER);
	specifier.AddString("property", "Frame");
	std::vector<char> flat = Flattened(specifier);
	for (int32 index : {-2, 1, 100}) {
		R5Writer writer(B_GET_PROPERTY);
		writer.SetHeader(0x29,
			{(char)index, (char)(index >> 8), (char)(index >> 16), (char)(index >> 24)});
		writer.AddField("specifiers", B_MESSAGE_TYPE, false,
			{std::string(flat.begin(), flat.end())});
		EXPECT_EQ(UnflattenStatus(writer.Bytes()), B_BAD_DATA) << index;
	}
	for (int32 index : {-1, 0}) {
		R5Writer writer(B_GET_PROPERTY);
		writer.SetHeader(0x29,
			{(char)index, (char)(index >> 8), (char)(index >> 16), (char)(index >> 24)});
		writer.AddField("specifiers", B_MESSAGE_TYPE, false,
			{std::string(flat.begin(), flat.end())});
		EXPECT_EQ(UnflattenStatus(writer.Bytes()), B_OK) << index;
	}
}
