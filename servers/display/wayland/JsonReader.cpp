#include "JsonReader.h"

#include <stdlib.h>
#include <string.h>

class JsonParser {
public:
	explicit JsonParser(const std::string& text) : fText(text), fAt(0) {}

	bool Value(JsonValue* value, int32 depth);
	bool AtEnd()
	{
		_Spaces();
		return fAt == fText.size();
	}

private:
	void _Spaces()
	{
		while (fAt < fText.size() && strchr(" \t\r\n", fText[fAt]) != NULL)
			fAt++;
	}
	bool _Literal(const char* word)
	{
		size_t length = strlen(word);
		if (fText.compare(fAt, length, word) != 0)
			return false;
		fAt += length;
		return true;
	}
	bool _String(std::string* out);
	bool _Number(double* out);
	static void _AppendUtf8(uint32 code, std::string* out);

	const std::string& fText;
	size_t fAt;
};

void JsonParser::_AppendUtf8(uint32 code, std::string* out)
{
	if (code < 0x80)
		out->push_back((char)code);
	else if (code < 0x800) {
		out->push_back((char)(0xc0 | (code >> 6)));
		out->push_back((char)(0x80 | (code & 0x3f)));
	} else if (code < 0x10000) {
		out->push_back((char)(0xe0 | (code >> 12)));
		out->push_back((char)(0x80 | ((code >> 6) & 0x3f)));
		out->push_back((char)(0x80 | (code & 0x3f)));
	} else {
		out->push_back((char)(0xf0 | (code >> 18)));
		out->push_back((char)(0x80 | ((code >> 12) & 0x3f)));
		out->push_back((char)(0x80 | ((code >> 6) & 0x3f)));
		out->push_back((char)(0x80 | (code & 0x3f)));
	}
}

bool JsonParser::_String(std::string* out)
{
	if (fAt >= fText.size() || fText[fAt] != '"')
		return false;
	fAt++;
	while (fAt < fText.size()) {
		unsigned char c = (unsigned char)fText[fAt++];
		if (c == '"')
			return true;
		if (c < 0x20)
			return false;
		if (c != '\\') {
			out->push_back((char)c);
			continue;
		}
		if (fAt >= fText.size())
			return false;
		char escaped = fText[fAt++];
		switch (escaped) {
			case '"':
			case '\\':
			case '/':
				out->push_back(escaped);
				break;
			case 'b':
				out->push_back('\b');
				break;
			case 'f':
				out->push_back('\f');
				break;
			case 'n':
				out->push_back('\n');
				break;
			case 'r':
				out->push_back('\r');
				break;
			case 't':
				out->push_back('\t');
				break;
			case 'u':
			{
				auto hex = [&](uint32* code) {
					if (fAt + 4 > fText.size())
						return false;
					char digits[5] = {};
					memcpy(digits, fText.data() + fAt, 4);
					char* end;
					*code = (uint32)strtoul(digits, &end, 16);
					if (end != digits + 4)
						return false;
					fAt += 4;
					return true;
				};
				uint32 code;
				if (!hex(&code))
					return false;
				if (code >= 0xd800 && code < 0xdc00 && fText.compare(fAt, 2, "\\u") == 0) {
					fAt += 2;
					uint32 low;
					if (!hex(&low) || low < 0xdc00 || low >= 0xe000)
						return false;
					code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
				} else if (code >= 0xd800 && code < 0xe000)
					code = 0xfffd;
				_AppendUtf8(code, out);
				break;
			}
			default:
				return false;
		}
	}
	return false;
}

bool JsonParser::_Number(double* out)
{
	size_t start = fAt;
	if (fAt < fText.size() && fText[fAt] == '-')
		fAt++;
	size_t digits = fAt;
	while (fAt < fText.size() && strchr("0123456789.eE+-", fText[fAt]) != NULL)
		fAt++;
	if (fAt == digits)
		return false;
	std::string number = fText.substr(start, fAt - start);
	char* end;
	*out = strtod(number.c_str(), &end);
	return *end == '\0';
}

bool JsonParser::Value(JsonValue* value, int32 depth)
{
	if (depth > JsonValue::kMaxDepth)
		return false;
	_Spaces();
	if (fAt >= fText.size())
		return false;
	char c = fText[fAt];
	if (c == '{') {
		fAt++;
		value->fType = JsonValue::OBJECT;
		_Spaces();
		if (fAt < fText.size() && fText[fAt] == '}') {
			fAt++;
			return true;
		}
		while (true) {
			_Spaces();
			std::string name;
			if (!_String(&name))
				return false;
			_Spaces();
			if (fAt >= fText.size() || fText[fAt++] != ':')
				return false;
			JsonValue member;
			if (!Value(&member, depth + 1))
				return false;
			value->fMembers[name] = std::move(member);
			_Spaces();
			if (fAt >= fText.size())
				return false;
			if (fText[fAt] == ',') {
				fAt++;
				continue;
			}
			if (fText[fAt++] != '}')
				return false;
			return true;
		}
	}
	if (c == '[') {
		fAt++;
		value->fType = JsonValue::ARRAY;
		_Spaces();
		if (fAt < fText.size() && fText[fAt] == ']') {
			fAt++;
			return true;
		}
		while (true) {
			JsonValue item;
			if (!Value(&item, depth + 1))
				return false;
			value->fItems.push_back(std::move(item));
			_Spaces();
			if (fAt >= fText.size())
				return false;
			if (fText[fAt] == ',') {
				fAt++;
				continue;
			}
			if (fText[fAt++] != ']')
				return false;
			return true;
		}
	}
	if (c == '"') {
		value->fType = JsonValue::STRING;
		return _String(&value->fString);
	}
	if (_Literal("true")) {
		value->fType = JsonValue::BOOLEAN;
		value->fBoolean = true;
		return true;
	}
	if (_Literal("false")) {
		value->fType = JsonValue::BOOLEAN;
		return true;
	}
	if (_Literal("null")) {
		value->fType = JsonValue::NONE;
		return true;
	}
	value->fType = JsonValue::NUMBER;
	return _Number(&value->fNumber);
}

status_t JsonValue::Parse(const std::string& text, JsonValue* value)
{
	*value = JsonValue();
	JsonParser parser(text);
	if (!parser.Value(value, 0) || !parser.AtEnd()) {
		*value = JsonValue();
		return B_BAD_DATA;
	}
	return B_OK;
}

const JsonValue* JsonValue::Member(const char* name) const
{
	if (fType != OBJECT)
		return NULL;
	auto found = fMembers.find(name);
	return found != fMembers.end() ? &found->second : NULL;
}
