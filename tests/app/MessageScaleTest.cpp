// Large messages: the field limit, lookups by name and by index that stay
// right through every change, nested messages of any format and depth kept
// as this code flattens them, and Haiku fields that may not share bytes.

#include <Message.h>

#include "HaikuMessageWriter.h"
#include "MessageFormat.h"
#include "MessageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using BPrivate::kMaxFieldCount;
using BPrivate::kMaxNestingDepth;

namespace {

status_t UnflattenStatus(const std::vector<char>& bytes)
{
	BMessage message;
	return message.Unflatten(bytes.data(), (ssize_t)bytes.size());
}

std::string FieldName(int32 i)
{
	return "field " + std::to_string(i);
}

// Every message nested in message (at any depth) is kept as flattening it
// writes it.
void ExpectNestedAsFlattened(const BMessage& message, int32 depth = 0)
{
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_MESSAGE_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 j = 0; j < count; j++) {
			const void* data;
			ssize_t size;
			ASSERT_EQ(message.FindData(name, B_MESSAGE_TYPE, j, &data, &size), B_OK);
			BMessage nested;
			ASSERT_EQ(message.FindMessage(name, j, &nested), B_OK);
			std::vector<char> flat = Flattened(nested);
			ASSERT_EQ(std::vector<char>((const char*)data, (const char*)data + size), flat)
				<< "\"" << name << "\" " << j << " at depth " << depth;
			ExpectNestedAsFlattened(nested, depth + 1);
		}
	}
}

}  // namespace

TEST(MessageScaleTest, AMessageHoldsUpTo65536FieldsFoundByName)
{
	ASSERT_EQ(kMaxFieldCount, 65536);
	std::vector<int32> order(kMaxFieldCount);
	for (int32 i = 0; i < kMaxFieldCount; i++)
		order[(size_t)i] = i;
	std::shuffle(order.begin(), order.end(), std::mt19937(7));

	BMessage message('many');
	for (int32 i : order)
		ASSERT_EQ(message.AddInt32(FieldName(i).c_str(), i), B_OK) << i;
	EXPECT_EQ(message.AddInt32("one too many", 0), B_NO_MEMORY);
	EXPECT_EQ(message.AddInt32(FieldName(12).c_str(), 13), B_OK) << "a value of a field";
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), kMaxFieldCount);
	for (int32 i = 0; i < kMaxFieldCount; i += 97)
		EXPECT_EQ(message.FindInt32(FieldName(i).c_str()), i);
	char* name;
	ASSERT_EQ(message.GetInfo(B_ANY_TYPE, kMaxFieldCount - 1, &name, NULL), B_OK);
	EXPECT_EQ(FieldName(order.back()), name);

	BMessage copy;
	std::vector<char> bytes = Flattened(message);
	ASSERT_EQ(copy.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	EXPECT_EQ(copy.FindInt32(FieldName(12).c_str(), 1), 13);
	EXPECT_EQ(copy.FindInt32(FieldName(order[777]).c_str()), order[777]);
	EXPECT_EQ(Flattened(copy), bytes);
}

TEST(MessageScaleTest, AFlattenedMessageWithMoreFieldsIsRefused)
{
	R5Writer r5('many');
	HaikuMessageWriter haiku('many');
	for (int32 i = 0; i <= kMaxFieldCount; i++) {
		r5.AddField(FieldName(i), B_INT32_TYPE, true, {r5.Int32(i)});
		haiku.AddInt32(FieldName(i).c_str(), {i});
	}
	EXPECT_EQ(UnflattenStatus(r5.Bytes()), B_BAD_DATA);
	EXPECT_EQ(UnflattenStatus(haiku.Bytes()), B_BAD_DATA);

	// Nested, in either format, a message with too many fields spoils its
	// parent.
	for (bool useHaiku : {false, true}) {
		std::vector<char> inner = useHaiku ? haiku.Bytes() : r5.Bytes();
		R5Writer parent('prnt');
		parent.AddField("inner", B_MESSAGE_TYPE, false,
			{std::string(inner.begin(), inner.end())});
		EXPECT_EQ(UnflattenStatus(parent.Bytes()), B_BAD_DATA) << useHaiku;
	}
}

// Names and values found through the lookup index match a model through
// additions, replacements, removals, renames, copies and emptying, in
// messages with many fields and fields with many values.
TEST(MessageScaleTest, LookupsFollowEveryChange)
{
	std::vector<std::string> names;
	for (int i = 0; i < 60; i++)
		names.push_back("name" + std::to_string(i * 7919 % 1000));
	std::map<std::string, std::vector<std::string>> model;
	std::vector<std::string> order;
	BMessage message;
	std::mt19937 random(99);
	auto makeValue = [&] {
		return std::string(random() % 30, (char)('a' + random() % 26)) + '\0';
	};
	auto check = [&](const BMessage& checked, int step) {
		ASSERT_EQ(checked.CountNames(B_ANY_TYPE), (int32)order.size()) << step;
		for (size_t i = 0; i < order.size(); i++) {
			char* found;
			ASSERT_EQ(checked.GetInfo(B_ANY_TYPE, (int32)i, &found, NULL), B_OK);
			ASSERT_EQ(order[i], found) << step;
		}
		for (const std::string& name : names) {
			auto it = model.find(name);
			int32 count = 0;
			type_code type;
			status_t status = checked.GetInfo(name.c_str(), &type, &count);
			if (it == model.end()) {
				ASSERT_EQ(status, B_NAME_NOT_FOUND) << name << " step " << step;
				continue;
			}
			ASSERT_EQ(status, B_OK) << name << " step " << step;
			ASSERT_EQ(count, (int32)it->second.size());
			// Backwards, so that the index is used out of order.
			for (int32 j = count - 1; j >= 0; j--) {
				const char* value;
				ASSERT_EQ(checked.FindString(name.c_str(), j, &value), B_OK);
				ASSERT_EQ(it->second[(size_t)j], std::string(value) + '\0')
					<< name << " " << j << " step " << step;
			}
		}
	};

	for (int step = 0; step < 4000; step++) {
		const std::string& name = names[random() % names.size()];
		auto it = model.find(name);
		int operation = random() % 100;
		if (it == model.end() || operation < 60) {
			std::string value = makeValue();
			int repeat = 1 + (int)(random() % 12);
			for (int k = 0; k < repeat; k++) {
				ASSERT_EQ(message.AddString(name.c_str(), value.c_str()), B_OK);
				if (it == model.end()) {
					order.push_back(name);
					it = model.emplace(name, std::vector<std::string>()).first;
				}
				it->second.push_back(value);
			}
		} else if (operation < 80) {
			int32 index = (int32)(random() % it->second.size());
			std::string value = makeValue();
			ASSERT_EQ(message.ReplaceString(name.c_str(), index, value.c_str()), B_OK);
			it->second[(size_t)index] = value;
		} else if (operation < 92) {
			int32 index = (int32)(random() % it->second.size());
			ASSERT_EQ(message.RemoveData(name.c_str(), index), B_OK);
			it->second.erase(it->second.begin() + index);
			if (it->second.empty()) {
				model.erase(it);
				order.erase(std::find(order.begin(), order.end(), name));
			}
		} else if (operation < 96) {
			const std::string& newName = names[random() % names.size()];
			if (model.count(newName) != 0)
				continue;
			ASSERT_EQ(message.Rename(name.c_str(), newName.c_str()), B_OK);
			model[newName] = it->second;
			model.erase(name);
			*std::find(order.begin(), order.end(), name) = newName;
		} else if (operation < 99) {
			BMessage copy(message);
			check(copy, step);
			message = copy;
		} else {
			message.MakeEmpty();
			model.clear();
			order.clear();
		}
		if (step % 10 == 0)
			check(message, step);
		if (HasFatalFailure())
			return;
	}
	check(message, -1);
}

TEST(MessageScaleTest, NestedMessagesOfEveryFormatAreKeptAsFlattened)
{
	// Headers that this code would write otherwise: a target of -1 said to
	// be there, a reply part for no one, a specifier index equal to the
	// last, a preferred target with no target part.
	BMessage specifier(B_DIRECT_SPECIFIER);
	specifier.AddString("property", "Frame");
	std::vector<char> flatSpecifier = Flattened(specifier);
	std::string specifierItem(flatSpecifier.begin(), flatSpecifier.end());
	auto le = [](int32 value) {
		return std::vector<char>{(char)value, (char)(value >> 8), (char)(value >> 16),
			(char)(value >> 24)};
	};
	std::vector<char> noReply = le(-1);
	for (int32 word : {-1, -1})
		for (char c : le(word))
			noReply.push_back(c);
	for (char c : {0, 0, 0, 0})
		noReply.push_back(c);
	std::vector<char> preferredReply = noReply;
	preferredReply[12] = 7;

	std::vector<std::vector<char>> nested;
	for (bool bigEndian : {false, true}) {
		R5Writer plain('plai', bigEndian);
		plain.AddField("n", B_INT32_TYPE, true, {plain.Int32(5)}, false)
			.AddField("s", B_STRING_TYPE, false, {std::string("text", 5)}, false, 'x');
		nested.push_back(plain.Bytes());

		R5Writer target('targ', bigEndian);
		target.SetHeader(0x03, le(-1));
		nested.push_back(target.Bytes());

		R5Writer reply('repl', bigEndian);
		reply.SetHeader(0x05, noReply);
		nested.push_back(reply.Bytes());

		R5Writer preferred('pref', bigEndian);
		preferred.SetHeader(0x05, preferredReply);
		nested.push_back(preferred.Bytes());

		R5Writer lastIndex('last', bigEndian);
		lastIndex.SetHeader(0x29, le(0))
			.AddField("specifiers", B_MESSAGE_TYPE, false, {specifierItem});
		nested.push_back(lastIndex.Bytes());

		R5Writer noIndex('noix', bigEndian);
		noIndex.SetHeader(0x29, le(-1))
			.AddField("specifiers", B_MESSAGE_TYPE, false, {specifierItem, specifierItem});
		nested.push_back(noIndex.Bytes());

		HaikuMessageWriter haiku('haik');
		haiku.SetBigEndian(bigEndian)
			.SetHeader(HaikuMessageWriter::kFlagValid | HaikuMessageWriter::kFlagHasSpecifiers,
				-2, 0, 3, -2, 4)
			.AddString("long", {std::string(300, 'l').c_str()})
			.AddVariable("specifiers", B_MESSAGE_TYPE, {specifierItem, specifierItem});
		nested.push_back(haiku.Bytes());
	}

	R5Writer parent('prnt', true);
	std::vector<std::string> items;
	for (const std::vector<char>& bytes : nested)
		items.emplace_back(bytes.begin(), bytes.end());
	parent.AddField("nested", B_MESSAGE_TYPE, false, items, false);
	std::vector<char> bytes = parent.Bytes();
	BMessage message;
	ASSERT_EQ(message.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	ExpectNestedAsFlattened(message);
	BMessage haiku;
	ASSERT_EQ(message.FindMessage("nested", 6, &haiku), B_OK);
	EXPECT_EQ(haiku.FindString("long"), std::string(300, 'l'));
}

TEST(MessageScaleTest, DeepNestingOfEveryFormatReadsBack)
{
	const std::string payload(100000, 'p');
	for (int format = 0; format < 3; format++) {
		SCOPED_TRACE(format);
		std::vector<char> bytes;
		if (format < 2) {
			R5Writer leaf('leaf', format == 1);
			leaf.AddField("payload", B_STRING_TYPE, false, {payload + '\0'});
			bytes = leaf.Bytes();
			for (int32 level = 0; level < kMaxNestingDepth; level++) {
				R5Writer node('node', format == 1);
				node.AddField("level", B_INT32_TYPE, true, {node.Int32(level)})
					.AddField("child", B_MESSAGE_TYPE, false,
						{std::string(bytes.begin(), bytes.end())});
				bytes = node.Bytes();
			}
		} else {
			HaikuMessageWriter writer('leaf');
			writer.AddString("payload", {payload.c_str()});
			for (int32 level = 0; level < kMaxNestingDepth; level++) {
				HaikuMessageWriter node('node');
				node.AddInt32("level", {level}).AddMessage("child", writer);
				writer = node;
			}
			bytes = writer.Bytes();
		}
		BMessage message;
		ASSERT_EQ(message.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
		ExpectNestedAsFlattened(message);
		BMessage walk = message;
		for (int32 level = kMaxNestingDepth - 1; level >= 0; level--) {
			ASSERT_EQ(walk.FindInt32("level"), level);
			BMessage child;
			ASSERT_EQ(walk.FindMessage("child", &child), B_OK);
			walk = child;
		}
		EXPECT_EQ(walk.FindString("payload"), payload);
	}
}

// Each field's name and values lie in the data area; two fields that claim
// the same bytes would let a message grow many times larger once read.
TEST(MessageScaleTest, HaikuFieldsMayNotShareBytes)
{
	// "a" holds one raw value that looks like field "b": its name, a size
	// word and 58 bytes.
	std::string inner("b\0", 2);
	inner += std::string("\x3a\0\0\0", 4) + std::string(58, 'v');
	HaikuMessageWriter writer('ovlp');
	writer.AddVariable("a", B_RAW_TYPE, {inner}).AddVariable("b", B_RAW_TYPE, {"xyzw"});
	std::vector<char> bytes = writer.Bytes();
	ASSERT_EQ(UnflattenStatus(bytes), B_OK);

	// Field headers start at 68; the second's value size at +12, its name
	// offset at +16: point it into "a"'s value (after "a\0" and the size).
	const size_t second = 68 + 24;
	auto put = [&](size_t at, uint32 value) { memcpy(&bytes[at], &value, 4); };
	put(second + 12, 4 + 58);
	put(second + 16, 2 + 4);
	EXPECT_EQ(UnflattenStatus(bytes), B_BAD_DATA);
}
