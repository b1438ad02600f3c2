// BMessage::PrintToStream: the R5 form, one line per value.
//
//	BMessage: what = JAHA (0x4a414841, or 1245792321)
//	    entry         types, type='CSTR', c=2, size= 6, data[0]: "image"
//	    entry         types, type='CSTR', c=2, size= 5, data[1]: "text"
//	    entry         child, type='MSGG', c=1, size=40, data[0]:
//	        BMessage: what =  (0x0, or 0)
//	        ...
//
// The what line shows the four characters of the code when all are
// printable (nothing otherwise), then the code in hex and in decimal. A
// message nested n levels deep starts 8 * n columns in, and its value lines
// 4 columns further. Each value line gives the field name right-aligned in 14 columns (longer names as they
// are), the type code as characters, the field's number of values, the
// value's size in bytes (at least two columns) and the value:
// - integers: 0x<hex> (<decimal>, '<characters>'), the characters being the
//   value's bytes, most significant first, when all are printable;
// - bool: TRUE or FALSE; float and double: %g;
// - strings: in double quotes, control bytes as \xNN;
// - BPoint, BRect: as their own PrintToStream prints them;
// - rgb_color: rgb_color(r, g, b, a); messengers: BMessenger(team: t,
//   port: p, token: k) with ", preferred" when it targets the preferred
//   handler; pointers: %p;
// - nested messages: on the following lines, printed the same way one level
//   further in;
// - anything else: its first 16 bytes in hex, then "..." if there are more.

#include <Message.h>

#include "MessageFormat.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

using namespace BPrivate;

namespace {

bool is_printable(uint8 c)
{
	return c >= 0x20 && c < 0x7f;
}

// The bytes of a value as characters, most significant first, or "" when
// any of them is not printable.
void print_characters(uint64 value, size_t size)
{
	char characters[9];
	for (size_t i = 0; i < size; i++) {
		uint8 c = (uint8)(value >> (8 * (size - 1 - i)));
		if (!is_printable(c))
			return;
		characters[i] = (char)c;
	}
	characters[size] = '\0';
	printf("%s", characters);
}

void print_integer(uint64 bits, int64 decimal, size_t size, bool isSigned)
{
	printf("0x%" PRIx64 " (", bits);
	if (isSigned)
		printf("%" PRId64, decimal);
	else
		printf("%" PRIu64, bits);
	printf(", '");
	print_characters(bits, size);
	printf("')");
}

void print_string(const char* string, size_t size)
{
	putchar('"');
	for (size_t i = 0; i < size && string[i] != '\0'; i++) {
		uint8 c = (uint8)string[i];
		if (c < 0x20 || c == 0x7f)
			printf("\\x%02x", c);
		else
			putchar(c);
	}
	putchar('"');
}

void print_bytes(const uint8* data, size_t size)
{
	size_t shown = size < 16 ? size : 16;
	for (size_t i = 0; i < shown; i++)
		printf(i == 0 ? "%02x" : " %02x", data[i]);
	if (shown < size)
		printf(" ...");
}

template<typename T>
T value_of(const void* data)
{
	T value;
	memcpy(&value, data, sizeof(value));
	return value;
}

bool print_value(type_code type, const void* data, size_t size)
{
	const uint8* bytes = (const uint8*)data;
	size_t typeSize = message_type_size(type);
	if (typeSize != 0 && size != typeSize) {
		print_bytes(bytes, size);
		return true;
	}
	switch (type) {
		case B_INT8_TYPE:
		case B_CHAR_TYPE:
			print_integer(bytes[0], value_of<int8>(data), 1, true);
			return true;
		case B_UINT8_TYPE:
			print_integer(bytes[0], 0, 1, false);
			return true;
		case B_INT16_TYPE:
			print_integer(value_of<uint16>(data), value_of<int16>(data), 2, true);
			return true;
		case B_UINT16_TYPE:
			print_integer(value_of<uint16>(data), 0, 2, false);
			return true;
		case B_INT32_TYPE:
			print_integer(value_of<uint32>(data), value_of<int32>(data), 4, true);
			return true;
		case B_UINT32_TYPE:
			print_integer(value_of<uint32>(data), 0, 4, false);
			return true;
		case B_INT64_TYPE:
			print_integer(value_of<uint64>(data), value_of<int64>(data), 8, true);
			return true;
		case B_UINT64_TYPE:
			print_integer(value_of<uint64>(data), 0, 8, false);
			return true;
		case B_BOOL_TYPE:
			printf("%s", bytes[0] != 0 ? "TRUE" : "FALSE");
			return true;
		case B_FLOAT_TYPE:
			printf("%g", value_of<float>(data));
			return true;
		case B_DOUBLE_TYPE:
			printf("%g", value_of<double>(data));
			return true;
		case B_STRING_TYPE:
		case B_MIME_TYPE:
		case B_ASCII_TYPE:
			print_string((const char*)data, size);
			return true;
		case B_POINT_TYPE:
		{
			float point[2];
			memcpy(point, data, sizeof(point));
			printf("BPoint(x:%.0f, y:%.0f)", point[0], point[1]);
			return true;
		}
		case B_RECT_TYPE:
		{
			float rect[4];
			memcpy(rect, data, sizeof(rect));
			printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)", rect[0], rect[1], rect[2], rect[3]);
			return true;
		}
		case B_RGB_COLOR_TYPE:
			printf("rgb_color(%u, %u, %u, %u)", bytes[0], bytes[1], bytes[2], bytes[3]);
			return true;
		case B_MESSENGER_TYPE:
		{
			int32 words[3];
			memcpy(words, data, sizeof(words));
			printf("BMessenger(team: %" PRId32 ", port: %" PRId32 ", token: %" PRId32 "%s)",
				words[2], words[0], words[1],
				bytes[kFlatMessengerPreferredOffset] != 0 ? ", preferred" : "");
			return true;
		}
		case B_POINTER_TYPE:
			if (size == sizeof(uint64)) {
				printf("%p", (void*)(uintptr_t)value_of<uint64>(data));
				return true;
			}
			print_bytes(bytes, size);
			return true;
		case B_MESSAGE_TYPE:
			return false;
		default:
			print_bytes(bytes, size);
			return true;
	}
}

void print_message(const BMessage& message, int32 indent)
{
	printf("%*sBMessage: what = ", (int)indent, "");
	print_characters(message.what, 4);
	printf(" (0x%" PRIx32 ", or %" PRIu32 ")\n", message.what, message.what);

	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 j = 0; j < count; j++) {
			const void* data;
			ssize_t size;
			if (message.FindData(name, type, j, &data, &size) != B_OK)
				break;
			printf("%*sentry %14s, type='", (int)indent + 4, "", name);
			print_characters(type, 4);
			printf("', c=%" PRId32 ", size=%2zd, data[%" PRId32 "]:", count, size, j);
			if (type != B_MESSAGE_TYPE)
				putchar(' ');
			if (print_value(type, data, (size_t)size)) {
				putchar('\n');
				continue;
			}
			putchar('\n');
			BMessage nested;
			if (message.FindMessage(name, j, &nested) == B_OK)
				print_message(nested, indent + 8);
		}
	}
}

}  // namespace

void BMessage::PrintToStream() const
{
	print_message(*this, 0);
	fflush(stdout);
}
