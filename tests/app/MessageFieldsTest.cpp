// BMessage fields: adding, finding, replacing and removing values of every
// type, the errors of each, and the storage under changes.

#include <Message.h>
#include <Messenger.h>

#include "MessengerPrivate.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Fills in the address through the private accessor. The tests only store and compare these
// messengers and never send to them, so the numbers are arbitrary.
BMessenger MakeMessenger(team_id team, port_id port, int32 token, bool preferred)
{
	BMessenger messenger;
	BMessenger::Private(messenger).SetTo(team, port, token, preferred);
	return messenger;
}

}  // namespace

// Adds three rounds of values across all the fields, then reads them back by index. The first
// round creates the fields; the later two add to fields that already have others behind them, so a
// misplaced insertion would damage a neighbour's values.
TEST(MessageFieldsTest, EveryTypeKeepsItsValuesInOrder)
{
	BMessage message('abcd');
	int dummy;
	for (int i = 0; i < 3; i++) {
		// The integers are chosen so that a wrong sign or width shows: 200 does not fit an int8,
		// 60000 does not fit an int16, and the 32-bit and 64-bit values start at the limits of
		// their types.
		ASSERT_EQ(message.AddInt8("int8", (int8)(-100 + i)), B_OK);
		ASSERT_EQ(message.AddUInt8("uint8", (uint8)(200 + i)), B_OK);
		ASSERT_EQ(message.AddInt16("int16", (int16)(-30000 + i)), B_OK);
		ASSERT_EQ(message.AddUInt16("uint16", (uint16)(60000 + i)), B_OK);
		ASSERT_EQ(message.AddInt32("int32", INT32_MIN + i), B_OK);
		ASSERT_EQ(message.AddUInt32("uint32", UINT32_MAX - i), B_OK);
		ASSERT_EQ(message.AddInt64("int64", INT64_MIN + i), B_OK);
		ASSERT_EQ(message.AddUInt64("uint64", UINT64_MAX - i), B_OK);
		ASSERT_EQ(message.AddBool("bool", i % 2 == 0), B_OK);
		ASSERT_EQ(message.AddFloat("float", 0.5f + i), B_OK);
		ASSERT_EQ(message.AddDouble("double", 1e300 * (i + 1)), B_OK);
		ASSERT_EQ(message.AddRect("rect", BRect(i, 2, 3, 4.5f)), B_OK);
		ASSERT_EQ(message.AddPoint("point", BPoint(-1.5f, i)), B_OK);
		// The lengths are 0, 7 and 14, so the empty string is covered and the items differ in
		// size.
		ASSERT_EQ(message.AddString("string", std::string(i * 7, 'x').c_str()), B_OK);
		ASSERT_EQ(message.AddColor("color", make_color(1, 2, 3, (uint8)i)), B_OK);
		ASSERT_EQ(message.AddPointer("pointer", &dummy + i), B_OK);
		ASSERT_EQ(message.AddMessenger("messenger", MakeMessenger(100 + i, 7, -2, i == 1)),
			B_OK);
	}
	// Names are counted, not values: 17 fields of three values each give 17, not 51.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 17);

	for (int32 i = 0; i < 3; i++) {
		int8 int8Value;
		uint8 uint8Value;
		int16 int16Value;
		uint16 uint16Value;
		int32 int32Value;
		uint32 uint32Value;
		int64 int64Value;
		uint64 uint64Value;
		bool boolValue;
		float floatValue;
		double doubleValue;
		BRect rect;
		BPoint point;
		const char* string;
		rgb_color color;
		void* pointer;
		BMessenger messenger;
		ASSERT_EQ(message.FindInt8("int8", i, &int8Value), B_OK);
		EXPECT_EQ(int8Value, -100 + i);
		ASSERT_EQ(message.FindUInt8("uint8", i, &uint8Value), B_OK);
		EXPECT_EQ(uint8Value, 200 + i);
		ASSERT_EQ(message.FindInt16("int16", i, &int16Value), B_OK);
		EXPECT_EQ(int16Value, -30000 + i);
		ASSERT_EQ(message.FindUInt16("uint16", i, &uint16Value), B_OK);
		EXPECT_EQ(uint16Value, 60000 + i);
		ASSERT_EQ(message.FindInt32("int32", i, &int32Value), B_OK);
		EXPECT_EQ(int32Value, INT32_MIN + i);
		ASSERT_EQ(message.FindUInt32("uint32", i, &uint32Value), B_OK);
		EXPECT_EQ(uint32Value, UINT32_MAX - i);
		ASSERT_EQ(message.FindInt64("int64", i, &int64Value), B_OK);
		EXPECT_EQ(int64Value, INT64_MIN + i);
		ASSERT_EQ(message.FindUInt64("uint64", i, &uint64Value), B_OK);
		EXPECT_EQ(uint64Value, UINT64_MAX - i);
		ASSERT_EQ(message.FindBool("bool", i, &boolValue), B_OK);
		EXPECT_EQ(boolValue, i % 2 == 0);
		ASSERT_EQ(message.FindFloat("float", i, &floatValue), B_OK);
		EXPECT_EQ(floatValue, 0.5f + i);
		ASSERT_EQ(message.FindDouble("double", i, &doubleValue), B_OK);
		EXPECT_EQ(doubleValue, 1e300 * (i + 1));
		ASSERT_EQ(message.FindRect("rect", i, &rect), B_OK);
		EXPECT_EQ(rect, BRect(i, 2, 3, 4.5f));
		ASSERT_EQ(message.FindPoint("point", i, &point), B_OK);
		EXPECT_EQ(point, BPoint(-1.5f, i));
		ASSERT_EQ(message.FindString("string", i, &string), B_OK);
		EXPECT_EQ(std::string(string), std::string(i * 7, 'x'));
		ASSERT_EQ(message.FindColor("color", i, &color), B_OK);
		EXPECT_EQ(color, make_color(1, 2, 3, (uint8)i));
		ASSERT_EQ(message.FindPointer("pointer", i, &pointer), B_OK);
		EXPECT_EQ(pointer, &dummy + i);
		ASSERT_EQ(message.FindMessenger("messenger", i, &messenger), B_OK);
		EXPECT_EQ(messenger, MakeMessenger(100 + i, 7, -2, i == 1));
	}

	type_code type;
	bool fixedSize;
	// From here on the stored form is checked instead of the values: whether a field is marked as
	// fixed-size, and how many bytes one raw item takes. A change to the layout of a messenger,
	// pointer or colour would show up here.
	ASSERT_EQ(message.GetInfo("messenger", &type, &fixedSize), B_OK);
	EXPECT_EQ(type, (type_code)B_MESSENGER_TYPE);
	EXPECT_TRUE(fixedSize);
	const void* data;
	ssize_t size;
	ASSERT_EQ(message.FindData("messenger", B_MESSENGER_TYPE, 0, &data, &size), B_OK);
	EXPECT_EQ(size, 24);
	ASSERT_EQ(message.FindData("pointer", B_POINTER_TYPE, 0, &data, &size), B_OK);
	EXPECT_EQ(size, 8);
	ASSERT_EQ(message.FindData("color", B_RGB_COLOR_TYPE, 0, &data, &size), B_OK);
	EXPECT_EQ(size, 4);
	ASSERT_EQ(message.GetInfo("string", &type, &fixedSize), B_OK);
	EXPECT_EQ(type, (type_code)B_STRING_TYPE);
	// With their NULs the three strings take 1, 8 and 15 bytes, so the field cannot be one of
	// fixed size.
	EXPECT_FALSE(fixedSize);
}

TEST(MessageFieldsTest, FindErrorsSayWhatIsWrong)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("number", 5), B_OK);
	// A value no field holds, so that any write by one of the failing calls below is noticed at
	// the end.
	int32 value = 99;
	EXPECT_EQ(message.FindInt32("missing", &value), B_NAME_NOT_FOUND);
	// The field has one value, so index 0 is the only valid one; both 1 and -1 are bad indexes,
	// not a missing name.
	EXPECT_EQ(message.FindInt32("number", 1, &value), B_BAD_INDEX);
	EXPECT_EQ(message.FindInt32("number", -1, &value), B_BAD_INDEX);
	int64 wide;
	// The type must match exactly: an int32 is not widened to fill an int64.
	EXPECT_EQ(message.FindInt64("number", &wide), B_BAD_TYPE);
	EXPECT_EQ(message.FindInt32(NULL, &value), B_BAD_VALUE);
	EXPECT_EQ(message.FindInt32("number", (int32*)NULL), B_BAD_VALUE);
	EXPECT_EQ(value, 99) << "a failed find leaves the value alone";

	const void* data;
	// B_ANY_TYPE matches whatever type the field has, and the size may be left out by passing
	// NULL.
	EXPECT_EQ(message.FindData("number", B_ANY_TYPE, 0, &data, NULL), B_OK);
	EXPECT_EQ(message.FindData("number", B_STRING_TYPE, 0, &data, NULL), B_BAD_TYPE);

	// The forms that return the value itself have no status to give, so a missing name or a wrong
	// type yields a default: 0, NULL, an invalid rectangle or false.
	EXPECT_EQ(message.FindInt32("missing"), 0);
	EXPECT_EQ(message.FindString("number"), (const char*)NULL);
	EXPECT_FALSE(message.FindRect("number").IsValid());
	EXPECT_FALSE(message.FindBool("missing"));
	EXPECT_EQ(message.FindInt32("number", (int32)0), 5);
	EXPECT_TRUE(message.HasInt32("number"));
	EXPECT_FALSE(message.HasInt32("number", 1));
	EXPECT_FALSE(message.HasString("number"));
	EXPECT_TRUE(message.HasData("number", B_ANY_TYPE));
}

TEST(MessageFieldsTest, AddRefusesBadInput)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("number", 1), B_OK);
	// The first value fixes the type of a field, so a string cannot join one that holds an int32.
	EXPECT_EQ(message.AddString("number", "text"), B_BAD_TYPE);
	EXPECT_EQ(message.AddInt32(NULL, 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddInt32("", 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddString("text", (const char*)NULL), B_BAD_VALUE);
	EXPECT_EQ(message.AddMessage("nested", NULL), B_BAD_VALUE);

	// The limit counts characters without the NUL: a name of exactly B_FIELD_NAME_LENGTH is
	// accepted, one character more is not.
	std::string longest(B_FIELD_NAME_LENGTH, 'n');
	std::string tooLong(B_FIELD_NAME_LENGTH + 1, 'n');
	EXPECT_EQ(message.AddBool(longest.c_str(), true), B_OK);
	EXPECT_EQ(message.AddBool(tooLong.c_str(), true), B_NAME_TOO_LONG);
	EXPECT_TRUE(message.FindBool(longest.c_str()));

	int64 wide = 7;
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, "abc", 3, true), B_OK);
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, "abcd", 4, true), B_BAD_VALUE)
		<< "items of a fixed-size field share one size";
	// The size given must agree with the type: 8 bytes cannot be one int32.
	EXPECT_EQ(message.AddData("wide", B_INT32_TYPE, &wide, 8), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("text", B_STRING_TYPE, "abc", 3, false), B_BAD_VALUE)
		<< "a string carries its NUL";
	EXPECT_EQ(message.AddData("any", B_ANY_TYPE, "a", 1), B_BAD_VALUE);
	// Items of no bytes are possible only where sizes may vary, so the same call fails as
	// fixed-size and succeeds otherwise. NULL data is accepted only together with size 0.
	EXPECT_EQ(message.AddData("empty", B_RAW_TYPE, NULL, 0, true), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("empty", B_RAW_TYPE, NULL, 0, false), B_OK);
	EXPECT_EQ(message.AddData("bytes", B_RAW_TYPE, NULL, 4), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("bytes", B_RAW_TYPE, "abcd", -1), B_BAD_VALUE);
	// These bytes are no flattened message, and the add itself must refuse them instead of leaving
	// the error to a later find.
	EXPECT_EQ(message.AddData("nested", B_MESSAGE_TYPE, "not a message", 13, false),
		B_BAD_VALUE);
	// The four are "number", the longest name, "raw" and "empty".
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 4) << "failed adds leave no empty field behind";
}

TEST(MessageFieldsTest, ReplaceChangesOneValue)
{
	BMessage message;
	ASSERT_EQ(message.AddString("first", "a"), B_OK);
	ASSERT_EQ(message.AddString("strings", "one"), B_OK);
	ASSERT_EQ(message.AddString("strings", "two"), B_OK);
	ASSERT_EQ(message.AddString("strings", "three"), B_OK);
	ASSERT_EQ(message.AddInt32("after", 42), B_OK);
	ASSERT_EQ(message.AddDouble("double", 2.5), B_OK);

	// The new value needs 101 bytes where "two" took 4, so "three" and the fields behind it have
	// to make room. The finds that follow check the neighbours on both sides.
	ASSERT_EQ(message.ReplaceString("strings", 1, std::string(100, 'L').c_str()), B_OK);
	EXPECT_STREQ(message.FindString("strings", 0), "one");
	EXPECT_EQ(std::string(message.FindString("strings", 1)), std::string(100, 'L'));
	EXPECT_STREQ(message.FindString("strings", 2), "three");
	EXPECT_EQ(message.FindInt32("after"), 42);
	// Now the opposite direction: from 101 bytes down to 2, with the values behind it still
	// intact.
	ASSERT_EQ(message.ReplaceString("strings", 1, "s"), B_OK);
	EXPECT_STREQ(message.FindString("strings", 1), "s");
	EXPECT_STREQ(message.FindString("strings", 2), "three");
	EXPECT_EQ(message.FindInt32("after"), 42);
	EXPECT_EQ(message.FindDouble("double"), 2.5);

	ASSERT_EQ(message.ReplaceInt32("after", 43), B_OK);
	EXPECT_EQ(message.FindInt32("after"), 43);
	EXPECT_EQ(message.ReplaceInt32("after", 1, 5), B_BAD_INDEX);
	EXPECT_EQ(message.ReplaceInt32("missing", 5), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.ReplaceInt64("after", 5), B_BAD_TYPE);
	// Two bytes cannot replace an int32; the size is checked on replacing as it is on adding.
	EXPECT_EQ(message.ReplaceData("after", B_INT32_TYPE, "ab", 2), B_BAD_VALUE);
	EXPECT_EQ(message.ReplaceString("strings", 0, (const char*)NULL), B_BAD_VALUE);

	BMessage nested('nest');
	ASSERT_EQ(nested.AddString("inner", "value"), B_OK);
	ASSERT_EQ(message.AddMessage("message", &nested), B_OK);
	BMessage other('othr');
	// The nested message is replaced as a whole. Its code changes to 'othr', and "inner" must not
	// survive from the one stored before.
	ASSERT_EQ(message.ReplaceMessage("message", &other), B_OK);
	BMessage found;
	ASSERT_EQ(message.FindMessage("message", &found), B_OK);
	EXPECT_EQ(found.what, (uint32)'othr');
	EXPECT_TRUE(found.IsEmpty());

	ASSERT_EQ(message.ReplaceBool("missing", true), B_NAME_NOT_FOUND);
	BMessenger target = MakeMessenger(1, 2, 3, false);
	// A default-constructed messenger can be stored too, and is then replaced by one with an
	// address.
	ASSERT_EQ(message.AddMessenger("target", BMessenger()), B_OK);
	ASSERT_EQ(message.ReplaceMessenger("target", target), B_OK);
	BMessenger foundTarget;
	ASSERT_EQ(message.FindMessenger("target", &foundTarget), B_OK);
	EXPECT_EQ(foundTarget, target);
}

TEST(MessageFieldsTest, RemoveRenameAndInfo)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("a", 1), B_OK);
	ASSERT_EQ(message.AddString("b", "x"), B_OK);
	ASSERT_EQ(message.AddInt32("c", 3), B_OK);
	// "b" and "c" already lie behind "a", so this value joins an earlier field instead of starting
	// a new one at the end.
	ASSERT_EQ(message.AddInt32("a", 2), B_OK);

	char* name;
	type_code type;
	int32 count;
	ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "a");
	EXPECT_EQ(count, 2) << "values join the field where it first appeared";
	// With a type given, the index counts only fields of that type. The string "b" is skipped, so
	// int32 field 1 is "c" and there is no field 2.
	ASSERT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "c");
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
	// No field has this type at all, which is a different error from an index past the last match.
	EXPECT_EQ(message.GetInfo(B_FLOAT_TYPE, 0, &name, &type), B_BAD_TYPE);
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 3, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo("missing", &type), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);

	// The values behind a removed one move down: 2 takes index 0, and index 1 no longer exists.
	ASSERT_EQ(message.RemoveData("a", 0), B_OK);
	EXPECT_EQ(message.FindInt32("a"), 2);
	EXPECT_EQ(message.RemoveData("a", 1), B_BAD_INDEX);
	ASSERT_EQ(message.RemoveData("a"), B_OK);
	EXPECT_FALSE(message.HasInt32("a")) << "removing the last value removes the field";
	EXPECT_EQ(message.RemoveName("a"), B_NAME_NOT_FOUND);

	// The longer name needs more room than "b" did, so the value of "c" behind it must still be
	// found unchanged.
	ASSERT_EQ(message.Rename("b", "a much longer name than before"), B_OK);
	EXPECT_STREQ(message.FindString("a much longer name than before"), "x");
	EXPECT_EQ(message.FindInt32("c"), 3);
	ASSERT_EQ(message.Rename("c", "d"), B_OK);
	EXPECT_EQ(message.Rename("d", "a much longer name than before"), B_NAME_IN_USE);
	EXPECT_EQ(message.Rename("missing", "e"), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.Rename("d", ""), B_BAD_VALUE);
	// With "a" gone the renamed "b" is field 0, so "d" is expected at 1, where "c" was.
	ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type), B_OK);
	EXPECT_STREQ(name, "d") << "renaming keeps the field's place";
	EXPECT_EQ(message.FindInt32("d"), 3);

	ASSERT_EQ(message.RemoveName("a much longer name than before"), B_OK);
	EXPECT_EQ(message.FindInt32("d"), 3);
	message.what = 'keep';
	// Emptying drops the fields but keeps the message's code, and the message must take new fields
	// afterwards.
	ASSERT_EQ(message.MakeEmpty(), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.what, (uint32)'keep');
	ASSERT_EQ(message.AddInt32("d", 4), B_OK);
	EXPECT_EQ(message.FindInt32("d"), 4);
}

// Passes pointers obtained from the message back into the same message. If an add moved the
// storage before copying the value, it would read from the old place.
TEST(MessageFieldsTest, ValuesFromTheMessageItselfCanBeAdded)
{
	BMessage message;
	ASSERT_EQ(message.AddString("source", "copied within the same message"), B_OK);
	// Enough growth that the shared buffer has to move.
	for (int i = 0; i < 50; i++) {
		// Each round appends one more "source", so index i is the value added by the round before.
		const char* source = message.FindString("source", i);
		ASSERT_NE(source, (const char*)NULL);
		ASSERT_EQ(message.AddString("source", source), B_OK);
		const void* data;
		ssize_t size;
		// Looked up anew in every round, because the adds since the last one may have moved the
		// data.
		ASSERT_EQ(message.FindData("source", B_STRING_TYPE, 0, &data, &size), B_OK);
		ASSERT_EQ(message.AddData("copy", B_STRING_TYPE, data, size, false), B_OK);
	}
	EXPECT_STREQ(message.FindString("copy", 49), "copied within the same message");
	ASSERT_EQ(message.ReplaceString("source", 0, message.FindString("copy", 3)), B_OK);

	// The nested copy must be of the message as it was before this add: it holds "source" and
	// "copy", but no "self" of its own.
	ASSERT_EQ(message.AddMessage("self", &message), B_OK);
	BMessage self;
	ASSERT_EQ(message.FindMessage("self", &self), B_OK);
	EXPECT_EQ(self.CountNames(B_ANY_TYPE), 2);
	// The result goes into the very message it is read from, so the nested bytes must not be lost
	// while the old content is replaced. Afterwards "self" is gone and two fields remain.
	ASSERT_EQ(message.FindMessage("self", &message), B_OK);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 2);
	EXPECT_STREQ(message.FindString("copy", 49), "copied within the same message");
}

// Puts strings and single bytes of changing length around two 8-byte values and checks after each
// step that these still start at a multiple of 8, so that a caller can read them through the
// pointer returned.
TEST(MessageFieldsTest, FixedSizeValuesStayAligned)
{
	BMessage message;
	const char* names[] = {"s", "a longer name for s"};
	ASSERT_EQ(message.AddString(names[0], "odd"), B_OK);
	ASSERT_EQ(message.AddDouble("double", 1.0), B_OK);
	ASSERT_EQ(message.AddInt8("byte", 1), B_OK);
	ASSERT_EQ(message.AddInt64("int64", 1), B_OK);
	for (int i = 0; i < 20; i++) {
		ASSERT_EQ(message.AddString(names[i % 2], std::string(i, 'y').c_str()), B_OK);
		ASSERT_EQ(message.AddInt8("byte", (int8)i), B_OK);
		// The one string field swaps between a short and a long name. Step 0 adds under "s" and
		// renames to the long name, step 1 adds under that and renames back, so each add meets the
		// field under its present name.
		ASSERT_EQ(message.Rename(names[i % 2], names[(i + 1) % 2]), B_OK);
		for (const char* name : {"double", "int64"}) {
			const void* data;
			ASSERT_EQ(message.FindData(name, B_ANY_TYPE, 0, &data, NULL), B_OK);
			EXPECT_EQ((uintptr_t)data % 8, 0u) << name << " after step " << i;
		}
	}
	EXPECT_EQ(message.FindDouble("double"), 1.0);
	EXPECT_EQ(message.FindInt8("byte", 20), 19);
	// The last step, 19, is odd and leaves the field named "s". With "odd" at index 0, the string
	// of step i is at i + 1.
	EXPECT_STREQ(message.FindString(names[0], 20), std::string(19, 'y').c_str());
}

TEST(MessageFieldsTest, NestedMessagesKeepTheirContentAndDepthIsBounded)
{
	BMessage inner('innr');
	ASSERT_EQ(inner.AddString("name", "inside"), B_OK);
	BMessage outer('outr');
	ASSERT_EQ(outer.AddMessage("child", &inner), B_OK);
	ASSERT_EQ(outer.AddMessage("child", &inner), B_OK);
	BMessage found;
	ASSERT_EQ(outer.FindMessage("child", 1, &found), B_OK);
	EXPECT_EQ(found.what, (uint32)'innr');
	EXPECT_STREQ(found.FindString("name"), "inside");
	EXPECT_EQ(outer.FindMessage("child", 2, &found), B_BAD_INDEX);
	EXPECT_EQ(found.what, (uint32)'innr') << "a failed find leaves the message alone";

	// 64 levels below the top are allowed, 65 are not.
	BMessage chain('leaf');
	// Each pass wraps the chain in one more parent. After the first pass the leaf is 1 level below
	// the top, after the last 64.
	for (int level = 0; level < 64; level++) {
		BMessage parent('node');
		ASSERT_EQ(parent.AddMessage("child", &chain), B_OK) << "level " << level;
		chain = parent;
	}
	BMessage tooDeep('root');
	// This would put the leaf 65 levels down. The limit is enforced on adding, so a message that
	// is too deep never comes to exist.
	EXPECT_EQ(tooDeep.AddMessage("child", &chain), B_BAD_VALUE);
	BMessage walk(chain);
	int depth = 0;
	// Each find replaces the message with its own child. The leaf has no child, and the failed
	// find leaves it in place for the check of its code.
	while (walk.FindMessage("child", &walk) == B_OK)
		depth++;
	EXPECT_EQ(depth, 64);
	EXPECT_EQ(walk.what, (uint32)'leaf');
}

// Random adds, replaces and removes, checked against a plain model after
// every step; this finds any slip in how the shared buffer is moved around.
TEST(MessageFieldsTest, RandomChangesMatchAModel)
{
	// What one field should hold: its type and the raw bytes of each value, including the NUL of a
	// string.
	struct Model {
		type_code type;
		std::vector<std::string> values;
	};
	// Names and types pair up by index, so a name keeps its type even when its field is removed
	// and added again. The names differ in length, from 1 to 13 characters, to vary how far the
	// data moves.
	const char* names[] = {"a", "bb", "ccc", "a longer name", "e", "f"};
	const type_code types[] = {B_STRING_TYPE, B_RAW_TYPE, B_INT32_TYPE, B_STRING_TYPE,
		B_INT64_TYPE, B_RAW_TYPE};
	std::map<std::string, Model> model;
	// The map sorts by name, but a message keeps its fields in the order they were first added, so
	// that order is tracked separately.
	std::vector<std::string> order;
	BMessage message;
	// The fixed seed lets a failure be repeated with the same steps.
	std::mt19937 random(1234);

	// Integers get 4 or 8 equal bytes. Other values have 0 to 39 characters, and a string gets its
	// NUL on top, so raw values can be empty while strings take at least 1 byte.
	auto makeValue = [&](type_code type) {
		if (type == B_INT32_TYPE)
			return std::string(4, (char)random());
		if (type == B_INT64_TYPE)
			return std::string(8, (char)random());
		std::string value(random() % 40, (char)('a' + random() % 26));
		if (type == B_STRING_TYPE)
			value.push_back('\0');
		return value;
	};

	for (int step = 0; step < 3000; step++) {
		int which = random() % 6;
		std::string name = names[which];
		type_code type = types[which];
		auto it = model.find(name);
		int operation = random() % 10;
		// A field that does not exist can only be added to. Otherwise, of ten outcomes, 0 to 4
		// add, 5 to 7 replace, 8 removes one value and 9 the whole field.
		if (it == model.end() || operation < 5) {
			std::string value = makeValue(type);
			ASSERT_EQ(message.AddData(name.c_str(), type, value.data(), value.size(),
						  type == B_INT32_TYPE || type == B_INT64_TYPE),
				B_OK);
			if (it == model.end()) {
				model[name] = Model{type, {}};
				order.push_back(name);
			}
			model[name].values.push_back(value);
		} else if (operation < 8) {
			int32 index = random() % it->second.values.size();
			std::string value = makeValue(type);
			ASSERT_EQ(
				message.ReplaceData(name.c_str(), type, index, value.data(), value.size()),
				B_OK);
			it->second.values[index] = value;
		} else if (operation < 9) {
			int32 index = random() % it->second.values.size();
			ASSERT_EQ(message.RemoveData(name.c_str(), index), B_OK);
			it->second.values.erase(it->second.values.begin() + index);
			// Removing the last value removes the field, so the model drops it too. Added again
			// later, it goes to the end of the order.
			if (it->second.values.empty()) {
				model.erase(it);
				order.erase(std::find(order.begin(), order.end(), name));
			}
		} else {
			ASSERT_EQ(message.RemoveName(name.c_str()), B_OK);
			model.erase(it);
			order.erase(std::find(order.begin(), order.end(), name));
		}

		// The whole message is compared after each step, not just the field touched, because a
		// wrong move usually damages a neighbour.
		ASSERT_EQ(message.CountNames(B_ANY_TYPE), (int32)order.size());
		for (size_t i = 0; i < order.size(); i++) {
			char* foundName;
			type_code foundType;
			int32 count;
			ASSERT_EQ(message.GetInfo(B_ANY_TYPE, (int32)i, &foundName, &foundType, &count),
				B_OK);
			ASSERT_EQ(order[i], foundName) << "step " << step;
			const Model& expected = model[order[i]];
			ASSERT_EQ(foundType, expected.type);
			ASSERT_EQ(count, (int32)expected.values.size());
			for (int32 j = 0; j < count; j++) {
				const void* data;
				ssize_t size;
				ASSERT_EQ(message.FindData(foundName, foundType, j, &data, &size), B_OK);
				// The size is part of the comparison, so NULs inside or at the end of a value
				// count as well.
				ASSERT_EQ(std::string((const char*)data, size), expected.values[j])
					<< "step " << step << " field " << foundName << " index " << j;
			}
		}
	}
}
