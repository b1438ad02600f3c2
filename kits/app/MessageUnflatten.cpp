// Reading a flattened BMessage: the entry points, and the sink that builds
// the message from what the readers (MessageUnflattenR5.cpp,
// MessageUnflattenHaiku.cpp, MessageUnflattenFields.cpp) read.
//
// Every byte is checked against the bytes that remain before it is used, and
// nothing is allocated beyond what the input holds. Values are converted to
// the host order as they are copied; nested messages are read in full and
// kept flattened as this code writes them (R5, little-endian, clean
// padding), whatever their format was, each written once as it is read.

#include <DataIO.h>
#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"
#include "MessageReader.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

using namespace BPrivate;

namespace {

uint32 get_uint32(const uint8* data, bool swap)
{
	uint32 value;
	memcpy(&value, data, sizeof(value));
	return swap ? __builtin_bswap32(value) : value;
}

}  // namespace

// Builds the message that a reader reads: fields appended to its storage,
// the header kept as its delivery state.
class BMessage::Sink : public FieldSink, private FlatOutput {
public:
	explicit Sink(BMessage* message) : fMessage(message) {}

	status_t Begin(const FlatHeader& header) override
	{
		fHeader = header;
		return B_OK;
	}

	status_t BeginField(const char* name, size_t nameLength, type_code type, uint32 itemSize,
		uint32 count) override
	{
		if (fMessage->_FieldIndex(name, nameLength) >= 0
			|| fMessage->fFieldCount >= kMaxFieldCount)
			return B_BAD_DATA;
		if (fMessage->_AppendField(name, nameLength, type, itemSize) != B_OK)
			return B_NO_MEMORY;
		fCount = (int32)count;
		return B_OK;
	}

	FlatOutput& Values() override { return *this; }

	status_t EndField() override
	{
		fMessage->fFields[fMessage->fFieldCount - 1].count = fCount;
		return B_OK;
	}

	status_t End() override
	{
		BMessage& message = *fMessage;
		if (fHeader.specifierCount >= 0 && message._SpecifierCount() != fHeader.specifierCount)
			return B_BAD_DATA;
		message.fTarget = fHeader.target;
		message.fPreferred = fHeader.preferred;
		message.fReplyPort = fHeader.replyPort;
		message.fReplyTarget = fHeader.replyTarget;
		message.fReplyTeam = fHeader.replyTeam;
		message.fReplyPreferred = fHeader.replyTarget == -2;
		message.fReplyRequired = fHeader.replyRequired;
		message.fReplyDone = fHeader.replyDone;
		message.fIsReply = fHeader.isReply;
		message.fWasDropped = fHeader.wasDropped;
		message.fCurrentSpecifier = fHeader.currentSpecifier;
		message.what = fHeader.what;
		return B_OK;
	}

private:
	// The values of the field being read, at the end of the buffer.
	Field& Last() const { return fMessage->fFields[fMessage->fFieldCount - 1]; }
	size_t Size() const override { return Last().dataSize; }
	char* Grow(size_t bytes) override
	{
		char* gap;
		return fMessage->_GrowLastField(bytes, &gap) == B_OK ? gap : NULL;
	}
	char* At(size_t offset) override { return fMessage->fData + Last().dataOffset + offset; }
	void Shrink(size_t bytes) override
	{
		Last().dataSize -= (uint32)bytes;
		fMessage->fDataSize -= (uint32)bytes;
	}

	BMessage* fMessage;
	FlatHeader fHeader;
	int32 fCount = 0;
};

status_t BMessage::_Unflatten(const char* data, size_t size, int32 depth, bool trusted)
{
	// Unflattening from this message's own buffer (a nested message found in
	// it, say) must not read what it is overwriting.
	uintptr_t address = (uintptr_t)data;
	if (size > 0 && address >= (uintptr_t)fData && address < (uintptr_t)fData + fDataCapacity) {
		std::vector<char> copy(data, data + size);
		return _Unflatten(copy.data(), size, depth, trusted);
	}

	_SendNoReplyIfOwed();
	MakeEmpty();
	what = 0;
	_ResetDeliveryState();
	if (size > kMaxFlattenedSize)
		size = kMaxFlattenedSize;

	status_t status = B_NOT_A_MESSAGE;
	uint32 magic = size >= 4 ? get_uint32((const uint8*)data, false) : 0;
	if (magic == kR5Magic || magic == kR5SwappedMagic || magic == kHaikuMagic
		|| magic == kHaikuSwappedMagic) {
		Sink sink(this);
		_ReserveData(size);
		status = read_flat_message((const uint8*)data, size, depth, trusted, sink);
	}
	if (status != B_OK) {
		MakeEmpty();
		what = 0;
		_ResetDeliveryState();
	}
	return status;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
	if (buffer == NULL || size < 0) {
		_Unflatten(NULL, 0, 0, false);
		return B_BAD_VALUE;
	}
	return _Unflatten(buffer, (size_t)size, 0, false);
}

status_t BMessage::Unflatten(const char* flatBuffer)
{
	if (flatBuffer == NULL) {
		_Unflatten(NULL, 0, 0, false);
		return B_BAD_VALUE;
	}
	const uint8* bytes = (const uint8*)flatBuffer;
	uint32 magic = get_uint32(bytes, false);
	uint64 size = 4;
	if (magic == kR5Magic || magic == kR5SwappedMagic)
		size = get_uint32(bytes + 8, magic == kR5SwappedMagic);
	else if (magic == kHaikuMagic || magic == kHaikuSwappedMagic) {
		bool swap = magic == kHaikuSwappedMagic;
		size = kHaikuHeaderBaseSize + 4 * (uint64)get_uint32(bytes + 44, swap)
			+ kHaikuFieldHeaderSize * (uint64)get_uint32(bytes + 40, swap)
			+ get_uint32(bytes + 36, swap);
	}
	if (size > kMaxFlattenedSize)
		size = kMaxFlattenedSize;
	return _Unflatten(flatBuffer, (size_t)size, 0, false);
}

status_t BMessage::Unflatten(BDataIO* stream)
{
	if (stream == NULL) {
		_Unflatten(NULL, 0, 0, false);
		return B_BAD_VALUE;
	}

	// The size is read first; the rest is read as it arrives, so that a
	// stream that claims more than it holds costs no more memory than it
	// sends.
	std::vector<char> bytes(12);
	size_t got = 0;
	status_t status = stream->ReadExactly(bytes.data(), 4, &got);
	uint64 total = 0;
	if (status == B_OK) {
		uint32 magic = get_uint32((const uint8*)bytes.data(), false);
		bool r5 = magic == kR5Magic || magic == kR5SwappedMagic;
		bool haiku = magic == kHaikuMagic || magic == kHaikuSwappedMagic;
		if (!r5 && !haiku)
			status = B_NOT_A_MESSAGE;
		else if (r5) {
			status = stream->ReadExactly(bytes.data() + 4, 8, &got);
			got += 4;
			if (status == B_OK)
				total = get_uint32((const uint8*)bytes.data() + 8, magic == kR5SwappedMagic);
			if (status == B_OK && total < 12)
				status = B_BAD_DATA;
		} else {
			bool swap = magic == kHaikuSwappedMagic;
			bytes.resize(kHaikuHeaderBaseSize);
			status = stream->ReadExactly(bytes.data() + 4, kHaikuHeaderBaseSize - 4, &got);
			got += 4;
			const uint8* header = (const uint8*)bytes.data();
			if (status == B_OK) {
				total = kHaikuHeaderBaseSize + 4 * (uint64)get_uint32(header + 44, swap)
					+ kHaikuFieldHeaderSize * (uint64)get_uint32(header + 40, swap)
					+ get_uint32(header + 36, swap);
			}
		}
	} else if (status == B_BAD_DATA)
		status = B_NOT_A_MESSAGE;

	if (status == B_OK && total > kMaxStreamMessageSize)
		status = B_BAD_DATA;
	size_t have = bytes.size();
	while (status == B_OK && have < total) {
		size_t chunk = (size_t)total - have;
		size_t step = have < 65536 ? 65536 : have;
		if (chunk > step)
			chunk = step;
		bytes.resize(have + chunk);
		status = stream->ReadExactly(bytes.data() + have, chunk, &got);
		have += got;
	}
	if (status != B_OK) {
		_Unflatten(NULL, 0, 0, false);
		return status;
	}
	return _Unflatten(bytes.data(), (size_t)total, 0, false);
}
