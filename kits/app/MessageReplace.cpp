// BMessage's typed Replace* and Has* accessors. Values are encoded as
// MessageValues.cpp describes.

#include <Message.h>
#include <Messenger.h>

#include "MessageField.h"
#include "MessageFormat.h"
#include "MessengerPrivate.h"

#include <string.h>

using namespace BPrivate;

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
	return ReplaceRect(name, 0, rect);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
	float values[4] = {rect.left, rect.top, rect.right, rect.bottom};
	return _ReplaceItem(name, B_RECT_TYPE, index, values, sizeof(values), NULL);
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
	return ReplacePoint(name, 0, point);
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
	float values[2] = {point.x, point.y};
	return _ReplaceItem(name, B_POINT_TYPE, index, values, sizeof(values), NULL);
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	return _ReplaceItem(name, B_STRING_TYPE, index, string, (ssize_t)strlen(string) + 1, NULL);
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
	return _ReplaceItem(name, B_STRING_TYPE, 0, string.String(), string.Length() + 1, NULL);
}

status_t BMessage::ReplaceInt8(const char* name, int8 value)
{
	return _ReplaceItem(name, B_INT8_TYPE, 0, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceInt8(const char* name, int32 index, int8 value)
{
	return _ReplaceItem(name, B_INT8_TYPE, index, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceInt16(const char* name, int16 value)
{
	return _ReplaceItem(name, B_INT16_TYPE, 0, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceInt16(const char* name, int32 index, int16 value)
{
	return _ReplaceItem(name, B_INT16_TYPE, index, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
	return _ReplaceItem(name, B_INT32_TYPE, 0, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
	return _ReplaceItem(name, B_INT32_TYPE, index, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
	return _ReplaceItem(name, B_INT64_TYPE, 0, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
	return _ReplaceItem(name, B_INT64_TYPE, index, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
	return _ReplaceItem(name, B_FLOAT_TYPE, 0, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
	return _ReplaceItem(name, B_FLOAT_TYPE, index, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
	return _ReplaceItem(name, B_DOUBLE_TYPE, 0, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
	return _ReplaceItem(name, B_DOUBLE_TYPE, index, &value, sizeof(value), NULL);
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	uint8 byte = value ? 1 : 0;
	return _ReplaceItem(name, B_BOOL_TYPE, index, &byte, sizeof(byte), NULL);
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
	uint64 address = (uint64)(uintptr_t)pointer;
	return _ReplaceItem(name, B_POINTER_TYPE, index, &address, sizeof(address), NULL);
}

status_t BMessage::ReplaceMessenger(const char* name, BMessenger messenger)
{
	return ReplaceMessenger(name, 0, messenger);
}

status_t BMessage::ReplaceMessenger(const char* name, int32 index, BMessenger messenger)
{
	BMessenger::Private access(messenger);
	int32 words[5] = {access.Port(), access.Token(), access.Team(), 0, 0};
	uint8 flat[kFlatMessengerSize] = {};
	memcpy(flat, words, sizeof(words));
	flat[kFlatMessengerPreferredOffset] = access.IsPreferredTarget() ? 1 : 0;
	return _ReplaceItem(name, B_MESSENGER_TYPE, index, flat, sizeof(flat), NULL);
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (message == NULL)
		return B_BAD_VALUE;
	if (message == this) {
		BMessage copy(*this);
		return ReplaceMessage(name, index, &copy);
	}
	if (message->_NestingDepth() >= kMaxNestingDepth)
		return B_BAD_VALUE;
	ssize_t size = message->FlattenedSize();
	if (size < 0)
		return (status_t)size;
	return _ReplaceItem(name, B_MESSAGE_TYPE, index, NULL, size, message);
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	const Field* field;
	return _FindField(name, type, &field) == B_OK && index >= 0 && index < field->count;
}

bool BMessage::HasRect(const char* name, int32 index) const
{
	return HasData(name, B_RECT_TYPE, index);
}

bool BMessage::HasPoint(const char* name, int32 index) const
{
	return HasData(name, B_POINT_TYPE, index);
}

bool BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}

bool BMessage::HasInt32(const char* name, int32 index) const
{
	return HasData(name, B_INT32_TYPE, index);
}

bool BMessage::HasBool(const char* name, int32 index) const
{
	return HasData(name, B_BOOL_TYPE, index);
}

bool BMessage::HasFloat(const char* name, int32 index) const
{
	return HasData(name, B_FLOAT_TYPE, index);
}

bool BMessage::HasMessenger(const char* name, int32 index) const
{
	return HasData(name, B_MESSENGER_TYPE, index);
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
	return HasData(name, B_MESSAGE_TYPE, index);
}

bool BMessage::HasPointer(const char* name, int32 index) const
{
	return HasData(name, B_POINTER_TYPE, index);
}
