// BMessage's typed accessors: Add*, Find*, Replace* and Has* for each value
// type, on top of the generic field operations.
//
// Values are stored as the flattened format stores them: numbers in the host
// order (little-endian), bool as one byte 0 or 1, BPoint and BRect as floats,
// rgb_color as the bytes red, green, blue, alpha, a pointer as 8 bytes, a
// messenger as 24 bytes (see MessageFormat.h) and a message flattened.

#include <Message.h>
#include <Messenger.h>

#include "MessageField.h"
#include "MessageFormat.h"
#include "MessengerPrivate.h"

#include <string.h>

using namespace BPrivate;

namespace {

// Converts between typed C++ values and the bytes of a field item. An adder brings its value into
// the stored layout on the stack and passes it to _AddItem with a type code, a size and a flag
// that is true for types of one set size and false for strings and messages. Finders of set-size
// types go through _FindValue, which checks the size before it copies; strings and messages vary
// in length and go through FindData. The finders that return the value itself call the ones with a
// status and drop that status.
struct FlatRect {
	float values[4];
};

// Two packed floats, x then y. Their 8 bytes are the exact size _FindValue demands of a stored
// point, so a change here makes points stored earlier unreadable.
struct FlatPoint {
	float values[2];
};

// The order left, top, right, bottom is the stored order, and FindRect reads the floats back by
// the same positions. BRect(10, 20, 30, 40) becomes the 16 bytes of 10, 20, 30, 40.
FlatRect flat_rect(BRect rect)
{
	return FlatRect{{rect.left, rect.top, rect.right, rect.bottom}};
}

FlatPoint flat_point(BPoint point)
{
	return FlatPoint{{point.x, point.y}};
}

// The buffer at out must hold kFlatMessengerSize bytes. Port, token and team land at offsets 0, 4
// and 8, followed by two zero words up to offset 20.
void flatten_messenger(BMessenger messenger, uint8* out)
{
	BMessenger::Private access(messenger);
	int32 words[5] = {access.Port(), access.Token(), access.Team(), 0, 0};
	// Clearing the whole buffer first gives the bytes that no later step sets a fixed value.
	// Otherwise leftovers from the stack would go into the message, and equal messengers could
	// flatten to different bytes.
	memset(out, 0, kFlatMessengerSize);
	memcpy(out, words, sizeof(words));
	out[kFlatMessengerPreferredOffset] = access.IsPreferredTarget() ? 1 : 0;
}

// Reads only the first 12 bytes and the preferred byte. SetTo takes the team first while the
// stored order is port, token, team, hence the indexes 2, 0, 1. Any nonzero preferred byte counts
// as true.
void unflatten_messenger(const uint8* data, BMessenger* messenger)
{
	int32 words[3];
	memcpy(words, data, sizeof(words));
	BMessenger::Private(messenger).SetTo(words[2], words[0], words[1],
		data[kFlatMessengerPreferredOffset] != 0);
}

}  // namespace

// Finds the field by name and type, then the item by index, and copies it out. The copy is the
// last step, so value is untouched on every error; the finders that return a default rely on that.
status_t BMessage::_FindValue(const char* name, type_code type, int32 index, void* value,
	size_t size) const
{
	if (value == NULL)
		return B_BAD_VALUE;
	const Field* field;
	status_t status = _FindField(name, type, &field);
	if (status != B_OK)
		return status;
	const char* data;
	uint32 dataSize;
	status = _FindItem(*field, index, &data, &dataSize);
	if (status != B_OK)
		return status;
	// The copy must fill the caller's variable exactly. An item of 8 bytes under B_INT32_TYPE
	// would overrun an int32, and one of 2 bytes would leave half of it unset, so both end in
	// B_BAD_DATA.
	if (dataSize != size)
		return B_BAD_DATA;
	// A byte copy works wherever the item starts, while reading through a cast pointer would need
	// data to be aligned for the type.
	memcpy(value, data, size);
	return B_OK;
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
	FlatRect flat = flat_rect(rect);
	return _AddItem(name, B_RECT_TYPE, &flat, sizeof(flat), true, NULL);
}

status_t BMessage::AddPoint(const char* name, BPoint point)
{
	FlatPoint flat = flat_point(point);
	return _AddItem(name, B_POINT_TYPE, &flat, sizeof(flat), true, NULL);
}

// NULL is refused up front because strlen would read through it.
status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	// The size counts the terminating zero: "abc" is stored as 4 bytes and an empty string as 1.
	// FindString hands the stored bytes out as a C string and needs that zero.
	return _AddItem(name, B_STRING_TYPE, string, (ssize_t)strlen(string) + 1, false, NULL);
}

// Takes the length from the BString instead of scanning for the end, and adds 1 for the
// terminating zero as the other overload does.
status_t BMessage::AddString(const char* name, const BString& string)
{
	return _AddItem(name, B_STRING_TYPE, string.String(), string.Length() + 1, false, NULL);
}

status_t BMessage::AddInt8(const char* name, int8 value)
{
	return _AddItem(name, B_INT8_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddUInt8(const char* name, uint8 value)
{
	return _AddItem(name, B_UINT8_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddInt16(const char* name, int16 value)
{
	return _AddItem(name, B_INT16_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddUInt16(const char* name, uint16 value)
{
	return _AddItem(name, B_UINT16_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return _AddItem(name, B_INT32_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddUInt32(const char* name, uint32 value)
{
	return _AddItem(name, B_UINT32_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return _AddItem(name, B_INT64_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddUInt64(const char* name, uint64 value)
{
	return _AddItem(name, B_UINT64_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddBool(const char* name, bool value)
{
	// Storing a byte of exactly 0 or 1 keeps the item independent of how the compiler represents
	// bool.
	uint8 byte = value ? 1 : 0;
	return _AddItem(name, B_BOOL_TYPE, &byte, sizeof(byte), true, NULL);
}

status_t BMessage::AddFloat(const char* name, float value)
{
	return _AddItem(name, B_FLOAT_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddDouble(const char* name, double value)
{
	return _AddItem(name, B_DOUBLE_TYPE, &value, sizeof(value), true, NULL);
}

status_t BMessage::AddColor(const char* name, rgb_color color)
{
	// Picking the members one by one fixes the byte order in the message, whatever the layout of
	// rgb_color. FindColor passes them back in the same order.
	uint8 bytes[4] = {color.red, color.green, color.blue, color.alpha};
	return _AddItem(name, B_RGB_COLOR_TYPE, bytes, sizeof(bytes), true, NULL);
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	// Widening to 64 bits makes the item 8 bytes even where pointers have 4. Only the address is
	// stored, not what it points to.
	uint64 address = (uint64)(uintptr_t)pointer;
	return _AddItem(name, B_POINTER_TYPE, &address, sizeof(address), true, NULL);
}

status_t BMessage::AddMessenger(const char* name, BMessenger messenger)
{
	uint8 flat[kFlatMessengerSize];
	flatten_messenger(messenger, flat);
	return _AddItem(name, B_MESSENGER_TYPE, flat, sizeof(flat), true, NULL);
}

// The item is the flattened form of message, so its size must be known before the field can take
// it. A negative FlattenedSize is an error code and is returned as the status.
status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == NULL)
		return B_BAD_VALUE;
	// Adding a message to itself would change it while it is being flattened. The copy has another
	// address, so the inner call skips this branch and the recursion ends after one step.
	if (message == this) {
		BMessage copy(*this);
		return AddMessage(name, &copy);
	}
	// Inside this message the added one sits a level deeper, so one that has already reached the
	// limit is refused.
	if (message->_NestingDepth() >= kMaxNestingDepth)
		return B_BAD_VALUE;
	ssize_t size = message->FlattenedSize();
	if (size < 0)
		return (status_t)size;
	// There are no ready bytes to pass, so the data is NULL and _AddItem gets the message itself
	// along with its size.
	return _AddItem(name, B_MESSAGE_TYPE, NULL, size, false, message);
}

// Finders without an index, here and below, read the item at index 0.
status_t BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindRect(name, 0, rect);
}

// The NULL check has to be here, since _FindValue sees only the address of the local buffer. The
// rectangle is set only on B_OK.
status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	if (rect == NULL)
		return B_BAD_VALUE;
	FlatRect flat;
	status_t status = _FindValue(name, B_RECT_TYPE, index, &flat, sizeof(flat));
	if (status == B_OK)
		rect->Set(flat.values[0], flat.values[1], flat.values[2], flat.values[3]);
	return status;
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
	return FindPoint(name, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
	if (point == NULL)
		return B_BAD_VALUE;
	FlatPoint flat;
	status_t status = _FindValue(name, B_POINT_TYPE, index, &flat, sizeof(flat));
	if (status == B_OK)
		point->Set(flat.values[0], flat.values[1]);
	return status;
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

// No copy is made here: the caller receives the pointer that FindData gives, which belongs to the
// message and must not be freed.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == NULL)
		return B_BAD_VALUE;
	const void* data;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, NULL);
	if (status == B_OK)
		*string = (const char*)data;
	return status;
}

status_t BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}

// Copies the text into the caller's BString, so the result no longer depends on the message's
// storage. On an error the BString keeps its old content.
status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
	if (string == NULL)
		return B_BAD_VALUE;
	const char* found;
	status_t status = FindString(name, index, &found);
	if (status == B_OK)
		string->SetTo(found);
	return status;
}

// The number finders pass the caller's pointer straight on, so _FindValue does the NULL check, and
// sizeof(*value) is the size the stored item must have.
status_t BMessage::FindInt8(const char* name, int8* value) const
{
	return _FindValue(name, B_INT8_TYPE, 0, value, sizeof(*value));
}

status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
	return _FindValue(name, B_INT8_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindUInt8(const char* name, int32 index, uint8* value) const
{
	return _FindValue(name, B_UINT8_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindInt16(const char* name, int16* value) const
{
	return _FindValue(name, B_INT16_TYPE, 0, value, sizeof(*value));
}

status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
	return _FindValue(name, B_INT16_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindUInt16(const char* name, int32 index, uint16* value) const
{
	return _FindValue(name, B_UINT16_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	return _FindValue(name, B_INT32_TYPE, 0, value, sizeof(*value));
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return _FindValue(name, B_INT32_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindUInt32(const char* name, int32 index, uint32* value) const
{
	return _FindValue(name, B_UINT32_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
	return _FindValue(name, B_INT64_TYPE, 0, value, sizeof(*value));
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
	return _FindValue(name, B_INT64_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindUInt64(const char* name, int32 index, uint64* value) const
{
	return _FindValue(name, B_UINT64_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == NULL)
		return B_BAD_VALUE;
	// Reads into a byte because a bool holding anything but 0 or 1 is undefined behaviour. A
	// stored 2 comes out as true.
	uint8 byte;
	status_t status = _FindValue(name, B_BOOL_TYPE, index, &byte, sizeof(byte));
	if (status == B_OK)
		*value = byte != 0;
	return status;
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
	return _FindValue(name, B_FLOAT_TYPE, 0, value, sizeof(*value));
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return _FindValue(name, B_FLOAT_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
	return _FindValue(name, B_DOUBLE_TYPE, 0, value, sizeof(*value));
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
	return _FindValue(name, B_DOUBLE_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindColor(const char* name, int32 index, rgb_color* color) const
{
	if (color == NULL)
		return B_BAD_VALUE;
	uint8 bytes[4];
	status_t status = _FindValue(name, B_RGB_COLOR_TYPE, index, bytes, sizeof(bytes));
	if (status == B_OK)
		color->set_to(bytes[0], bytes[1], bytes[2], bytes[3]);
	return status;
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	if (pointer == NULL)
		return B_BAD_VALUE;
	// Must be 64 bits like the item AddPointer stores; a buffer of pointer size would fail the
	// size check where pointers have 4 bytes.
	uint64 address;
	status_t status = _FindValue(name, B_POINTER_TYPE, index, &address, sizeof(address));
	if (status == B_OK)
		*pointer = (void*)(uintptr_t)address;
	return status;
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
	return FindMessenger(name, 0, messenger);
}

// The flat buffer is decoded only on B_OK, so a failed lookup leaves the caller's messenger as it
// was.
status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
	if (messenger == NULL)
		return B_BAD_VALUE;
	uint8 flat[kFlatMessengerSize];
	status_t status = _FindValue(name, B_MESSENGER_TYPE, index, flat, sizeof(flat));
	if (status == B_OK)
		unflatten_messenger(flat, messenger);
	return status;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

// Finding the item is only half the work: its bytes are then unflattened into message, and that
// step can still fail. Its status is the result.
status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	return message->_Unflatten((const char*)data, (size_t)size, 0, true);
}

// A missing field, a wrong type or a bad index all give a default-constructed BRect. Callers that
// must tell these from a stored value need the overload with a status.
BRect BMessage::FindRect(const char* name, int32 index) const
{
	BRect rect;
	FindRect(name, index, &rect);
	return rect;
}

BPoint BMessage::FindPoint(const char* name, int32 index) const
{
	BPoint point;
	FindPoint(name, index, &point);
	return point;
}

// Returns NULL when nothing is found, which differs from a stored empty string.
const char* BMessage::FindString(const char* name, int32 index) const
{
	const char* string = NULL;
	FindString(name, index, &string);
	return string;
}

// The initial 0 is what a failed lookup returns, because _FindValue leaves the variable alone on
// errors. A stored 0 looks the same. The other number finders below work alike.
int8 BMessage::FindInt8(const char* name, int32 index) const
{
	int8 value = 0;
	FindInt8(name, index, &value);
	return value;
}

int16 BMessage::FindInt16(const char* name, int32 index) const
{
	int16 value = 0;
	FindInt16(name, index, &value);
	return value;
}

int32 BMessage::FindInt32(const char* name, int32 index) const
{
	int32 value = 0;
	FindInt32(name, index, &value);
	return value;
}

int64 BMessage::FindInt64(const char* name, int32 index) const
{
	int64 value = 0;
	FindInt64(name, index, &value);
	return value;
}

// False stands both for a stored false and for a field that is not there.
bool BMessage::FindBool(const char* name, int32 index) const
{
	bool value = false;
	FindBool(name, index, &value);
	return value;
}

float BMessage::FindFloat(const char* name, int32 index) const
{
	float value = 0;
	FindFloat(name, index, &value);
	return value;
}

double BMessage::FindDouble(const char* name, int32 index) const
{
	double value = 0;
	FindDouble(name, index, &value);
	return value;
}
