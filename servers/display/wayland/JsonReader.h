// A small reader of JSON text (RFC 8259) into a tree of values, for what a
// compositor tells over its IPC (sway's workspaces). Strings keep their
// bytes (escapes decoded, \u to UTF-8); numbers are doubles. Nesting is
// bounded, so that no input can exhaust the stack.
//
// Threading: a value is used by one thread at a time.
#ifndef JSON_READER_H
#define JSON_READER_H

#include <SupportDefs.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class JsonValue {
public:
	enum Type {
		NONE,
		BOOLEAN,
		NUMBER,
		STRING,
		ARRAY,
		OBJECT
	};

	// The value of text; B_BAD_DATA for anything that is not one JSON value
	// (trailing spaces aside), or nested deeper than kMaxDepth.
	static status_t Parse(const std::string& text, JsonValue* value);

	Type GetType() const { return fType; }
	bool Boolean() const { return fBoolean; }
	double Number() const { return fNumber; }
	const std::string& String() const { return fString; }
	const std::vector<JsonValue>& Items() const { return fItems; }
	// A member of an object; NULL when there is none (or this is no object).
	const JsonValue* Member(const char* name) const;

	static constexpr int32 kMaxDepth = 64;

private:
	friend class JsonParser;

	Type fType = NONE;
	bool fBoolean = false;
	double fNumber = 0;
	std::string fString;
	std::vector<JsonValue> fItems;
	std::map<std::string, JsonValue> fMembers;
};

#endif  // JSON_READER_H
