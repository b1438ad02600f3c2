// The JSON reader the compositor's IPC is read with: what sway sends, and
// input that is not JSON or nests too deep refused.
#include "JsonReader.h"

#include <gtest/gtest.h>

// Parses one nested message and walks the resulting tree, then feeds the parser texts it must
// refuse. Members are reached by pointer, and lookups that find nothing give a null pointer, so
// callers can test before going deeper. A refused text gives B_BAD_DATA and leaves a value of type
// NONE.
TEST(JsonReaderTest, ReadsWhatTheCompositorSends)
{
	JsonValue value;
	ASSERT_EQ(B_OK,
		JsonValue::Parse("{\"change\": \"focus\", \"current\": {\"num\": 3, "
						 "\"name\": \"3:w\\u00e9b \\ud83d\\ude00\", \"focused\": true, "
						 "\"rect\": [1, -2.5e1]},"
						 " \"old\": null}",
			&value));
	ASSERT_EQ(JsonValue::OBJECT, value.GetType());
	EXPECT_EQ("focus", value.Member("change")->String());
	const JsonValue* current = value.Member("current");
	ASSERT_NE(nullptr, current);
	EXPECT_EQ(3, current->Member("num")->Number());
	// The escapes arrive as UTF-8: the surrogate pair d83d de00 joins into U+1F600, four bytes.
	EXPECT_EQ("3:w\xc3\xa9"
			  "b \xf0\x9f\x98\x80",
		current->Member("name")->String());
	EXPECT_TRUE(current->Member("focused")->Boolean());
	ASSERT_EQ(2u, current->Member("rect")->Items().size());
	EXPECT_EQ(-25, current->Member("rect")->Items()[1].Number());
	// A member that is null exists with type NONE; only an absent one gives a null pointer.
	EXPECT_EQ(JsonValue::NONE, value.Member("old")->GetType());
	EXPECT_EQ(nullptr, value.Member("missing"));
	EXPECT_EQ(nullptr, current->Member("num")->Member("x"));
}

TEST(JsonReaderTest, RefusesWhatIsNotOneValue)
{
	// Balanced brackets, so only the depth can be the reason for refusal.
	std::string deep(JsonValue::kMaxDepth + 2, '[');
	deep += std::string(JsonValue::kMaxDepth + 2, ']');
	const char* const bad[] = {"", "{", "[1,]", "{\"a\" 1}", "\"open", "tru", "1 2",
		"{\"a\": 1} x", "\"\\q\"", "\"\\u12\"", "\"a\x01\"", "-", "[1 2]"};
	for (const char* text : bad) {
		JsonValue value;
		EXPECT_EQ(B_BAD_DATA, JsonValue::Parse(text, &value)) << text;
		EXPECT_EQ(JsonValue::NONE, value.GetType()) << text;
	}
	JsonValue value;
	EXPECT_EQ(B_BAD_DATA, JsonValue::Parse(deep, &value));
	std::string allowed(JsonValue::kMaxDepth, '[');
	allowed += std::string(JsonValue::kMaxDepth, ']');
	EXPECT_EQ(B_OK, JsonValue::Parse(allowed, &value));
}
