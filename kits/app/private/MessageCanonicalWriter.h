// CanonicalWriter: a sink for the message readers (MessageReader.h) that
// writes the message it is given as BMessage::Flatten() would write it once
// read: R5, little-endian, the header that its delivery state asks for,
// each field in the short form when it fits, values padded with zeros. It
// is how a nested message is read: the bytes go straight into the values
// of the field that holds it, with no BMessage in between.
//
// The field names are checked to be distinct as they come (a hash table of
// them, keyed as the message index's), and the fields counted against
// kMaxFieldCount.
//
// Ownership: writes into out, which it does not own and which must outlive
// it. Threading: one thread.
#ifndef _MESSAGE_CANONICAL_WRITER_H
#define _MESSAGE_CANONICAL_WRITER_H

#include "MessageReader.h"

#include <string_view>
#include <vector>

namespace BPrivate {

class CanonicalWriter : public FieldSink {
public:
	explicit CanonicalWriter(FlatOutput& out) : fOut(out) {}

	status_t Begin(const FlatHeader& header) override;
	status_t BeginField(const char* name, size_t nameLength, type_code type, uint32 itemSize,
		uint32 count) override;
	FlatOutput& Values() override { return fOut; }
	status_t EndField() override;
	status_t End() override;

private:
	FlatOutput& fOut;
	// Where the message starts in fOut, and its header's size.
	size_t fStart = 0;
	size_t fHeaderSize = 0;
	int32 fSpecifierCount = -1;
	// The field being read: where its header starts, where its values do.
	size_t fFieldStart = 0;
	size_t fValuesStart = 0;
	uint32 fFieldCount = 0;
	uint32 fFieldValueCount = 0;
	uint8 fFieldNameLength = 0;
	int32 fSpecifiersSeen = -1;
	// The names so far, their hashes, and a table of their indexes (-1 for
	// none; a power of two, at most half full).
	std::vector<std::string_view> fNames;
	std::vector<uint32> fHashes;
	std::vector<int32> fSlots;

	// False when the message has the name already.
	bool _AddName(const char* name, size_t length);
};

}  // namespace BPrivate

#endif  // _MESSAGE_CANONICAL_WRITER_H
