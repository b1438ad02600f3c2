// One-line text of a message, for logs that tests read: its code and its
// fields in the order they were added, each as name:TYPE=value (several
// values in brackets), nested messages in braces.
//
//   'vivi' id:LONG=3 index:LONG=1 set_text:BOOL=true text:CSTR="x"
//   'PGET' specifiers:MSGG=[{1 property:CSTR="ID"}, {2 property:CSTR="Replicant" index:LONG=0}]
//
// Codes of four printable characters read as 'abcd', others in decimal.
// Strings are quoted, with \" \\ and \xNN escapes for quotes, backslashes and
// bytes outside printable ASCII.
#ifndef _MESSAGE_TEXT_H
#define _MESSAGE_TEXT_H

#include <Message.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace testing_support {

// The four characters of a code when they are all printable, else empty.
inline std::string FourCharacters(uint32 code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = (char)((code >> shift) & 0xff);
		if (c < 0x20 || c >= 0x7f)
			return "";
		text += c;
	}
	return text;
}

inline std::string CodeText(uint32 code)
{
	std::string characters = FourCharacters(code);
	return characters.empty() ? std::to_string(code) : "'" + characters + "'";
}

inline std::string TypeText(type_code type)
{
	std::string characters = FourCharacters(type);
	return characters.empty() ? std::to_string(type) : characters;
}

inline std::string QuotedText(const char* data, size_t size)
{
	std::string text = "\"";
	for (size_t i = 0; i < size; i++) {
		unsigned char c = (unsigned char)data[i];
		if (c == '"' || c == '\\') {
			text += '\\';
			text += (char)c;
		} else if (c >= 0x20 && c < 0x7f)
			text += (char)c;
		else {
			char escape[8];
			snprintf(escape, sizeof(escape), "\\x%02x", c);
			text += escape;
		}
	}
	return text + "\"";
}

inline std::string MessageText(const BMessage& message);

inline std::string ValueText(type_code type, const void* data, ssize_t size)
{
	char text[64];
	switch (type) {
		case B_INT32_TYPE:
			if (size == 4) {
				int32 value;
				memcpy(&value, data, 4);
				snprintf(text, sizeof(text), "%ld", (long)value);
				return text;
			}
			break;
		case B_BOOL_TYPE:
			if (size == 1)
				return *static_cast<const uint8*>(data) != 0 ? "true" : "false";
			break;
		case B_STRING_TYPE:
		{
			// The stored size counts the terminating NUL.
			const char* string = static_cast<const char*>(data);
			size_t length = size > 0 && string[size - 1] == '\0' ? (size_t)size - 1
																 : (size_t)size;
			return QuotedText(string, length);
		}
		case B_MESSAGE_TYPE:
		{
			BMessage nested;
			if (nested.Unflatten(static_cast<const char*>(data), size) == B_OK)
				return "{" + MessageText(nested) + "}";
			return "{undecodable}";
		}
		default:
			break;
	}
	snprintf(text, sizeof(text), "<%ld bytes>", (long)size);
	return text;
}

inline std::string MessageText(const BMessage& message)
{
	std::string text = CodeText(message.what);
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		text += " ";
		text += name;
		text += ":" + TypeText(type) + "=";
		if (count > 1)
			text += "[";
		for (int32 item = 0; item < count; item++) {
			const void* data;
			ssize_t size;
			if (item > 0)
				text += ", ";
			if (message.FindData(name, type, item, &data, &size) == B_OK)
				text += ValueText(type, data, size);
		}
		if (count > 1)
			text += "]";
	}
	return text;
}

}  // namespace testing_support

#endif  // _MESSAGE_TEXT_H
