// scripting_client: printing the reply.

#include "ReplyPrinter.h"

#include <AppKit.h>
#include <SupportKit.h>

#include <stdio.h>
#include <string.h>

namespace {

// Prints a code as four characters, highest byte first, if all are printable ASCII, else as
// hexadecimal: 0x61626364 gives 'abcd', 1 gives 0x00000001.
void PrintCode(uint32 code)
{
	char characters[5] = {(char)(code >> 24), (char)(code >> 16), (char)(code >> 8), (char)code,
		'\0'};
	for (int i = 0; i < 4; i++) {
		// A byte of 0x80 or more is caught either way: as a negative number where char is signed,
		// by the second test where it is not.
		if (characters[i] < 0x20 || characters[i] >= 0x7f) {
			printf("0x%08x", (unsigned)code);
			return;
		}
	}
	printf("'%s'", characters);
}

// Declared ahead because a nested message makes PrintValue() and PrintMessage() call each other.
void PrintMessage(const BMessage& message, int depth);

void PrintValue(const BMessage& message, const char* name, type_code type, int32 index,
	int depth)
{
	const void* data;
	ssize_t size;
	if (message.FindData(name, type, index, &data, &size) != B_OK) {
		printf("(unreadable)\n");
		return;
	}
	switch (type) {
		case B_STRING_TYPE:
			printf("\"%s\"\n", static_cast<const char*>(data));
			break;
		case B_INT32_TYPE:
		{
			int32 value;
			// Copied out, since the data in the message need not be aligned for an int32.
			memcpy(&value, data, 4);
			// A field named "error" holds a status, so its text is shown as well.
			if (strcmp(name, "error") == 0)
				printf("%d (%s)\n", (int)value, strerror(value));
			else
				printf("%d\n", (int)value);
			break;
		}
		case B_BOOL_TYPE:
			printf("%s\n", *static_cast<const bool*>(data) ? "true" : "false");
			break;
		case B_FLOAT_TYPE:
		{
			float value;
			memcpy(&value, data, 4);
			printf("%g\n", value);
			break;
		}
		case B_RECT_TYPE:
		{
			BRect rect;
			message.FindRect(name, index, &rect);
			printf("BRect(%g, %g, %g, %g)\n", rect.left, rect.top, rect.right, rect.bottom);
			break;
		}
		case B_POINT_TYPE:
		{
			BPoint point;
			message.FindPoint(name, index, &point);
			printf("BPoint(%g, %g)\n", point.x, point.y);
			break;
		}
		case B_MESSENGER_TYPE:
		{
			BMessenger messenger;
			message.FindMessenger(name, index, &messenger);
			printf("BMessenger(team %d, %s)\n", (int)messenger.Team(),
				messenger.IsValid() ? "valid" : "invalid");
			break;
		}
		case B_MESSAGE_TYPE:
		{
			BMessage nested;
			message.FindMessage(name, index, &nested);
			printf("BMessage(");
			PrintCode(nested.what);
			printf(")\n");
			// One level deeper, so the nested fields are indented two more spaces.
			PrintMessage(nested, depth + 1);
			break;
		}
		case B_PROPERTY_INFO_TYPE:
		{
			BPropertyInfo info;
			status_t status = info.Unflatten(type, data, size);
			if (status != B_OK) {
				printf("(damaged: %s)\n", strerror(status));
				break;
			}
			printf("%d properties\n", (int)info.CountProperties());
			// Puts the count out before PrintToStream() writes the table, whichever way that
			// writes.
			fflush(stdout);
			info.PrintToStream();
			break;
		}
		default:
			// Other types show their size alone.
			printf("%zd bytes\n", (size_t)size);
			break;
	}
}

void PrintMessage(const BMessage& message, int depth)
{
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 j = 0; j < count; j++) {
			// The empty string padded to a width gives the indent: 2 spaces at depth 1, 4 at depth
			// 2.
			printf("%*s%s", 2 * depth, "", name);
			// The index appears just for names with several items.
			if (count > 1)
				printf("[%d]", (int)j);
			printf(" (");
			PrintCode(type);
			printf("): ");
			PrintValue(message, name, type, j, depth);
		}
	}
}

}  // namespace

void PrintReply(const BMessage& reply)
{
	printf("reply ");
	PrintCode(reply.what);
	printf("\n");
	PrintMessage(reply, 1);
	// Flushed so that a reader on a pipe gets the whole reply at once.
	fflush(stdout);
}
