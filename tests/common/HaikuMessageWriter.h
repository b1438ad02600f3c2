// HaikuMessageWriter: builds the bytes of a message in Haiku's native
// flattened format ('1FMH'), so that tests can feed real Haiku data to
// BMessage::Unflatten and to anything that reads attributes or resources.
//
// Header-only and independent of the kits. Little-endian by default;
// SetBigEndian(true) writes every number in big-endian order instead, as a
// big-endian Haiku machine would.
//
//	HaikuMessageWriter nested('abcd');
//	nested.AddString("name", {"inner"});
//	HaikuMessageWriter writer;
//	writer.AddInt32("be:bgndimginfoworkspaces", {1, 2})
//		.AddMessage("child", nested);
//	std::vector<char> bytes = writer.Bytes();
//
// Values are kept as given and encoded when Bytes() is called, so nested
// messages always take their parent's byte order.
//
// Layout written (all packed): a 68-byte header (format, what, flags, target
// token, current specifier, area, reply port, reply target, reply team, data
// size, field count, hash table size 5, five buckets), one 24-byte header per
// field (flags, name length with NUL, type, count, data size, name offset,
// next field in the hash chain), then the data area: for each field its
// NUL-terminated name and its values. Fixed-size values are packed; each
// variable-size value is a uint32 length and its bytes, with no padding.
// Fields chain into buckets by the name hash, a new field at the end of its
// chain, as Haiku does.
#ifndef HAIKU_MESSAGE_WRITER_H
#define HAIKU_MESSAGE_WRITER_H

#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

class HaikuMessageWriter {
public:
	// Message flag bits of the Haiku header.
	enum {
		kFlagValid = 0x01,
		kFlagReplyRequired = 0x02,
		kFlagReplyDone = 0x04,
		kFlagIsReply = 0x08,
		kFlagWasDelivered = 0x10,
		kFlagHasSpecifiers = 0x20,
		kFlagWasDropped = 0x40
	};
	static const uint32_t kHashTableSize = 5;

	explicit HaikuMessageWriter(uint32_t what = 0) : fWhat(what) {}

	HaikuMessageWriter& SetBigEndian(bool bigEndian)
	{
		fBigEndian = bigEndian;
		return *this;
	}

	// Header values other than what; defaults are those of a fresh message
	// (flags valid, every token, index, port and team -1).
	HaikuMessageWriter& SetHeader(uint32_t flags, int32_t target = -1,
		int32_t currentSpecifier = -1, int32_t replyPort = -1, int32_t replyTarget = -1,
		int32_t replyTeam = -1)
	{
		fFlags = flags;
		fTarget = target;
		fCurrentSpecifier = currentSpecifier;
		fReplyPort = replyPort;
		fReplyTarget = replyTarget;
		fReplyTeam = replyTeam;
		return *this;
	}

	HaikuMessageWriter& AddInt32(const char* name, std::initializer_list<int32_t> values)
	{
		Field field = NewField(name, 'LONG', true, 4);
		for (int32_t value : values)
			field.units.push_back((uint32_t)value);
		return Add(field);
	}

	HaikuMessageWriter& AddBool(const char* name, std::initializer_list<bool> values)
	{
		Field field = NewField(name, 'BOOL', true, 1);
		for (bool value : values)
			field.units.push_back(value ? 1 : 0);
		return Add(field);
	}

	HaikuMessageWriter& AddFloat(const char* name, std::initializer_list<float> values)
	{
		Field field = NewField(name, 'FLOT', true, 4);
		for (float value : values)
			field.units.push_back(FloatBits(value));
		return Add(field);
	}

	// One rectangle: left, top, right, bottom.
	HaikuMessageWriter& AddRect(const char* name, float left, float top, float right,
		float bottom)
	{
		Field field = NewField(name, 'RECT', true, 4);
		field.units = {FloatBits(left), FloatBits(top), FloatBits(right), FloatBits(bottom)};
		field.count = 1;
		fFields.push_back(field);
		return *this;
	}

	// Strings are stored with their NUL.
	HaikuMessageWriter& AddString(const char* name, std::initializer_list<const char*> values)
	{
		std::vector<std::string> items;
		for (const char* value : values)
			items.emplace_back(value, strlen(value) + 1);
		return AddVariable(name, 'CSTR', items);
	}

	// One nested message; it is written in this writer's byte order.
	HaikuMessageWriter& AddMessage(const char* name, const HaikuMessageWriter& nested)
	{
		Field field = NewField(name, 'MSGG', false, 0);
		field.messages.push_back(nested);
		field.count = 1;
		fFields.push_back(field);
		return *this;
	}

	// Any field, its data bytes exactly as given: fixed-size values in this
	// writer's byte order, or for a variable-size field each item's uint32
	// length and bytes.
	HaikuMessageWriter& AddField(const char* name, uint32_t type, bool fixedSize,
		uint32_t count, const std::vector<char>& data)
	{
		Field field = NewField(name, type, fixedSize, 0);
		field.count = count;
		field.raw = data;
		fFields.push_back(field);
		return *this;
	}

	// Any variable-size field, one item per string.
	HaikuMessageWriter& AddVariable(const char* name, uint32_t type,
		const std::vector<std::string>& items)
	{
		Field field = NewField(name, type, false, 0);
		field.items = items;
		field.count = (uint32_t)items.size();
		fFields.push_back(field);
		return *this;
	}

	// The name hash that picks a field's bucket.
	static uint32_t NameHash(const char* name)
	{
		uint32_t result = 0;
		for (const unsigned char* c = (const unsigned char*)name; *c != 0; c++) {
			result = (result << 7) ^ (result >> 24);
			result ^= *c;
		}
		result ^= result << 12;
		return result;
	}

	std::vector<char> Bytes() const
	{
		int32_t buckets[kHashTableSize];
		int32_t tails[kHashTableSize];
		for (uint32_t i = 0; i < kHashTableSize; i++)
			buckets[i] = tails[i] = -1;
		std::vector<int32_t> next(fFields.size(), -1);
		for (size_t i = 0; i < fFields.size(); i++) {
			uint32_t bucket = NameHash(fFields[i].name.c_str()) % kHashTableSize;
			if (buckets[bucket] < 0)
				buckets[bucket] = (int32_t)i;
			else
				next[(size_t)tails[bucket]] = (int32_t)i;
			tails[bucket] = (int32_t)i;
		}

		std::vector<char> fieldHeaders;
		std::vector<char> dataArea;
		for (size_t i = 0; i < fFields.size(); i++) {
			const Field& field = fFields[i];
			std::vector<char> data = Encode(field);
			uint32_t nameOffset = (uint32_t)dataArea.size();
			dataArea.insert(dataArea.end(), field.name.begin(), field.name.end());
			dataArea.push_back(0);
			dataArea.insert(dataArea.end(), data.begin(), data.end());

			Put16(fieldHeaders, field.fixedSize ? 0x0003 : 0x0001);
			Put16(fieldHeaders, (uint16_t)(field.name.size() + 1));
			Put32(fieldHeaders, field.type);
			Put32(fieldHeaders, field.count);
			Put32(fieldHeaders, (uint32_t)data.size());
			Put32(fieldHeaders, nameOffset);
			Put32(fieldHeaders, (uint32_t)next[i]);
		}

		std::vector<char> bytes;
		Put32(bytes, '1FMH');
		Put32(bytes, fWhat);
		Put32(bytes, fFlags);
		Put32(bytes, (uint32_t)fTarget);
		Put32(bytes, (uint32_t)fCurrentSpecifier);
		Put32(bytes, (uint32_t)-1);
		Put32(bytes, (uint32_t)fReplyPort);
		Put32(bytes, (uint32_t)fReplyTarget);
		Put32(bytes, (uint32_t)fReplyTeam);
		Put32(bytes, (uint32_t)dataArea.size());
		Put32(bytes, (uint32_t)fFields.size());
		Put32(bytes, kHashTableSize);
		for (uint32_t i = 0; i < kHashTableSize; i++)
			Put32(bytes, (uint32_t)buckets[i]);
		bytes.insert(bytes.end(), fieldHeaders.begin(), fieldHeaders.end());
		bytes.insert(bytes.end(), dataArea.begin(), dataArea.end());
		return bytes;
	}

	// Appends a number in this writer's byte order; for building the data of
	// AddField().
	void Put16(std::vector<char>& out, uint16_t value) const
	{
		for (int i = 0; i < 2; i++) {
			int shift = fBigEndian ? 8 * (1 - i) : 8 * i;
			out.push_back((char)(value >> shift));
		}
	}
	void Put32(std::vector<char>& out, uint32_t value) const
	{
		for (int i = 0; i < 4; i++) {
			int shift = fBigEndian ? 8 * (3 - i) : 8 * i;
			out.push_back((char)(value >> shift));
		}
	}
	void PutFloat(std::vector<char>& out, float value) const
	{
		uint32_t bits;
		memcpy(&bits, &value, sizeof(bits));
		Put32(out, bits);
	}

private:
	struct Field {
		std::string name;
		uint32_t type;
		bool fixedSize;
		uint32_t count;
		// Fixed-size values: numbers of unitSize bytes each, or raw bytes.
		size_t unitSize;
		std::vector<uint64_t> units;
		std::vector<char> raw;
		// Variable-size values: bytes, or nested messages.
		std::vector<std::string> items;
		std::vector<HaikuMessageWriter> messages;
	};

	static Field NewField(const char* name, uint32_t type, bool fixedSize, size_t unitSize)
	{
		Field field;
		field.name = name;
		field.type = type;
		field.fixedSize = fixedSize;
		field.count = 0;
		field.unitSize = unitSize;
		return field;
	}

	HaikuMessageWriter& Add(Field& field)
	{
		field.count = (uint32_t)field.units.size();
		fFields.push_back(field);
		return *this;
	}

	static uint64_t FloatBits(float value)
	{
		uint32_t bits;
		memcpy(&bits, &value, sizeof(bits));
		return bits;
	}

	std::vector<char> Encode(const Field& field) const
	{
		std::vector<char> data = field.raw;
		for (uint64_t unit : field.units) {
			for (size_t i = 0; i < field.unitSize; i++) {
				size_t byte = fBigEndian ? field.unitSize - 1 - i : i;
				data.push_back((char)(unit >> (8 * byte)));
			}
		}
		std::vector<std::string> items = field.items;
		for (HaikuMessageWriter nested : field.messages) {
			nested.fBigEndian = fBigEndian;
			std::vector<char> bytes = nested.Bytes();
			items.emplace_back(bytes.begin(), bytes.end());
		}
		for (const std::string& item : items) {
			Put32(data, (uint32_t)item.size());
			data.insert(data.end(), item.begin(), item.end());
		}
		return data;
	}

	uint32_t fWhat;
	uint32_t fFlags = kFlagValid;
	int32_t fTarget = -1;
	int32_t fCurrentSpecifier = -1;
	int32_t fReplyPort = -1;
	int32_t fReplyTarget = -1;
	int32_t fReplyTeam = -1;
	bool fBigEndian = false;
	std::vector<Field> fFields;
};

#endif  // HAIKU_MESSAGE_WRITER_H
