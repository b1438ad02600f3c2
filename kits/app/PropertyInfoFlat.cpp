// BPropertyInfo: the flattened form (see PropertyInfo.h), written in the
// host's byte order and read in either. What is read comes from peers: every
// count and string is checked against the bytes that remain before anything
// is allocated for it.

#include <PropertyInfo.h>

#include <stdlib.h>
#include <string.h>

#include <new>

namespace {

const int32 kMaxCommands = 10;
const int32 kMaxSpecifiers = 10;
const int32 kMaxTypes = 10;
const int32 kMaxCompoundTypes = 3;
const int32 kMaxPairs = 5;

const uint32 kHasProperties = 0x1;
const uint32 kHasValues = 0x2;

// The least bytes one flattened entry takes: two empty strings, extra_data,
// two ended lists; then the types and compound types.
const size_t kMinPropertySize = 2 + 4 + 4 + 4 + 4 + 4;
// kind, value, two empty strings, extra_data.
const size_t kMinValueSize = 2 + 4 + 2 + 4;

class Writer {
public:
	Writer(char* buffer) : fBuffer(buffer), fSize(0) {}

	void Int32(uint32 value)
	{
		if (fBuffer != NULL)
			memcpy(fBuffer + fSize, &value, 4);
		fSize += 4;
	}

	void Int16(uint16 value)
	{
		if (fBuffer != NULL)
			memcpy(fBuffer + fSize, &value, 2);
		fSize += 2;
	}

	void String(const char* string)
	{
		if (string == NULL)
			string = "";
		size_t length = strlen(string) + 1;
		if (fBuffer != NULL)
			memcpy(fBuffer + fSize, string, length);
		fSize += length;
	}

	// The values up to the first 0 (at most max of them), then a 0.
	void List(const uint32* values, int32 max)
	{
		for (int32 i = 0; i < max && values[i] != 0; i++)
			Int32(values[i]);
		Int32(0);
	}

	size_t Size() const { return fSize; }

private:
	char* fBuffer;
	size_t fSize;
};

class Reader {
public:
	Reader(const uint8* data, size_t size, bool swap) :
		fData(data),
		fSize(size),
		fOffset(0),
		fSwap(swap),
		fFailed(false)
	{
	}

	bool Failed() const { return fFailed; }
	size_t Remaining() const { return fSize - fOffset; }

	uint32 Int32()
	{
		if (Remaining() < 4) {
			fFailed = true;
			return 0;
		}
		uint32 value;
		memcpy(&value, fData + fOffset, 4);
		fOffset += 4;
		return fSwap ? __builtin_bswap32(value) : value;
	}

	uint16 Int16()
	{
		if (Remaining() < 2) {
			fFailed = true;
			return 0;
		}
		uint16 value;
		memcpy(&value, fData + fOffset, 2);
		fOffset += 2;
		return fSwap ? __builtin_bswap16(value) : value;
	}

	// Whether the next four bytes are a 0 (the end of a list); consumed
	// when they are.
	bool EndOfList()
	{
		if (Remaining() >= 4 && memcmp(fData + fOffset, "\0\0\0\0", 4) == 0) {
			fOffset += 4;
			return true;
		}
		if (Remaining() < 4)
			fFailed = true;
		return false;
	}

	// A copy of the NUL-terminated string (malloc), NULL on failure.
	char* String()
	{
		if (fFailed)
			return NULL;
		const void* end = memchr(fData + fOffset, '\0', Remaining());
		if (end == NULL) {
			fFailed = true;
			return NULL;
		}
		size_t length = (size_t)(static_cast<const uint8*>(end) - (fData + fOffset));
		char* copy = static_cast<char*>(malloc(length + 1));
		if (copy == NULL) {
			fFailed = true;
			return NULL;
		}
		memcpy(copy, fData + fOffset, length + 1);
		fOffset += length + 1;
		return copy;
	}

	// Up to max values ended by a 0; a longer list fails.
	void List(uint32* values, int32 max)
	{
		for (int32 i = 0; !fFailed; i++) {
			uint32 value = Int32();
			if (value == 0)
				return;
			if (i == max) {
				fFailed = true;
				return;
			}
			values[i] = value;
		}
	}

private:
	const uint8* fData;
	size_t fSize;
	size_t fOffset;
	bool fSwap;
	bool fFailed;
};

size_t Write(Writer& out, const property_info* properties, int32 propertyCount,
	const value_info* values, int32 valueCount)
{
	uint32 flags = (properties != NULL ? kHasProperties : 0)
		| (values != NULL ? kHasValues : 0);
	out.Int32((uint32)propertyCount);
	out.Int32(flags);
	for (int32 i = 0; i < propertyCount; i++) {
		out.String(properties[i].name);
		out.String(properties[i].usage);
		out.Int32(properties[i].extra_data);
		out.List(properties[i].commands, kMaxCommands);
		out.List(properties[i].specifiers, kMaxSpecifiers);
	}
	for (int32 i = 0; i < propertyCount; i++) {
		out.List(properties[i].types, kMaxTypes);
		for (int32 c = 0; c < kMaxCompoundTypes; c++) {
			const compound_type& compound = properties[i].ctypes[c];
			if (compound.pairs[0].name == NULL)
				break;
			for (int32 p = 0; p < kMaxPairs && compound.pairs[p].name != NULL; p++) {
				out.String(compound.pairs[p].name);
				out.Int32(compound.pairs[p].type);
			}
			out.Int32(0);
		}
		out.Int32(0);
	}
	if (values != NULL) {
		out.Int32((uint32)valueCount);
		for (int32 i = 0; i < valueCount; i++) {
			out.Int16((uint16)values[i].kind);
			out.Int32(values[i].value);
			out.String(values[i].name);
			out.String(values[i].usage);
			out.Int32(values[i].extra_data);
		}
	}
	return out.Size();
}

}  // namespace

ssize_t BPropertyInfo::FlattenedSize() const
{
	Writer counter(NULL);
	return (ssize_t)Write(counter, fProperties, fPropertyCount, fValues, fValueCount);
}

status_t BPropertyInfo::Flatten(void* buffer, ssize_t size) const
{
	if (buffer == NULL || size < FlattenedSize())
		return B_BAD_VALUE;
	Writer out(static_cast<char*>(buffer));
	Write(out, fProperties, fPropertyCount, fValues, fValueCount);
	return B_OK;
}

status_t BPropertyInfo::Unflatten(type_code code, const void* buffer, ssize_t size)
{
	if (!AllowsTypeCode(code))
		return B_BAD_TYPE;
	if (buffer == NULL || size < 8)
		return B_BAD_VALUE;
	_FreeTables();

	const uint8* data = static_cast<const uint8*>(buffer);
	uint32 flags;
	memcpy(&flags, data + 4, 4);
	// Only the two low bits are flags: a writer of the other byte order
	// shows them in the high byte.
	bool swap = (flags & ~(kHasProperties | kHasValues)) != 0;
	if (swap && (__builtin_bswap32(flags) & ~(kHasProperties | kHasValues)) != 0)
		return B_BAD_DATA;

	Reader in(data, (size_t)size, swap);
	uint32 propertyCount = in.Int32();
	flags = in.Int32();
	if (propertyCount > in.Remaining() / kMinPropertySize
		|| (propertyCount > 0 && (flags & kHasProperties) == 0))
		return B_BAD_DATA;

	// Zeroed, so that a table left half read frees cleanly.
	property_info* properties = NULL;
	if ((flags & kHasProperties) != 0) {
		properties = new (std::nothrow) property_info[propertyCount + 1]();
		if (properties == NULL)
			return B_NO_MEMORY;
	}
	fProperties = properties;
	fPropertyCount = (int32)propertyCount;
	fOwnStrings = true;

	for (uint32 i = 0; i < propertyCount && !in.Failed(); i++) {
		properties[i].name = in.String();
		properties[i].usage = in.String();
		properties[i].extra_data = in.Int32();
		in.List(properties[i].commands, kMaxCommands);
		in.List(properties[i].specifiers, kMaxSpecifiers);
	}
	for (uint32 i = 0; i < propertyCount && !in.Failed(); i++) {
		in.List(properties[i].types, kMaxTypes);
		for (int32 c = 0; !in.Failed() && !in.EndOfList(); c++) {
			if (c == kMaxCompoundTypes) {
				_FreeTables();
				return B_BAD_DATA;
			}
			compound_type& compound = properties[i].ctypes[c];
			for (int32 p = 0; !in.Failed() && !in.EndOfList(); p++) {
				if (p == kMaxPairs) {
					_FreeTables();
					return B_BAD_DATA;
				}
				compound.pairs[p].name = in.String();
				compound.pairs[p].type = in.Int32();
				// A pair is named: an empty name followed by a type whose
				// first bytes are 0 would read back as the list's end.
				if (compound.pairs[p].name != NULL && compound.pairs[p].name[0] == '\0') {
					_FreeTables();
					return B_BAD_DATA;
				}
			}
		}
	}

	if (!in.Failed() && (flags & kHasValues) != 0) {
		uint32 valueCount = in.Int32();
		if (valueCount > in.Remaining() / kMinValueSize) {
			_FreeTables();
			return B_BAD_DATA;
		}
		value_info* values = new (std::nothrow) value_info[valueCount + 1]();
		if (values == NULL) {
			_FreeTables();
			return B_NO_MEMORY;
		}
		fValues = values;
		fValueCount = (int32)valueCount;
		for (uint32 i = 0; i < valueCount && !in.Failed(); i++) {
			// Only the two kinds there are.
			uint16 kind = in.Int16();
			if (kind != B_COMMAND_KIND && kind != B_TYPE_CODE_KIND) {
				_FreeTables();
				return B_BAD_DATA;
			}
			values[i].kind = (value_kind)kind;
			values[i].value = in.Int32();
			values[i].name = in.String();
			values[i].usage = in.String();
			values[i].extra_data = in.Int32();
		}
	}

	if (in.Failed() || in.Remaining() != 0) {
		_FreeTables();
		return B_BAD_DATA;
	}
	return B_OK;
}
