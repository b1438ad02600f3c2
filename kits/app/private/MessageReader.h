// Reading flattened messages (R5 and Haiku's format, both byte orders): the
// readers check every byte and hand what they read to a sink, which either
// builds a BMessage (MessageUnflatten.cpp) or writes the message again as
// this code flattens it (CanonicalWriter, MessageCanonical.cpp). Messages
// nested in a message being read are written, as they are read, straight
// into the value bytes of the field that holds them, so every input byte is
// read once and copied once, however deep the nesting goes.
//
// Private to the kit. Threading: one read at a time per sink.
#ifndef _MESSAGE_READER_H
#define _MESSAGE_READER_H

#include <SupportDefs.h>
#include <TypeConstants.h>

#include <stddef.h>

namespace BPrivate {

// A growing run of bytes that a reader writes values into: the values of
// the field being read. Pointers stay valid until the next Grow.
class FlatOutput {
public:
	virtual ~FlatOutput() {}
	// Bytes written so far.
	virtual size_t Size() const = 0;
	// Appends bytes (uninitialised); NULL when they cannot be had.
	virtual char* Grow(size_t bytes) = 0;
	// A byte written before.
	virtual char* At(size_t offset) = 0;
	// Takes back the last bytes written.
	virtual void Shrink(size_t bytes) = 0;
};

// A message's header as a BMessage keeps it once read: the delivery state,
// what, and the current specifier, which the reader has checked against the
// number of specifiers (specifierCount: the values of the B_MESSAGE_TYPE
// field "specifiers", counted before the fields are read; -1 when the header
// announces none and they do not matter).
struct FlatHeader {
	uint32 what = 0;
	int32 target = -1;
	bool preferred = false;
	int32 replyPort = -1;
	int32 replyTarget = -1;
	int32 replyTeam = -1;
	bool replyRequired = false;
	bool replyDone = false;
	bool isReply = false;
	bool wasDropped = false;
	int32 currentSpecifier = -1;
	int32 specifierCount = -1;
};

// Where a reader puts a message: the header first, then each field (its
// values written to Values() between BeginField and EndField), then End.
// A status other than B_OK stops the read with it.
class FieldSink {
public:
	virtual ~FieldSink() {}
	virtual status_t Begin(const FlatHeader& header) = 0;
	// itemSize: the size of every value of a fixed-size field, 0 for a
	// variable-size one. B_BAD_DATA for a name the message has already.
	virtual status_t BeginField(const char* name, size_t nameLength, type_code type,
		uint32 itemSize, uint32 count) = 0;
	virtual FlatOutput& Values() = 0;
	virtual status_t EndField() = 0;
	virtual status_t End() = 0;
};

// Reads the flattened message in data (at most size bytes; an R5 message
// may end before) into sink. depth: how deep this message is nested (0 at
// the top). trusted: the bytes are this code's own flattened form, so the
// messages nested in it are copied without a second look. B_NOT_A_MESSAGE
// for an unknown format, B_BAD_DATA for damage, B_NO_MEMORY.
status_t read_flat_message(const uint8* data, size_t size, int32 depth, bool trusted,
	FieldSink& sink);

// The two formats; data holds the right magic, size is at least 4.
status_t read_r5_message(const uint8* data, size_t size, int32 depth, bool trusted,
	FieldSink& sink);
status_t read_haiku_message(const uint8* data, size_t size, int32 depth, bool trusted,
	FieldSink& sink);

// One field as both formats give it: count values in length bytes, each
// variable-size value an int32 size and the bytes, then (padded) zeros up to
// a multiple of 8, except perhaps after the last. Checks the name, the
// type and every value, converts byte order, and hands the field to sink.
status_t read_flat_field(FieldSink& sink, const char* name, size_t nameLength, type_code type,
	bool fixedSize, uint32 count, const uint8* values, uint32 length, bool swap, bool padded,
	int32 depth, bool trusted);

// The R5 header checksum over header bytes (from the size on).
uint32 r5_header_checksum(const uint8* bytes, size_t size);

}  // namespace BPrivate

#endif  // _MESSAGE_READER_H
