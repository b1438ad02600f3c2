// The R5 format: what the writer produces byte for byte, the real samples,
// round trips of every type and of the delivery state, big-endian data and
// the stream forms.

#include <DataIO.h>
#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "MessagePrivate.h"
#include "MessageTestSupport.h"
#include "MessengerPrivate.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// Copies four bytes out with memcpy, so the offset need not be aligned, and reads them in host
// order; the expected values here assume a little-endian host. The caller keeps offset + 4 within
// the vector, as nothing is checked.
uint32 Get32(const std::vector<char>& bytes, size_t offset)
{
	uint32 value;
	memcpy(&value, bytes.data() + offset, 4);
	return value;
}

// Checks the status with EXPECT, not ASSERT, so a failed read is recorded and the message still
// comes back for the caller's own checks. Callers read target and reply state from the result,
// which the copy constructor drops, so the local must not be copied on its way out.
BMessage Unflattened(const std::vector<char>& bytes, status_t expected = B_OK)
{
	BMessage message;
	EXPECT_EQ(message.Unflatten(bytes.data(), (ssize_t)bytes.size()), expected);
	return message;
}

}  // namespace

// Rebuilds the content of each sample and compares the whole output, so header, checksum, padding
// and end byte must match as well as the strings.
TEST(MessageFlattenTest, WriterMatchesRealFilesByteForByte)
{
	struct Case {
		const char* file;
		const char* types;
	} cases[] = {
		{"r5-le-indexer-types.msg", "application/octet-stream"},
		{"r5-le-pot-types.msg", "image"},
		{"r5-le-empty.msg", NULL},
	};
	for (const Case& test : cases) {
		BMessage message;
		if (test.types != NULL) {
			ASSERT_EQ(message.AddString("types", test.types), B_OK);
		}
		std::vector<char> expected = ReadSample(test.file);
		ASSERT_FALSE(expected.empty()) << test.file;
		EXPECT_EQ(Flattened(message), expected) << test.file;
	}
	EXPECT_EQ(BMessage().FlattenedSize(), 18) << "17-byte header and the end byte";
}

TEST(MessageFlattenTest, EverySampleReadsAsItsReadmeSays)
{
	struct Case {
		const char* file;
		std::vector<const char*> types;
	} cases[] = {
		{"r5-be-people-types.msg", {"application/x-person"}},
		{"r5-be-doodle-types.msg", {"application/x-vnd.Be-DTS.DoodleDocument"}},
		{"r5-be-mediaplayer-types-padding-garbage.msg", {"video", "audio", "video/quicktime"}},
		{"r5-le-indexer-types.msg", {"application/octet-stream"}},
		{"r5-le-scrollbarapp-types.msg", {"image", "text"}},
		{"r5-le-crayonpicker-types.msg", {"application/x-vnd.Be.colorPicker"}},
		{"r5-le-pot-types.msg", {"image"}},
		{"r5-le-empty.msg", {}},
		{"haiku-le-trackeraddon-types.msg", {"application/octet-stream"}},
		{"haiku-le-empty.msg", {}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.file);
		std::vector<char> bytes = ReadSample(test.file);
		ASSERT_FALSE(bytes.empty());
		BMessage message = Unflattened(bytes);
		EXPECT_EQ(message.what, 0u);
		BMessage::Private access(&message);
		EXPECT_EQ(access.Target(), -1);
		EXPECT_EQ(access.ReplyTeam(), -1);
		if (test.types.empty()) {
			EXPECT_TRUE(message.IsEmpty());
			continue;
		}
		EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
		type_code type;
		int32 count;
		ASSERT_EQ(message.GetInfo("types", &type, &count), B_OK);
		EXPECT_EQ(type, (type_code)B_STRING_TYPE);
		// Must stop the test on a mismatch: the loop runs to count and indexes test.types with it,
		// so a larger count would read past the vector.
		ASSERT_EQ(count, (int32)test.types.size());
		for (int32 i = 0; i < count; i++)
			EXPECT_STREQ(message.FindString("types", i), test.types[i]);

		// Whatever the source, our own output is the clean R5 form.
		BMessage clean;
		for (const char* value : test.types)
			clean.AddString("types", value);
		// Both messages have code 0 and the same single field, so equal bytes show that neither
		// the byte order nor the padding of the source reaches the output.
		EXPECT_EQ(Flattened(message), Flattened(clean));
	}
}

// Walks the flattened bytes with a running offset. Each field is a flags byte, a four-byte type, a
// count unless single, a length, a name length, the name without a NUL, then the data. The flag
// bits are 0x01 valid, 0x02 mini, 0x04 fixed and 0x08 single; mini makes count and length one byte
// each instead of four.
TEST(MessageFlattenTest, FieldHeadersFollowTheWriterRules)
{
	BMessage message('rule');
	ASSERT_EQ(message.AddInt32("one", 7), B_OK);
	ASSERT_EQ(message.AddInt32("two", 1), B_OK);
	ASSERT_EQ(message.AddInt32("two", 2), B_OK);
	// 299 characters and the NUL make 300 bytes, past the 255 that a one-byte length can hold.
	ASSERT_EQ(message.AddString("long", std::string(299, 'z').c_str()), B_OK);
	ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, "abc", 3, false), B_OK);
	std::vector<char> bytes = Flattened(message);
	ASSERT_EQ(bytes.size(), (size_t)message.FlattenedSize());
	// Read as a host word this is 'FOB1', while the bytes in memory run 1BOF. The next checks find
	// the total size at 8, the code at 12 and the header flags at 16.
	EXPECT_EQ(Get32(bytes, 0), (uint32)'FOB1');
	EXPECT_EQ(Get32(bytes, 8), (uint32)bytes.size());
	EXPECT_EQ(Get32(bytes, 12), (uint32)'rule');
	EXPECT_EQ(bytes[16], 0x01);

	size_t at = 17;
	// One int32: valid, mini, fixed, single; no count.
	EXPECT_EQ((uint8)bytes[at], 0x0F);
	EXPECT_EQ(Get32(bytes, at + 1), (uint32)B_INT32_TYPE);
	EXPECT_EQ(bytes[at + 5], 4);
	EXPECT_EQ(bytes[at + 6], 3);
	EXPECT_EQ(std::string(&bytes[at + 7], 3), "one");
	EXPECT_EQ((int32)Get32(bytes, at + 10), 7);
	// 1 flags + 4 type + 1 length + 1 name length + 3 name + 4 data = 14, so the next field starts
	// at 31.
	at += 14;
	// Two int32: valid, mini, fixed; count 2, length 8.
	EXPECT_EQ((uint8)bytes[at], 0x07);
	EXPECT_EQ(bytes[at + 5], 2);
	EXPECT_EQ(bytes[at + 6], 8);
	// The extra byte against the first field is the count: 19 bytes in all, which moves the offset
	// from 31 to 50.
	at += 1 + 4 + 1 + 1 + 1 + 3 + 8;
	// A 300-byte string: too long for mini, so a four-byte length.
	EXPECT_EQ((uint8)bytes[at], 0x09);
	EXPECT_EQ(Get32(bytes, at + 5), 304u) << "4 + 300 is already a multiple of 8";
	EXPECT_EQ(bytes[at + 9], 4);
	EXPECT_EQ(Get32(bytes, at + 14), 300u);
	at += 1 + 4 + 4 + 1 + 4 + 304;
	// Raw variable item of 3 bytes padded to 8.
	EXPECT_EQ((uint8)bytes[at], 0x0B);
	EXPECT_EQ(bytes[at + 5], 8);
	// The item is its length 3 as four bytes, the three data bytes and one zero, since 4 + 3 = 7
	// rounds up to 8. The explicit length 8 keeps the embedded zeros in the comparison.
	EXPECT_EQ(std::string(&bytes[at + 10], 8), std::string("\x03\0\0\0abc\0", 8));
	at += 18;
	// A zero flags byte ends the field list, and it must be the last byte: 17 + 14 + 19 + 318 + 18
	// = 386, for a size of 387.
	EXPECT_EQ(bytes[at], 0x00);
	EXPECT_EQ(at + 1, bytes.size());

	// 300 values: the count no longer fits in a byte either.
	BMessage many;
	for (int i = 0; i < 300; i++)
		ASSERT_EQ(many.AddBool("b", i % 3 == 0), B_OK);
	bytes = Flattened(many);
	EXPECT_EQ((uint8)bytes[17], 0x05) << "valid, fixed, neither mini nor single";
	// With full-size numbers the count sits at 17 + 1 + 4 = 22 and the length at 26; both are 300
	// because a bool takes one byte.
	EXPECT_EQ(Get32(bytes, 22), 300u);
	EXPECT_EQ(Get32(bytes, 26), 300u);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(bytes.data(), bytes.size()), B_OK);
	int32 count;
	ASSERT_EQ(copy.GetInfo("b", NULL, &count), B_OK);
	EXPECT_EQ(count, 300);
	EXPECT_TRUE(copy.FindBool("b", 297));
	EXPECT_FALSE(copy.FindBool("b", 298));
}

// SetTo takes team, port, token and the preferred flag, but the 24 bytes store port, token, team,
// two zero words and the flag padded to four bytes: 5 * 4 + 4.
TEST(MessageFlattenTest, ValueLayouts)
{
	BMessage message;
	BMessenger messenger;
	BMessenger::Private(messenger).SetTo(0x11223344, 0x55, -2, true);
	ASSERT_EQ(message.AddMessenger("m", messenger), B_OK);
	ASSERT_EQ(message.AddColor("c", make_color(1, 2, 3, 4)), B_OK);
	// Eight different non-zero bytes make the order visible: the lowest comes first. The value
	// needs 64-bit pointers.
	ASSERT_EQ(message.AddPointer("p", (void*)0x0102030405060708), B_OK);
	const void* data;
	ssize_t size;
	ASSERT_EQ(message.FindData("m", B_MESSENGER_TYPE, &data, &size), B_OK);
	ASSERT_EQ(size, 24);
	int32 words[5];
	memcpy(words, data, sizeof(words));
	EXPECT_EQ(words[0], 0x55);
	EXPECT_EQ(words[1], -2);
	EXPECT_EQ(words[2], 0x11223344);
	EXPECT_EQ(words[3], 0);
	EXPECT_EQ(words[4], 0);
	EXPECT_EQ(std::string((const char*)data + 20, 4), std::string("\x01\0\0\0", 4));
	ASSERT_EQ(message.FindData("c", B_RGB_COLOR_TYPE, &data, &size), B_OK);
	EXPECT_EQ(std::string((const char*)data, size), "\x01\x02\x03\x04");
	ASSERT_EQ(message.FindData("p", B_POINTER_TYPE, &data, &size), B_OK);
	EXPECT_EQ(std::string((const char*)data, size), "\x08\x07\x06\x05\x04\x03\x02\x01");
}

// Adds two values under each of 20 names. The count of 20 names further down stands in for
// checking each add in the loop.
TEST(MessageFlattenTest, EveryTypeSurvivesARoundTrip)
{
	BMessage inner('innr');
	ASSERT_EQ(inner.AddString("deep", "value"), B_OK);
	BMessage nested('nest');
	ASSERT_EQ(nested.AddMessage("inner", &inner), B_OK);
	ASSERT_EQ(nested.AddFloat("f", 2.25f), B_OK);
	BMessenger messenger;
	BMessenger::Private(messenger).SetTo(41, 42, 43, false);

	BMessage message('trip');
	for (int i = 0; i < 2; i++) {
		message.AddInt8("int8", (int8)(i - 5));
		message.AddUInt8("uint8", (uint8)(250 + i));
		message.AddInt16("int16", (int16)(i - 300));
		message.AddUInt16("uint16", (uint16)(65000 + i));
		message.AddInt32("int32", -70000 - i);
		message.AddUInt32("uint32", 4000000000u + i);
		message.AddInt64("int64", -5000000000LL - i);
		message.AddUInt64("uint64", 18000000000000000000ULL + i);
		message.AddBool("bool", i == 0);
		message.AddFloat("float", 1.25f * i);
		message.AddDouble("double", -2.5 * i);
		message.AddRect("rect", BRect(i, 1, 100, 200.5f));
		message.AddPoint("point", BPoint(3, -4.5f * i));
		message.AddString("string", i == 0 ? "" : "second");
		message.AddColor("color", make_color(10, 20, 30, (uint8)i));
		message.AddPointer("pointer", &message + i);
		message.AddMessenger("messenger", messenger);
		message.AddMessage("message", &nested);
		message.AddData("raw", B_RAW_TYPE, "\0\1\2", 3 - i, false);
		message.AddData("custom", 'CUST', "12345678", 8, true);
	}

	std::vector<char> bytes = Flattened(message);
	ASSERT_FALSE(bytes.empty());
	BMessage copy = Unflattened(bytes);
	EXPECT_EQ(Flattened(copy), bytes);
	EXPECT_EQ(copy.what, (uint32)'trip');
	EXPECT_EQ(copy.CountNames(B_ANY_TYPE), 20);
	EXPECT_EQ(copy.FindInt16("int16", 1), -299);
	EXPECT_EQ(copy.FindInt64("int64", 1), -5000000001LL);
	uint64 big;
	ASSERT_EQ(copy.FindUInt64("uint64", 1, &big), B_OK);
	EXPECT_EQ(big, 18000000000000000001ULL);
	EXPECT_EQ(copy.FindRect("rect", 1), BRect(1, 1, 100, 200.5f));
	EXPECT_STREQ(copy.FindString("string", 0), "");
	void* pointer;
	ASSERT_EQ(copy.FindPointer("pointer", 1, &pointer), B_OK);
	EXPECT_EQ(pointer, &message + 1);
	BMessenger foundMessenger;
	ASSERT_EQ(copy.FindMessenger("messenger", &foundMessenger), B_OK);
	EXPECT_EQ(foundMessenger, messenger);
	bool fixedSize;
	type_code type;
	ASSERT_EQ(copy.GetInfo("custom", &type, &fixedSize), B_OK);
	EXPECT_EQ(type, (type_code)'CUST');
	EXPECT_TRUE(fixedSize);
	ASSERT_EQ(copy.GetInfo("raw", &type, &fixedSize), B_OK);
	EXPECT_FALSE(fixedSize);

	BMessage foundNested;
	ASSERT_EQ(copy.FindMessage("message", 1, &foundNested), B_OK);
	EXPECT_EQ(foundNested.what, (uint32)'nest');
	EXPECT_EQ(foundNested.FindFloat("f"), 2.25f);
	BMessage foundInner;
	ASSERT_EQ(foundNested.FindMessage("inner", &foundInner), B_OK);
	EXPECT_STREQ(foundInner.FindString("deep"), "value");

	// Without a size the reader has only the data to go by; the header holds the total at offset
	// 8.
	BMessage unsized;
	ASSERT_EQ(unsized.Unflatten(bytes.data()), B_OK);
	EXPECT_EQ(Flattened(unsized), bytes);
}

// Sets one combination of state per row, flattens it, checks header size and flags, and reads it
// back. The target adds 4 bytes to the 17 and sets 0x02; the reply part adds 16 and sets 0x04;
// dropped only sets 0x10. The preferred target row gets both parts, 17 + 4 + 16 = 37, although it
// has no reply address, while the plain target row stays at 21.
TEST(MessageFlattenTest, DeliveryStateTravelsInTheHeader)
{
	struct Case {
		const char* what;
		int32 target;
		bool preferred;
		team_id replyTeam;
		bool replyPreferred;
		bool replyRequired;
		bool isReply;
		bool dropped;
		size_t headerSize;
		uint8 flags;
	} cases[] = {
		{"nothing", -1, false, -1, false, false, false, false, 17, 0x01},
		{"target only", 7, false, -1, false, false, false, false, 21, 0x03},
		{"preferred target", -2, true, -1, false, false, false, false, 37, 0x07},
		{"reply address", -1, false, 300, false, true, false, false, 33, 0x05},
		{"preferred reply", 9, false, 300, true, false, false, false, 37, 0x07},
		{"a reply", -1, false, -1, false, false, true, false, 33, 0x05},
		{"dropped", -1, false, -1, false, false, false, true, 17, 0x11},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		BMessage message('dlvr');
		ASSERT_EQ(message.AddInt32("value", 1), B_OK);
		BMessage::Private access(&message);
		access.SetTarget(test.target, test.preferred);
		if (test.replyTeam >= 0)
			access.SetReply(test.replyTeam, 400, test.replyPreferred ? -2 : 12,
				test.replyPreferred);
		access.SetReplyRequired(test.replyRequired);
		access.SetIsReply(test.isReply);
		access.SetWasDropped(test.dropped);

		std::vector<char> bytes = Flattened(message);
		EXPECT_EQ((uint8)bytes[16], test.flags);
		// The int32 field takes 1 + 4 + 1 + 1 + 5 + 4 = 16 bytes and the end byte one more, so the
		// rest is header.
		EXPECT_EQ(bytes.size(), test.headerSize + 16 + 1);
		if ((test.flags & 0x02) != 0) {
			EXPECT_EQ((int32)Get32(bytes, 17), test.target) << "the target token is at 17";
		}

		BMessage copy = Unflattened(bytes);
		BMessage::Private copied(&copy);
		EXPECT_EQ(copied.Target(), test.target);
		EXPECT_EQ(copied.UsePreferredTarget(), test.preferred);
		EXPECT_EQ(copied.ReplyTeam(), test.replyTeam);
		if (test.replyTeam >= 0) {
			EXPECT_EQ(copied.ReplyPort(), 400);
			EXPECT_EQ(copied.ReplyTarget(), test.replyPreferred ? -2 : 12);
		}
		EXPECT_EQ(copied.ReplyPreferred(), test.replyPreferred);
		EXPECT_EQ(copied.ReplyRequired(), test.replyRequired);
		EXPECT_EQ(copy.IsReply(), test.isReply);
		EXPECT_EQ(copied.WasDropped(), test.dropped);
		EXPECT_FALSE(copy.WasDelivered()) << "the receiver marks delivery";
		EXPECT_EQ(copy.FindInt32("value"), 1);
		EXPECT_EQ(Flattened(copy), bytes);
	}
}

// The header says where a partly resolved specifier stack stands. 0x08 marks open specifiers, and
// 0x20 is added when the current one is not the last; without 0x20 the reader starts at the last,
// here index 2 of 0 to 2.
TEST(MessageFlattenTest, SpecifierIndexTravelsWhenPartlyPopped)
{
	BMessage message(B_GET_PROPERTY);
	ASSERT_EQ(message.AddSpecifier("Messenger"), B_OK);
	ASSERT_EQ(message.AddSpecifier("Shelf"), B_OK);
	ASSERT_EQ(message.AddSpecifier("Window", "Desktop"), B_OK);
	std::vector<char> bytes = Flattened(message);
	EXPECT_EQ((uint8)bytes[16], 0x09) << "valid + scripting, no index of ours";
	BMessage copy = Unflattened(bytes);
	EXPECT_EQ(BMessage::Private(&copy).CurrentSpecifier(), 2);

	// PopSpecifier fails on a message that was not delivered, so the mark comes first. One pop
	// moves the index from 2 to 1, which needs 0x01 + 0x08 + 0x20 = 0x29.
	BMessage::Private(&message).SetWasDelivered(true);
	ASSERT_EQ(message.PopSpecifier(), B_OK);
	bytes = Flattened(message);
	EXPECT_EQ((uint8)bytes[16], 0x29);
	copy = Unflattened(bytes);
	EXPECT_EQ(BMessage::Private(&copy).CurrentSpecifier(), 1);

	ASSERT_EQ(message.PopSpecifier(), B_OK);
	ASSERT_EQ(message.PopSpecifier(), B_OK);
	bytes = Flattened(message);
	EXPECT_EQ((uint8)bytes[16], 0x01) << "nothing left to resolve";
	copy = Unflattened(bytes);
	EXPECT_EQ(BMessage::Private(&copy).CurrentSpecifier(), -1);
	EXPECT_EQ(copy.CountNames(B_MESSAGE_TYPE), 1) << "the specifiers themselves remain";
}

TEST(MessageFlattenTest, BigEndianValuesAreSwapped)
{
	// The nested message is written big-endian too, so its -7 comes back only if inner values are
	// swapped as well as outer ones.
	R5Writer inner('innr', true);
	inner.AddField("n", B_INT32_TYPE, true, {inner.Int32(-7)});
	std::vector<char> innerBytes = inner.Bytes();

	R5Writer writer('swap', true);
	// Words in stored order: port 5, token 6, team 7, two zeros. The last four bytes are appended
	// as they are, since the flag is a single byte with padding and not a word to swap.
	std::string messenger = writer.Int32(5) + writer.Int32(6) + writer.Int32(7)
		+ writer.Int32(0) + writer.Int32(0) + std::string("\x01\0\0\0", 4);
	writer.AddField("int16", B_INT16_TYPE, true, {writer.Int16(-2), writer.Int16(300)})
		.AddField("int32", B_INT32_TYPE, true, {writer.Int32(0x01020304)})
		.AddField("int64", B_INT64_TYPE, true, {writer.Int64(-0x0102030405060708LL)})
		.AddField("float", B_FLOAT_TYPE, true, {writer.Float(1.5f)})
		.AddField("double", B_DOUBLE_TYPE, true, {writer.Double(-0.125)})
		.AddField("rect", B_RECT_TYPE, true,
			{writer.Float(1) + writer.Float(2) + writer.Float(3) + writer.Float(4)})
		.AddField("point", B_POINT_TYPE, true, {writer.Float(-8) + writer.Float(9)})
		.AddField("bool", B_BOOL_TYPE, true, {std::string("\x01", 1)})
		.AddField("messenger", B_MESSENGER_TYPE, true, {messenger})
		.AddField("string", B_STRING_TYPE, false, {std::string("abc\0", 4)}, false, 'G')
		.AddField("raw", B_RAW_TYPE, false, {std::string("\x01\x02\x03\x04", 4)})
		.AddField("nested", B_MESSAGE_TYPE, false,
			{std::string(innerBytes.begin(), innerBytes.end())});
	std::vector<char> bytes = writer.Bytes();
	ASSERT_EQ(std::string(bytes.data(), 4), "FOB1");

	BMessage message = Unflattened(bytes);
	EXPECT_EQ(message.what, (uint32)'swap');
	EXPECT_EQ(message.FindInt16("int16", 0), -2);
	EXPECT_EQ(message.FindInt16("int16", 1), 300);
	EXPECT_EQ(message.FindInt32("int32"), 0x01020304);
	EXPECT_EQ(message.FindInt64("int64"), -0x0102030405060708LL);
	EXPECT_EQ(message.FindFloat("float"), 1.5f);
	EXPECT_EQ(message.FindDouble("double"), -0.125);
	EXPECT_EQ(message.FindRect("rect"), BRect(1, 2, 3, 4));
	EXPECT_EQ(message.FindPoint("point"), BPoint(-8, 9));
	EXPECT_TRUE(message.FindBool("bool"));
	BMessenger found;
	ASSERT_EQ(message.FindMessenger("messenger", &found), B_OK);
	BMessenger expected;
	BMessenger::Private(expected).SetTo(7, 5, 6, true);
	EXPECT_EQ(found, expected);
	EXPECT_STREQ(message.FindString("string"), "abc");
	const void* raw;
	ssize_t size;
	ASSERT_EQ(message.FindData("raw", B_RAW_TYPE, &raw, &size), B_OK);
	EXPECT_EQ(std::string((const char*)raw, size), "\x01\x02\x03\x04")
		<< "raw bytes keep order";
	BMessage nested;
	ASSERT_EQ(message.FindMessage("nested", &nested), B_OK);
	EXPECT_EQ(nested.what, (uint32)'innr');
	EXPECT_EQ(nested.FindInt32("n"), -7);

	// Full-size counts and lengths read the same as mini ones.
	R5Writer full('full', true);
	full.AddField("ints", B_INT32_TYPE, true, {full.Int32(1), full.Int32(2)}, false)
		.AddField("one", B_INT32_TYPE, true, {full.Int32(3)}, false);
	BMessage fromFull = Unflattened(full.Bytes());
	EXPECT_EQ(fromFull.FindInt32("ints", 1), 2);
	EXPECT_EQ(fromFull.FindInt32("one"), 3);

	// A big-endian header carries the delivery state too.
	R5Writer header('hdr ', true);
	std::vector<char> parts;
	// In header order these are target 44, reply port 1000, reply target -2 and reply team 2000,
	// then four single bytes that need no swapping: 4 + 16 = 20 extra bytes, matching flags 0x07.
	header.Put32(parts, 44);
	header.Put32(parts, 1000);
	header.Put32(parts, (uint32)-2);
	header.Put32(parts, 2000);
	parts.insert(parts.end(), {0, 1, 0, 1});
	header.SetHeader(0x07, parts);
	BMessage withHeader = Unflattened(header.Bytes());
	BMessage::Private access(&withHeader);
	EXPECT_EQ(access.Target(), 44);
	EXPECT_EQ(access.ReplyPort(), 1000);
	EXPECT_TRUE(access.ReplyPreferred());
	EXPECT_EQ(access.ReplyTeam(), 2000);
	EXPECT_TRUE(access.ReplyRequired());
	EXPECT_TRUE(withHeader.IsReply());
}

// Pins the checksum at offset 4, then changes its lowest byte from 0x01 to 0x5b; the read must
// still succeed with the content intact.
TEST(MessageFlattenTest, ChecksumIsWrittenButNotRequired)
{
	std::vector<char> bytes = ReadSample("r5-le-indexer-types.msg");
	ASSERT_EQ(Get32(bytes, 4), 0x3e000001u);
	bytes[4] ^= 0x5a;
	BMessage message = Unflattened(bytes);
	EXPECT_STREQ(message.FindString("types"), "application/octet-stream");
}

TEST(MessageFlattenTest, StreamsCarryTheSameBytes)
{
	BMessage message('strm');
	ASSERT_EQ(message.AddString("small", "s"), B_OK);
	std::string large(5000, 'L');
	ASSERT_EQ(message.AddData("large", B_RAW_TYPE, large.data(), large.size()), B_OK);
	ASSERT_EQ(message.AddInt32("after", 3), B_OK);
	std::vector<char> bytes = Flattened(message);

	BMallocIO stream;
	ssize_t written = 0;
	ASSERT_EQ(message.Flatten(&stream, &written), B_OK);
	EXPECT_EQ(written, (ssize_t)bytes.size());
	ASSERT_EQ(stream.BufferLength(), bytes.size());
	EXPECT_EQ(memcmp(stream.Buffer(), bytes.data(), bytes.size()), 0);

	// Two messages back to back: each read takes exactly its own bytes.
	ASSERT_EQ(BMessage('next').Flatten(&stream), B_OK);
	std::vector<char> haiku = ReadSample("haiku-le-trackeraddon-types.msg");
	ASSERT_EQ(stream.Write(haiku.data(), haiku.size()), (ssize_t)haiku.size());
	// Writing left the position at the end, so the reads need it back at the start. Three messages
	// follow each other, two R5 and one Haiku, and a read that took one byte too many would break
	// the next.
	stream.Seek(0, SEEK_SET);
	BMessage first;
	ASSERT_EQ(first.Unflatten(&stream), B_OK);
	EXPECT_EQ(Flattened(first), bytes);
	BMessage second;
	ASSERT_EQ(second.Unflatten(&stream), B_OK);
	EXPECT_EQ(second.what, (uint32)'next');
	BMessage third;
	ASSERT_EQ(third.Unflatten(&stream), B_OK);
	EXPECT_STREQ(third.FindString("types"), "application/octet-stream");
	EXPECT_EQ(third.Unflatten(&stream), B_NOT_A_MESSAGE) << "nothing left";

	// The cuts fall inside the first word, inside the size word at 8 to 11, inside the large value
	// and just before the end byte.
	for (size_t cut : {(size_t)2, (size_t)11, bytes.size() / 2, bytes.size() - 1}) {
		BMemoryIO truncated(bytes.data(), cut);
		// The code 'left' must not survive: a failed read leaves an empty message with code 0, not
		// the old one.
		BMessage partial('left');
		EXPECT_NE(partial.Unflatten(&truncated), B_OK) << cut;
		EXPECT_TRUE(partial.IsEmpty());
		EXPECT_EQ(partial.what, 0u);
	}

	// Eight bytes cannot hold even the 17-byte header.
	char tiny[8];
	BMemoryIO full(tiny, sizeof(tiny));
	EXPECT_NE(message.Flatten(&full), B_OK) << "a stream that fills up is an error";
	EXPECT_EQ(message.Flatten(tiny, sizeof(tiny)), B_BAD_VALUE);
	EXPECT_EQ(message.Flatten((BDataIO*)NULL), B_BAD_VALUE);
}

// Puts 512 MB into the size word of an 18-byte message. The expected B_BAD_DATA must come from
// that number, as the rest of the message is valid.
TEST(MessageFlattenTest, StreamRefusesAnAbsurdSizeWithoutReadingIt)
{
	std::vector<char> bytes = ReadSample("r5-le-empty.msg");
	uint32 huge = 512u * 1024 * 1024;
	memcpy(bytes.data() + 8, &huge, 4);
	BMemoryIO stream(bytes.data(), bytes.size());
	BMessage message;
	EXPECT_EQ(message.Unflatten(&stream), B_BAD_DATA);
}
