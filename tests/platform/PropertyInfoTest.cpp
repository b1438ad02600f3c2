// BPropertyInfo: the platform's flattened layout, byte for byte; reading it
// back in both byte orders and refusing what is damaged; FindMatch as the
// platform documents it; and the table in a message (AddFlat, FindFlat).

#include <AppKit.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// Two properties that between them fill both kinds of type list: "Suites" has an empty plain list
// and two compound types of one pair each, "Messenger" has one plain type and no compound ones.
// The empty entry at the end has a NULL name, which stops the count at 2. The NULL usage of
// "Suites" is deliberate: it has to flatten as an empty string.
property_info sHandlerLike[] = {
	{"Suites", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, NULL, 0, {},
		{{{{"suites", B_STRING_TYPE}}}, {{{"messages", B_PROPERTY_INFO_TYPE}}}}, {}},
	{"Messenger", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "m", 7, {B_MESSENGER_TYPE}, {}, {}},
	{}};

// Builds the expected bytes by appending, with no padding between numbers and strings, so a number
// after a string may start at an odd offset. Each call returns the object, so the calls chain in
// the order of the layout.
class Bytes {
public:
	// Copies the value in the host's byte order. A caller that wants the other order swaps the
	// value first.
	Bytes& Int32(uint32 value)
	{
		const char* bytes = reinterpret_cast<const char*>(&value);
		fData.insert(fData.end(), bytes, bytes + 4);
		return *this;
	}
	Bytes& Int16(uint16 value)
	{
		const char* bytes = reinterpret_cast<const char*>(&value);
		fData.insert(fData.end(), bytes, bytes + 2);
		return *this;
	}
	// The terminating 0 is part of the data: "Suites" takes 7 bytes and an empty string takes 1.
	Bytes& String(const char* text)
	{
		fData.insert(fData.end(), text, text + strlen(text) + 1);
		return *this;
	}
	const std::vector<char>& Data() const { return fData; }

private:
	std::vector<char> fData;
};

// Flattens into a buffer of exactly FlattenedSize() bytes, so a size reported too small fails
// here, and one reported too large leaves extra zeros that the comparison with the expected bytes
// catches.
std::vector<char> Flat(const BPropertyInfo& info)
{
	std::vector<char> bytes((size_t)info.FlattenedSize());
	EXPECT_EQ(B_OK, info.Flatten(bytes.data(), (ssize_t)bytes.size()));
	return bytes;
}

// The same bytes as a writer of the other byte order puts them: every
// number swapped, strings as they are.
std::vector<char> SwappedHandlerLike()
{
	Bytes swapped;
	// The property count and the flags are swapped like the rest, so the reader has to work out
	// the order from the bytes alone. Zeros are passed unswapped, being the same in both orders.
	swapped.Int32(__builtin_bswap32(2)).Int32(__builtin_bswap32(1));
	swapped.String("Suites")
		.String("")
		.Int32(0)
		.Int32(__builtin_bswap32(B_GET_PROPERTY))
		.Int32(0)
		.Int32(__builtin_bswap32(B_DIRECT_SPECIFIER))
		.Int32(0);
	swapped.String("Messenger")
		.String("m")
		.Int32(__builtin_bswap32(7))
		.Int32(__builtin_bswap32(B_GET_PROPERTY))
		.Int32(0)
		.Int32(__builtin_bswap32(B_DIRECT_SPECIFIER))
		.Int32(0);
	// The type part comes after the names of both properties, not after each one's own.
	swapped.Int32(0)
		.String("suites")
		.Int32(__builtin_bswap32(B_STRING_TYPE))
		.Int32(0)
		.String("messages")
		.Int32(__builtin_bswap32(B_PROPERTY_INFO_TYPE))
		.Int32(0)
		.Int32(0);
	swapped.Int32(__builtin_bswap32(B_MESSENGER_TYPE)).Int32(0).Int32(0);
	return swapped.Data();
}

}  // namespace

TEST(PropertyInfoTest, FlattensInThePlatformsLayout)
{
	BPropertyInfo info(sHandlerLike);
	EXPECT_EQ((type_code)'SCTD', info.TypeCode());
	EXPECT_FALSE(info.IsFixedSize());
	EXPECT_EQ(2, info.CountProperties());

	Bytes expected;
	expected.Int32(2).Int32(1);
	// Names, usage, extra_data, commands and specifiers, each list ended by
	// a 0; then the types and the compound types of each.
	expected.String("Suites")
		.String("")
		.Int32(0)
		.Int32(B_GET_PROPERTY)
		.Int32(0)
		.Int32(B_DIRECT_SPECIFIER)
		.Int32(0);
	expected.String("Messenger")
		.String("m")
		.Int32(7)
		.Int32(B_GET_PROPERTY)
		.Int32(0)
		.Int32(B_DIRECT_SPECIFIER)
		.Int32(0);
	// Traced for "Suites": a 0 ends its empty list of types; "suites", its type and a 0 make the
	// first compound type; "messages", its type and a 0 the second; the last 0 ends the list of
	// compound types.
	expected.Int32(0)
		.String("suites")
		.Int32(B_STRING_TYPE)
		.Int32(0)
		.String("messages")
		.Int32(B_PROPERTY_INFO_TYPE)
		.Int32(0)
		.Int32(0);
	// One plain type and its closing 0, then a 0 for the empty list of compound types.
	expected.Int32(B_MESSENGER_TYPE).Int32(0).Int32(0);
	EXPECT_EQ(expected.Data(), Flat(info));
	// A NULL buffer is refused whatever size is claimed for it.
	EXPECT_EQ(B_BAD_VALUE, info.Flatten(NULL, 100));
	// One byte less than needed is refused too, so the size limit is exact.
	std::vector<char> tooSmall(expected.Data().size() - 1);
	EXPECT_EQ(B_BAD_VALUE, info.Flatten(tooSmall.data(), (ssize_t)tooSmall.size()));
}

TEST(PropertyInfoTest, ValuesFollowTheProperties)
{
	property_info properties[] = {{"P", {}, {}, "", 0, {}, {}, {}}, {}};
	value_info values[] = {{"frob", 'FROB', B_COMMAND_KIND, "frobs", 3, {}},
		{"thing", 'THNG', B_TYPE_CODE_KIND, NULL, 0, {}}, {}};
	BPropertyInfo info(properties, values);
	Bytes expected;
	// The second word holds flags: 1 for the part with the types, 2 for the part with the values.
	// A table with both has 3, where the one without values above has 1.
	expected.Int32(1).Int32(3);
	expected.String("P").String("").Int32(0).Int32(0).Int32(0);
	expected.Int32(0).Int32(0);
	// The values have a count of their own, after all the properties' types.
	expected.Int32(2);
	// The order differs from that of value_info's fields: the kind comes first, in 16 bits, then
	// the value, the name, the usage and extra_data.
	expected.Int16(B_COMMAND_KIND).Int32('FROB').String("frob").String("frobs").Int32(3);
	expected.Int16(B_TYPE_CODE_KIND).Int32('THNG').String("thing").String("").Int32(0);
	EXPECT_EQ(expected.Data(), Flat(info));

	BPropertyInfo copy;
	std::vector<char> bytes = Flat(info);
	ASSERT_EQ(B_OK, copy.Unflatten(B_PROPERTY_INFO_TYPE, bytes.data(), (ssize_t)bytes.size()));
	ASSERT_EQ(2, copy.CountValues());
	EXPECT_STREQ("thing", copy.Values()[1].name);
	EXPECT_EQ(B_TYPE_CODE_KIND, copy.Values()[1].kind);
	EXPECT_EQ((uint32)'FROB', copy.Values()[0].value);
	EXPECT_EQ(3u, copy.Values()[0].extra_data);
	// The table read back is ended by an entry with a NULL name, like the one it was made from, so
	// it can be walked without the count.
	EXPECT_EQ(NULL, copy.Values()[2].name);
	EXPECT_EQ(bytes, Flat(copy));
}

TEST(PropertyInfoTest, ReadsBothByteOrders)
{
	BPropertyInfo original(sHandlerLike);
	std::vector<char> native = Flat(original);
	for (const std::vector<char>& bytes : {native, SwappedHandlerLike()}) {
		BPropertyInfo copy;
		ASSERT_EQ(B_OK,
			copy.Unflatten(B_PROPERTY_INFO_TYPE, bytes.data(), (ssize_t)bytes.size()));
		ASSERT_EQ(2, copy.CountProperties());
		const property_info* read = copy.Properties();
		EXPECT_STREQ("Suites", read[0].name);
		// A NULL usage comes back as an empty string, since the flattened form has just one way to
		// write both.
		EXPECT_STREQ("", read[0].usage);
		EXPECT_STREQ("messages", read[0].ctypes[1].pairs[0].name);
		EXPECT_EQ((type_code)B_PROPERTY_INFO_TYPE, read[0].ctypes[1].pairs[0].type);
		// A compound type whose first pair has no name ends the list.
		EXPECT_EQ(NULL, read[0].ctypes[2].pairs[0].name);
		EXPECT_EQ((uint32)B_MESSENGER_TYPE, read[1].types[0]);
		EXPECT_EQ(7u, read[1].extra_data);
		EXPECT_EQ(NULL, read[2].name);
		// Written again in the host's order.
		EXPECT_EQ(native, Flat(copy));
	}
}

TEST(PropertyInfoTest, DamagedTablesAreRefusedWhole)
{
	BPropertyInfo original(sHandlerLike);
	std::vector<char> bytes = Flat(original);
	BPropertyInfo copy;
	// The bytes are good here; the type code alone is the reason to refuse.
	EXPECT_EQ(B_BAD_TYPE, copy.Unflatten(B_STRING_TYPE, bytes.data(), (ssize_t)bytes.size()));
	// Every shorter piece, and one byte too many.
	for (size_t size = 8; size < bytes.size(); size++) {
		// The sizes start at 8, just past the count and the flags, so each piece has a whole
		// header and lacks something after it.
		EXPECT_EQ(B_BAD_DATA, copy.Unflatten(B_PROPERTY_INFO_TYPE, bytes.data(), (ssize_t)size))
			<< size;
		// A failure keeps nothing of what was read before it: a piece that holds all of "Suites"
		// but not "Messenger" still leaves no properties.
		EXPECT_EQ(0, copy.CountProperties());
		EXPECT_EQ(NULL, copy.Properties());
	}
	std::vector<char> longer = bytes;
	longer.push_back(0);
	EXPECT_EQ(B_BAD_DATA,
		copy.Unflatten(B_PROPERTY_INFO_TYPE, longer.data(), (ssize_t)longer.size()));

	struct Case {
		const char* name;
		std::vector<char> bytes;
	};
	Bytes huge, elevenCommands, fourCompounds, unknownFlags;
	// Over two thousand million properties are announced with 2 bytes to follow, so the count has
	// to be held against the size before it is relied on.
	huge.Int32(0x7fffffff).Int32(1).String("x");
	// Otherwise well formed, with one command more than the ten that property_info has room for.
	elevenCommands.Int32(1).Int32(1).String("x").String("").Int32(0);
	for (int i = 0; i < 11; i++)
		elevenCommands.Int32(B_GET_PROPERTY);
	elevenCommands.Int32(0).Int32(0).Int32(0).Int32(0);
	// The four zeros are extra_data and the ends of the empty commands, specifiers and types. Four
	// compound types follow, where property_info holds three.
	fourCompounds.Int32(1).Int32(1).String("x").String("").Int32(0).Int32(0).Int32(0).Int32(0);
	for (int i = 0; i < 4; i++)
		fourCompounds.String("a").Int32(B_INT32_TYPE).Int32(0);
	fourCompounds.Int32(0);
	unknownFlags.Int32(0).Int32(0x10);
	// An unnamed pair: had it a type whose first three bytes are 0, it
	// would read back as the end of its compound type.
	Bytes unnamedPair;
	unnamedPair.Int32(1)
		.Int32(1)
		.String("x")
		.String("")
		.Int32(0)
		.Int32(0)
		.Int32(0)
		.Int32(0)
		.String("")
		.Int32(B_INT32_TYPE)
		.Int32(0)
		.Int32(0);
	Bytes unknownKind;
	// Flag 2 without flag 1 puts the values straight after the header, as there is no type part.
	// Kind 7 is neither of the kinds used above.
	unknownKind.Int32(0).Int32(2).Int32(1).Int16(7).Int32('FROB').String("f").String("").Int32(
		0);
	for (const Case& test : {Case{"a count past the bytes", huge.Data()},
			 Case{"eleven commands", elevenCommands.Data()},
			 Case{"four compound types", fourCompounds.Data()},
			 Case{"unknown flags", unknownFlags.Data()},
			 Case{"a pair without a name", unnamedPair.Data()},
			 Case{"a value of an unknown kind", unknownKind.Data()}}) {
		EXPECT_EQ(B_BAD_DATA,
			copy.Unflatten(B_PROPERTY_INFO_TYPE, test.bytes.data(), (ssize_t)test.bytes.size()))
			<< test.name;
	}
}

TEST(PropertyInfoTest, FindMatchTakesCommandsOnlyForTheLastSpecifier)
{
	// An empty list is a wildcard: the second entry takes every command, the third every specifier
	// form. The first two overlap on purpose, and the first that fits wins.
	property_info properties[] = {
		{"Item", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_INDEX_SPECIFIER}, "", 10, {}, {}, {}},
		{"Item", {}, {B_INDEX_SPECIFIER, B_NAME_SPECIFIER}, "", 11, {}, {}, {}},
		{"Any", {B_COUNT_PROPERTIES}, {}, "", 12, {}, {}, {}}, {}};
	BPropertyInfo info(properties);
	struct Case {
		uint32 what;
		int32 index;
		int32 form;
		const char* property;
		int32 match;
		uint32 extra;
	};
	// Index 0 is the last specifier, the one a command applies to. At index 2 the "Any" entry
	// cannot match, because it names a command; at index 1 "Item" passes over entry 0 for the same
	// reason and finds entry 1. Names match by case.
	const Case kCases[] = {
		{B_GET_PROPERTY, 0, B_INDEX_SPECIFIER, "Item", 0, 10},
		{B_SET_PROPERTY, 0, B_INDEX_SPECIFIER, "Item", 0, 10},
		// Another command, or the same one for a specifier further up: only
		// the entry with the wildcard command.
		{B_DELETE_PROPERTY, 0, B_INDEX_SPECIFIER, "Item", 1, 11},
		{B_GET_PROPERTY, 1, B_INDEX_SPECIFIER, "Item", 1, 11},
		{B_GET_PROPERTY, 0, B_NAME_SPECIFIER, "Item", 1, 11},
		{B_GET_PROPERTY, 0, B_ID_SPECIFIER, "Item", B_ERROR, 0},
		{B_COUNT_PROPERTIES, 0, B_ID_SPECIFIER, "Any", 2, 12},
		{B_COUNT_PROPERTIES, 2, B_DIRECT_SPECIFIER, "Any", B_ERROR, 0},
		{B_GET_PROPERTY, 0, B_INDEX_SPECIFIER, "item", B_ERROR, 0},
	};
	for (const Case& test : kCases) {
		BMessage message(test.what);
		// Stays 0 when nothing matches, which the rows with B_ERROR check.
		uint32 extra = 0;
		EXPECT_EQ(test.match,
			info.FindMatch(&message, test.index, NULL, test.form, test.property, &extra))
			<< test.property << " " << test.index;
		EXPECT_EQ(test.extra, extra);
	}
	BMessage message(B_GET_PROPERTY);
	// Without a property name there is no match, even for a command and form that entry 0 accepts.
	EXPECT_EQ(B_ERROR, info.FindMatch(&message, 0, NULL, B_INDEX_SPECIFIER, NULL));
}

TEST(PropertyInfoTest, TravelsInAMessage)
{
	BPropertyInfo info(sHandlerLike);
	BMessage message;
	// Added twice under one name, so that the item at index 1 can be read back below.
	ASSERT_EQ(B_OK, message.AddFlat("messages", &info));
	ASSERT_EQ(B_OK, message.AddFlat("messages", &info));
	type_code type;
	int32 count;
	ASSERT_EQ(B_OK, message.GetInfo("messages", &type, &count));
	EXPECT_EQ((type_code)B_PROPERTY_INFO_TYPE, type);
	EXPECT_EQ(2, count);

	// Through the flattened message too.
	std::vector<char> flat((size_t)message.FlattenedSize());
	ASSERT_EQ(B_OK, message.Flatten(flat.data(), (ssize_t)flat.size()));
	BMessage copy;
	ASSERT_EQ(B_OK, copy.Unflatten(flat.data(), (ssize_t)flat.size()));
	BPropertyInfo read;
	ASSERT_EQ(B_OK, copy.FindFlat("messages", 1, &read));
	EXPECT_EQ(Flat(info), Flat(read));
	EXPECT_TRUE(copy.HasFlat("messages", &read));
	EXPECT_EQ(B_BAD_INDEX, copy.FindFlat("messages", 2, &read));

	BMessage other;
	other.AddString("messages", "not a table");
	// A field of that name holding another type gives a different error from a name that is not
	// there at all.
	EXPECT_EQ(B_BAD_TYPE, other.FindFlat("messages", &read));
	EXPECT_FALSE(other.HasFlat("messages", &read));
	EXPECT_EQ(B_NAME_NOT_FOUND, other.FindFlat("nothing", &read));
}
