// Resource definitions (see DefinitionParser.h).

#include "DefinitionParser.h"

#include "IconGrid.h"
#include "ResourceTable.h"

#include <AppFileInfo.h>
#include <Message.h>

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <sstream>

using BPrivate::ResourceTable;

struct DefinitionParser::Token {
	enum Kind {
		kWord,
		kString,
		kCode,
		kBar
	};
	Kind kind;
	std::string text;  // a string's text after its escapes; a code's four characters
};

namespace {

const struct {
	const char* name;
	uint32 value;
} kAppFlags[] = {
	{"B_SINGLE_LAUNCH", B_SINGLE_LAUNCH},
	{"B_MULTIPLE_LAUNCH", B_MULTIPLE_LAUNCH},
	{"B_EXCLUSIVE_LAUNCH", B_EXCLUSIVE_LAUNCH},
	{"B_BACKGROUND_APP", B_BACKGROUND_APP},
	{"B_ARGV_ONLY", B_ARGV_ONLY},
};

const char* const kVarieties[] = {"development", "alpha", "beta", "gamma", "golden_master",
	"final"};

// A whole word as a number from minimum to maximum: decimal with an optional
// '-', or hexadecimal after 0x.
bool ParseInteger(const std::string& word, int64 minimum, int64 maximum, int64* value)
{
	if (word.empty() || word.size() > 20)
		return false;
	const char* start = word.c_str();
	int base = 10;
	if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
		start += 2;
		base = 16;
	}
	if (*start == '\0' || *start == '+' || (base == 16 && *start == '-'))
		return false;
	errno = 0;
	char* end;
	long long parsed = strtoll(start, &end, base);
	if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
		return false;
	*value = parsed;
	return true;
}

type_code CodeOf(const std::string& text)
{
	type_code code = 0;
	for (char c : text)
		code = (code << 8) | (uint8)c;
	return code;
}

status_t ReadText(const std::string& path, std::string* text)
{
	std::ifstream file(path, std::ios::binary);
	if (!file)
		return B_ENTRY_NOT_FOUND;
	text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	return file.bad() ? B_IO_ERROR : B_OK;
}

template<typename T>
void Append(std::vector<uint8>* data, const T& value)
{
	const uint8* bytes = reinterpret_cast<const uint8*>(&value);
	data->insert(data->end(), bytes, bytes + sizeof(T));
}

}  // namespace

DefinitionParser::DefinitionParser() : fLine(0)
{
}

status_t DefinitionParser::ParseFile(const std::string& path, ResourceTable* table)
{
	fPath = path;
	size_t slash = path.rfind('/');
	fFolder = slash == std::string::npos ? "." : path.substr(0, slash);
	fLine = 0;
	fError.clear();
	fDependencies.assign(1, path);
	table->MakeEmpty();

	std::string text;
	if (ReadText(path, &text) != B_OK)
		return _Fail("cannot read the file");
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		fLine++;
		status_t status = _ParseLine(line, table);
		if (status != B_OK) {
			table->MakeEmpty();
			return status;
		}
	}
	return B_OK;
}

status_t DefinitionParser::_ParseLine(const std::string& line, ResourceTable* table)
{
	std::vector<Token> tokens;
	status_t status = _Tokenize(line, &tokens);
	if (status != B_OK || tokens.empty())
		return status;
	if (tokens[0].kind != Token::kWord || tokens[0].text != "resource")
		return _Fail("a line starts with 'resource'");
	if (tokens.size() < 5 || tokens[1].kind != Token::kCode || tokens[2].kind != Token::kWord
		|| tokens[3].kind != Token::kString)
		return _Fail("expected: resource 'TYPE' ID \"name\" KIND VALUE...");
	int64 id;
	if (!ParseInteger(tokens[2].text, INT32_MIN, INT32_MAX, &id))
		return _Fail("the id '" + tokens[2].text + "' is not an int32");
	if (strlen(tokens[3].text.c_str()) != tokens[3].text.size())
		return _Fail("a name cannot hold a NUL byte");

	std::vector<uint8> data;
	status = _Value(tokens, 4, &data);
	if (status != B_OK)
		return status;
	status = table->Add(CodeOf(tokens[1].text), (int32)id, tokens[3].text.c_str(), data.data(),
		data.size());
	if (status == B_NAME_IN_USE)
		return _Fail("a resource of type '" + tokens[1].text
			+ "' with this id or name "
			  "came before");
	if (status != B_OK)
		return _Fail(std::string("cannot add the resource: ") + strerror(status));
	return B_OK;
}

status_t DefinitionParser::_Value(const std::vector<Token>& tokens, size_t first,
	std::vector<uint8>* data)
{
	const std::string& kind = tokens[first].text;
	size_t count = tokens.size() - first - 1;
	auto word = [&](size_t i) -> const std::string* {
		const Token& token = tokens[first + 1 + i];
		return token.kind == Token::kWord ? &token.text : NULL;
	};
	if (tokens[first].kind != Token::kWord)
		return _Fail("expected the kind of value");

	if (kind == "string") {
		if (count != 1 || tokens[first + 1].kind != Token::kString)
			return _Fail("expected: string \"text\"");
		const std::string& text = tokens[first + 1].text;
		data->assign(text.begin(), text.end());
		data->push_back('\0');
		return B_OK;
	}
	if (kind == "int32" || kind == "uint32") {
		int64 value;
		bool isSigned = kind == "int32";
		if (count != 1 || word(0) == NULL
			|| !ParseInteger(*word(0), isSigned ? INT32_MIN : 0,
				isSigned ? INT32_MAX : UINT32_MAX, &value))
			return _Fail("expected: " + kind + " NUMBER, in its range");
		Append(data, (uint32)value);
		return B_OK;
	}
	if (kind == "app_flags") {
		uint32 flags = 0;
		int32 modes = 0;
		for (size_t i = 0; i < count; i++) {
			bool wantFlag = i % 2 == 0;
			const Token& token = tokens[first + 1 + i];
			if (!wantFlag) {
				if (token.kind != Token::kBar)
					return _Fail("app flags are joined with '|'");
				continue;
			}
			if (token.kind != Token::kWord)
				return _Fail("expected an app flag");
			bool known = false;
			for (const auto& flag : kAppFlags) {
				if (token.text == flag.name) {
					flags |= flag.value;
					modes += (flag.value & ~(uint32)B_LAUNCH_MASK) == 0 ? 1 : 0;
					known = true;
				}
			}
			int64 number;
			if (!known && ParseInteger(token.text, 0, UINT32_MAX, &number)) {
				flags |= (uint32)number;
				known = true;
			}
			if (!known)
				return _Fail("unknown app flag '" + token.text + "'");
		}
		if (count == 0 || count % 2 == 0)
			return _Fail("expected: app_flags FLAG [| FLAG ...]");
		if (modes > 1 || (flags & B_LAUNCH_MASK) == B_LAUNCH_MASK)
			return _Fail("more than one launch mode");
		Append(data, flags);
		return B_OK;
	}
	if (kind == "version") {
		if (count != 7 || tokens[first + 6].kind != Token::kString
			|| tokens[first + 7].kind != Token::kString)
			return _Fail("expected: version MAJOR MIDDLE MINOR VARIETY INTERNAL "
						 "\"short\" \"long\"");
		version_info info;
		memset(&info, 0, sizeof(info));
		uint32* numbers[] = {&info.major, &info.middle, &info.minor, &info.variety,
			&info.internal};
		for (size_t i = 0; i < 5; i++) {
			int64 value = -1;
			if (word(i) != NULL && i == 3) {
				for (size_t v = 0; v < sizeof(kVarieties) / sizeof(kVarieties[0]); v++) {
					if (*word(i) == kVarieties[v])
						value = (int64)v;
				}
			}
			int64 limit = i == 3 ? (int64)B_FINAL_VERSION : (int64)UINT32_MAX;
			if (value < 0 && (word(i) == NULL || !ParseInteger(*word(i), 0, limit, &value)))
				return _Fail(i == 3 ? "the variety is 0 to 5 or development, alpha, beta, "
									  "gamma, golden_master, final"
									: "version numbers are uint32");
			*numbers[i] = (uint32)value;
		}
		const std::string& shortInfo = tokens[first + 6].text;
		const std::string& longInfo = tokens[first + 7].text;
		if (shortInfo.size() >= sizeof(info.short_info))
			return _Fail("the short text is longer than 63 bytes");
		if (longInfo.size() >= sizeof(info.long_info))
			return _Fail("the long text is longer than 255 bytes");
		memcpy(info.short_info, shortInfo.data(), shortInfo.size());
		memcpy(info.long_info, longInfo.data(), longInfo.size());
		Append(data, info);
		return B_OK;
	}
	if (kind == "message") {
		if (count > 1 || (count == 1 && tokens[first + 1].kind != Token::kCode))
			return _Fail("expected: message ['WHAT']");
		BMessage message(count == 1 ? CodeOf(tokens[first + 1].text) : 0);
		ssize_t size = message.FlattenedSize();
		data->resize(size > 0 ? (size_t)size : 0);
		if (size <= 0 || message.Flatten(reinterpret_cast<char*>(data->data()), size) != B_OK)
			return _Fail("cannot flatten the message");
		return B_OK;
	}
	if (kind == "icon") {
		int64 size;
		if (count != 2 || word(0) == NULL || tokens[first + 2].kind != Token::kString
			|| !ParseInteger(*word(0), 16, 32, &size) || (size != 16 && size != 32))
			return _Fail("expected: icon 16|32 \"file\"");
		std::string path = tokens[first + 2].text;
		if (path.empty() || path[0] != '/')
			path = fFolder + "/" + path;
		fDependencies.push_back(path);
		std::string text;
		if (ReadText(path, &text) != B_OK)
			return _Fail("cannot read the icon '" + path + "'");
		IconGrid grid;
		if (grid.Parse(text, (int32)size, path) != B_OK)
			return _Fail("in the icon: " + grid.Error());
		*data = grid.Pixels();
		return B_OK;
	}
	return _Fail("unknown kind of value '" + kind + "'");
}

status_t DefinitionParser::_Tokenize(const std::string& line, std::vector<Token>* tokens)
{
	size_t i = 0;
	while (i < line.size()) {
		char c = line[i];
		if (c == ' ' || c == '\t' || c == '\r') {
			i++;
		} else if (c == '#') {
			break;
		} else if (c == '|') {
			tokens->push_back({Token::kBar, "|"});
			i++;
		} else if (c == '\'') {
			size_t close = line.find('\'', i + 1);
			if (close == std::string::npos || close - i - 1 != 4)
				return _Fail("a type code is four characters in single quotes");
			tokens->push_back({Token::kCode, line.substr(i + 1, 4)});
			i = close + 1;
		} else if (c == '"') {
			std::string text;
			i++;
			for (;;) {
				if (i >= line.size())
					return _Fail("a string is not closed");
				char next = line[i++];
				if (next == '"')
					break;
				if (next != '\\') {
					text += next;
					continue;
				}
				if (i >= line.size())
					return _Fail("a string is not closed");
				char escape = line[i++];
				if (escape == '\\' || escape == '"') {
					text += escape;
				} else if (escape == 'n') {
					text += '\n';
				} else if (escape == 't') {
					text += '\t';
				} else if (escape == 'x' && i + 2 <= line.size()
					&& isxdigit((unsigned char)line[i])
					&& isxdigit((unsigned char)line[i + 1])) {
					text += (char)strtol(line.substr(i, 2).c_str(), NULL, 16);
					i += 2;
				} else {
					return _Fail(std::string("unknown escape '\\") + escape + "'");
				}
			}
			tokens->push_back({Token::kString, text});
		} else {
			size_t end = line.find_first_of(" \t\r#|'\"", i);
			if (end == std::string::npos)
				end = line.size();
			tokens->push_back({Token::kWord, line.substr(i, end - i)});
			i = end;
		}
	}
	return B_OK;
}

status_t DefinitionParser::_Fail(const std::string& why)
{
	fError = fPath + ":" + std::to_string(fLine) + ": " + why;
	return B_BAD_DATA;
}
