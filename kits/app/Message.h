// BMessage: a command code ("what") and named fields, each an array of values
// of one type. Messages are what teams, loopers and handlers exchange; a
// flattened message (the platform's R5 format, see MessageFormat.h) is also
// what travels over the kits' sockets and what attributes and files store.
//
// Ownership: a message owns copies of everything added to it. Pointers that
// Find* and GetInfo hand out (names, strings, data) point into the message and
// stay valid until the message changes (any Add*, Replace*, Remove*, Rename,
// MakeEmpty, Unflatten or assignment) or is destroyed: all values share one
// buffer, which may move when any field grows. Data pointers are aligned for
// their type's values in fixed-size fields.
//
// Copies: the copy constructor and operator= copy what, the fields and the
// current specifier index, never the delivery state. A copy was not
// delivered, has no target or return address and owes no reply. Assigning to
// (or unflattening into) a delivered message whose sender still waits for a
// reply first answers that sender with B_NO_REPLY, as deleting it would.
//
// Limits: a flattened message is at most 2 GiB - 1 and holds at most 65536
// fields (kMaxFieldCount in private/MessageFormat.h; an Add* that would pass
// either gives B_NO_MEMORY, Unflatten B_BAD_DATA), and nested messages go at
// most 64 levels deep (AddMessage of a deeper one gives B_BAD_VALUE,
// Unflatten B_BAD_DATA).
//
// Costs: finding a field by name, or a value by index, takes about the same
// time in a message of any size (lookups build an index of the message's
// names and of the values of large fields on first use); reading or writing a
// flattened message takes time in proportion to its size, however its
// messages nest.
//
// Threading: a message is not locked; one thread uses it at a time, also for
// the const queries (they may update the lookup index).
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <AppDefs.h>
#include <DataIO.h>
#include <Flattenable.h>
#include <GraphicsDefs.h>
#include <OS.h>
#include <Rect.h>
#include <String.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include <sys/types.h>

class BHandler;
class BMessenger;
struct entry_ref;

// Specifier forms of the scripting protocol.
enum {
	B_NO_SPECIFIER = 0,
	B_DIRECT_SPECIFIER = 1,
	B_INDEX_SPECIFIER,
	B_REVERSE_INDEX_SPECIFIER,
	B_RANGE_SPECIFIER,
	B_REVERSE_RANGE_SPECIFIER,
	B_NAME_SPECIFIER,
	B_ID_SPECIFIER,

	B_SPECIFIERS_END = 128
};
static_assert(B_NO_SPECIFIER == 0 && B_DIRECT_SPECIFIER == 1 && B_INDEX_SPECIFIER == 2
		&& B_REVERSE_INDEX_SPECIFIER == 3 && B_RANGE_SPECIFIER == 4
		&& B_REVERSE_RANGE_SPECIFIER == 5 && B_NAME_SPECIFIER == 6 && B_ID_SPECIFIER == 7
		&& B_SPECIFIERS_END == 128,
	"the platform's specifier forms");

// Longest field name the flattened format can hold.
#define B_FIELD_NAME_LENGTH 255
static_assert(B_FIELD_NAME_LENGTH == 255, "the platform's field name length");

class _EXPORT BMessage {
public:
	uint32 what;

	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	// Deleting a message whose sender waits for a reply and got none sends
	// it B_NO_REPLY (see IsSourceWaiting()).
	virtual ~BMessage();

	BMessage& operator=(const BMessage& other);

	// Fields: the name of the index-th field of the given type (B_ANY_TYPE for
	// any), its type and number of values. B_BAD_INDEX past the last field,
	// B_BAD_TYPE when no field has that type.
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound,
		type_code* typeFound, int32* countFound = NULL) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = NULL) const;
	status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
	// Number of fields of the type (all fields for B_ANY_TYPE).
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	// True for the system's own codes: four characters starting with '_'.
	bool IsSystem() const;
	bool IsReply() const;
	// Prints the message to standard output in the R5 form: a what line,
	// then one line per value, nested messages indented (MessagePrint.cpp
	// gives the exact layout).
	void PrintToStream() const;
	// The field keeps its place. B_NAME_NOT_FOUND for no field oldName,
	// B_NAME_IN_USE when another field is called newName.
	status_t Rename(const char* oldName, const char* newName);

	// Delivery (see MessageDelivery.cpp).
	bool WasDelivered() const;
	// True when the sender is blocked in a synchronous SendMessage() that
	// waits for the reply to this message.
	bool IsSourceWaiting() const;
	bool IsSourceRemote() const;
	// Where replies go: the reply handler or waiting sender given at sending.
	BMessenger ReturnAddress() const;
	bool WasDropped() const;
	// Screen point of a drop; offset, when asked for, is the pointer's offset
	// from the dragged image's top-left corner.
	BPoint DropPoint(BPoint* offset = NULL) const;

	// Replies go to the return address. The synchronous forms that take a
	// reply message block until the reply to the reply arrives.
	status_t SendReply(uint32 command, BHandler* replyTo = NULL);
	status_t SendReply(BMessage* reply, BHandler* replyTo = NULL,
		bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t SendReply(BMessage* reply, BMessenger replyTo,
		bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t SendReply(uint32 command, BMessage* replyToReply);
	status_t SendReply(BMessage* reply, BMessage* replyToReply,
		bigtime_t sendTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT);

	// Flattening, in the platform's R5 format (little-endian), with the
	// delivery state in the header (see private/MessageFormat.h). Unflatten
	// also reads the big-endian R5 form and Haiku's native format, in both
	// byte orders, and restores the delivery state, except delivery itself:
	// the receiver marks that. On any error the message is left empty (no
	// fields, what 0, no delivery state): B_NOT_A_MESSAGE when the bytes are
	// in no known format, B_BAD_DATA when they are damaged or inconsistent
	// (nothing is allocated beyond what the input holds).
	//
	// The size in bytes, or B_NO_MEMORY past 2 GiB - 1.
	ssize_t FlattenedSize() const;
	// B_BAD_VALUE for a null buffer or one smaller than FlattenedSize().
	status_t Flatten(char* buffer, ssize_t size) const;
	// Writes exactly FlattenedSize() bytes, or fails with the stream's error
	// (B_IO_ERROR when it stops taking bytes); *size is what was written.
	status_t Flatten(BDataIO* stream, ssize_t* size = NULL) const;
	// Reads a flattened message of `size` bytes or fewer from the buffer;
	// never reads past buffer + size.
	status_t Unflatten(const char* buffer, ssize_t size);
	// The platform's form: trusts the size that the flattened header states.
	// Prefer the sized form for data from outside.
	status_t Unflatten(const char* flatBuffer);
	// Reads exactly one message from the stream: its size first, then the
	// rest as it arrives. B_BAD_DATA for a stream that ends early or a
	// message over 256 MiB; the stream's own errors are passed on.
	status_t Unflatten(BDataIO* stream);

	// Scripting specifiers: a stack read from the last one added. Each is a
	// message in the field "specifiers" (B_MESSAGE_TYPE) whose what is the
	// form and which holds "property" and the form's fields ("index",
	// "range", "name"). Adding one makes it the current specifier.
	// B_BAD_VALUE for a null property, name or specifier, or a negative
	// range; B_BAD_INDEX for a negative index.
	status_t AddSpecifier(const char* property);
	status_t AddSpecifier(const char* property, int32 index);
	status_t AddSpecifier(const char* property, int32 index, int32 range);
	status_t AddSpecifier(const char* property, const char* name);
	status_t AddSpecifier(const BMessage* specifier);
	// B_BAD_INDEX unless 0 <= index < the number of specifiers.
	status_t SetCurrentSpecifier(int32 index);
	// The current specifier: its index (-1 when none; set even on failure),
	// a copy of it, its form and its property, which points into this
	// message. B_BAD_SCRIPT_SYNTAX unless the message was delivered and a
	// specifier with a "property" string is current.
	status_t GetCurrentSpecifier(int32* index, BMessage* specifier = NULL, int32* what = NULL,
		const char** property = NULL) const;
	// True while a specifier is current: after AddSpecifier, until the last
	// one is popped.
	bool HasSpecifiers() const;
	// Makes the specifier below the current one current (-1 after the
	// first). B_BAD_VALUE when the message was not delivered or none is
	// current.
	status_t PopSpecifier();

	// Adding appends a value to the field of that name, making the field if
	// needed. B_BAD_TYPE when the field exists with another type,
	// B_BAD_VALUE for a null or empty name, B_NAME_TOO_LONG past 255 bytes.
	status_t AddRect(const char* name, BRect rect);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	status_t AddInt8(const char* name, int8 value);
	status_t AddUInt8(const char* name, uint8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddUInt16(const char* name, uint16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddUInt64(const char* name, uint64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddColor(const char* name, rgb_color color);
	// A process-local address; meaningless in another team.
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddMessenger(const char* name, BMessenger messenger);
	status_t AddMessage(const char* name, const BMessage* message);
	// Copies numBytes bytes. Items of a fixed-size field all have the size of
	// the first one, and the types of fixed size (B_INT32_TYPE, B_RECT_TYPE,
	// B_MESSENGER_TYPE ...) only take values of their size; strings end with
	// their NUL; B_MESSAGE_TYPE data must be a flattened message. B_BAD_VALUE
	// otherwise, and for B_ANY_TYPE or an empty fixed-size value. isFixedSize
	// counts only when the field is made; count says how many values of
	// this size are to come, so that room for them is made at once.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 count = 1);

	// Flattenable objects, stored flattened under their TypeCode() (the
	// field is fixed-size when IsFixedSize() says so). Finding fails with
	// B_BAD_TYPE when the object does not take the field's type
	// (AllowsTypeCode), else it gives Unflatten()'s status.
	status_t AddFlat(const char* name, const BFlattenable* object, int32 count = 1);
	status_t FindFlat(const char* name, BFlattenable* object) const;
	status_t FindFlat(const char* name, int32 index, BFlattenable* object) const;
	status_t ReplaceFlat(const char* name, const BFlattenable* object);
	status_t ReplaceFlat(const char* name, int32 index, const BFlattenable* object);
	bool HasFlat(const char* name, const BFlattenable* object) const;
	bool HasFlat(const char* name, int32 index, const BFlattenable* object) const;

	// entry_refs (B_REF_TYPE), flattened as the platform does: int32
	// device, int64 directory inode, the name with its NUL. B_BAD_VALUE
	// for a ref without a name or with a device number past 32 bits;
	// B_BAD_DATA for a stored value shorter than that.
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t ReplaceRef(const char* name, const entry_ref* ref);
	status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
	bool HasRef(const char* name, int32 index = 0) const;

	// Removing a field's last value removes the field. B_NAME_NOT_FOUND,
	// B_BAD_INDEX.
	status_t RemoveData(const char* name, int32 index = 0);
	status_t RemoveName(const char* name);
	// Removes every field and the current specifier; what and the delivery
	// state stay.
	status_t MakeEmpty();

	// Finding: B_NAME_NOT_FOUND when there is no field of that name,
	// B_BAD_TYPE when it has another type, B_BAD_INDEX past its last value,
	// B_BAD_VALUE for a null name or result, B_BAD_DATA for a value whose
	// size does not fit (a 4-byte pointer from a 32-bit system). On failure
	// the result is left as it was.
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindUInt8(const char* name, uint8* value) const;
	status_t FindUInt8(const char* name, int32 index, uint8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindUInt16(const char* name, uint16* value) const;
	status_t FindUInt16(const char* name, int32 index, uint16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindUInt64(const char* name, uint64* value) const;
	status_t FindUInt64(const char* name, int32 index, uint64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindColor(const char* name, rgb_color* color) const;
	status_t FindColor(const char* name, int32 index, rgb_color* color) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindMessenger(const char* name, BMessenger* messenger) const;
	status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
	// Replaces the content of *message with the nested message.
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;
	// B_ANY_TYPE matches a field of any type.
	status_t FindData(const char* name, type_code type, const void** data,
		ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
		ssize_t* numBytes) const;

	// The platform's value forms: a zero value (empty rectangle, NULL
	// string, false) when the field is missing.
	BRect FindRect(const char* name, int32 index = 0) const;
	BPoint FindPoint(const char* name, int32 index = 0) const;
	const char* FindString(const char* name, int32 index = 0) const;
	int8 FindInt8(const char* name, int32 index = 0) const;
	int16 FindInt16(const char* name, int32 index = 0) const;
	int32 FindInt32(const char* name, int32 index = 0) const;
	int64 FindInt64(const char* name, int32 index = 0) const;
	bool FindBool(const char* name, int32 index = 0) const;
	float FindFloat(const char* name, int32 index = 0) const;
	double FindDouble(const char* name, int32 index = 0) const;

	// Replacing changes the value at the index (0 by default), with the
	// errors of Find* and the checks of AddData; a fixed-size field takes
	// only values of its size.
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplacePoint(const char* name, int32 index, BPoint point);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const BString& string);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplacePointer(const char* name, int32 index, const void* pointer);
	status_t ReplaceMessenger(const char* name, BMessenger messenger);
	status_t ReplaceMessenger(const char* name, int32 index, BMessenger messenger);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
		ssize_t numBytes);

	bool HasData(const char* name, type_code type, int32 index = 0) const;
	bool HasRect(const char* name, int32 index = 0) const;
	bool HasPoint(const char* name, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasBool(const char* name, int32 index = 0) const;
	bool HasFloat(const char* name, int32 index = 0) const;
	bool HasMessenger(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;
	bool HasPointer(const char* name, int32 index = 0) const;

	class Private;

private:
	friend class Private;
	struct Field;
	struct Index;

	// Storage (MessageFields.cpp).
	void _InitStorage();
	void _FreeStorage();
	status_t _Resize(int32 fieldCapacity, size_t dataCapacity);
	status_t _ReserveData(size_t size);
	status_t _ReserveFields(int32 count);
	status_t _CopyFieldsFrom(const BMessage& other);
	int32 _FieldIndex(const char* name, size_t nameLength) const;
	status_t _FindField(const char* name, type_code type, const Field** field) const;
	status_t _AppendField(const char* name, size_t nameLength, type_code type, uint32 itemSize);
	status_t _GrowLastField(size_t bytes, char** gap);
	status_t _Splice(int32 fieldIndex, uint32 at, uint32 removeSize, uint32 insertSize,
		char** gap);
	void _RemoveField(int32 fieldIndex);
	status_t _FindItem(const Field& field, int32 index, const char** data, uint32* size) const;
	status_t _AddItem(const char* name, type_code type, const void* data, ssize_t size,
		bool fixedSize, const BMessage* message);
	status_t _ReplaceItem(const char* name, type_code type, int32 index, const void* data,
		ssize_t size, const BMessage* message);
	status_t _FindValue(const char* name, type_code type, int32 index, void* value,
		size_t size) const;
	int32 _NestingDepth() const;

	// The lookup index (MessageIndex.cpp). It follows the fields as they
	// are appended; the storage functions drop what a change makes stale.
	int32 _IndexedFieldIndex(const char* name, size_t nameLength) const;
	void _IndexAppendedField() const;
	const char* _IndexedItem(const Field& field, int32 index) const;
	void _DropItemIndex(int32 fieldIndex) const;
	void _DropIndex() const;
	int32 _SpecifierCount() const;

	// Flattened forms (MessageFlatten.cpp, MessageUnflatten*.cpp). The
	// header's address part (target and reply) is given, so that the
	// messaging layer can flatten a message as it is delivered without
	// changing it (MessagePrivate.h).
	struct Address;
	Address _OwnAddress() const;
	size_t _HeaderSize(const Address& address, uint8* flags) const;
	// The whole flattened size, given the header's.
	ssize_t _FlattenedSize(size_t headerSize) const;
	void _WriteHeader(const Address& address, char* buffer, uint8 flags, size_t headerSize,
		size_t totalSize) const;
	status_t _Flatten(const Address& address, char* buffer, ssize_t size) const;
	status_t _Unflatten(const char* data, size_t size, int32 depth, bool trusted);
	// Where the readers (private/MessageReader.h) put what they read.
	class Sink;

	void _ResetDeliveryState();
	void _SendNoReplyIfOwed();

	// Field storage, in one allocation: one record per field, in the order
	// the fields were first added, then one byte buffer that holds every
	// field's name (with NUL) and values, field after field. Names and values
	// start at multiples of 8; values are kept as the R5 format lays them
	// out.
	Field* fFields;
	int32 fFieldCount;
	int32 fFieldCapacity;
	char* fData;
	uint32 fDataSize;
	uint32 fDataCapacity;
	// Built on demand by the lookups, never copied; NULL when there is none.
	mutable Index* fIndex;

	// Delivery state, read and written by the messaging layer through
	// BMessage::Private (kits/app/private/MessagePrivate.h) and carried in
	// the header of a flattened message.
	int32 fTarget;  // handler token in the receiving team; -1 for none
	bool fPreferred;  // deliver to the looper's preferred handler
	int32 fReplyPort;  // return address: port (looper or reply slot)
	int32 fReplyTarget;  //   handler token, -1 for none
	team_id fReplyTeam;  //   team, -1 for no return address
	bool fReplyPreferred;
	bool fReplyRequired;  // the sender waits synchronously for the reply
	bool fReplyDone;  // a reply has been sent
	bool fIsReply;
	bool fWasDelivered;
	bool fWasDropped;
	int32 fCurrentSpecifier;  // -1 when none is current
};

#endif  // _MESSAGE_H
