// Helpers for the BMessage tests: sample files, flattening into a vector, and
// an independent writer of R5-format bytes in either byte order, with every
// choice (mini or full counts, padding bytes, header parts) left to the test.
#ifndef MESSAGE_TEST_SUPPORT_H
#define MESSAGE_TEST_SUPPORT_H

#include <Message.h>

#include <stdint.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<char> ReadSample(const char* name)
{
	std::string path = std::string(DESKNOTE_SOURCE_DIR "/tests/app/data/") + name;
	std::ifstream file(path, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

inline std::vector<char> Flattened(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	if (size < 0)
		return {};
	std::vector<char> bytes((size_t)size);
	if (message.Flatten(bytes.data(), size) != B_OK)
		return {};
	return bytes;
}

class R5Writer {
public:
	explicit R5Writer(uint32_t what = 0, bool bigEndian = false) :
		fWhat(what),
		fBigEndian(bigEndian)
	{
	}

	// Header flags, and the bytes of the parts that follow the flags byte.
	R5Writer& SetHeader(uint8_t flags, const std::vector<char>& parts = {})
	{
		fFlags = flags;
		fParts = parts;
		return *this;
	}

	// A field whose items are given as bytes already in this writer's order.
	// Variable-size items get size words and padding (filled with `pad`).
	// Counts and lengths take one byte each when mini is set and they fit.
	R5Writer& AddField(const std::string& name, uint32_t type, bool fixedSize,
		const std::vector<std::string>& items, bool mini = true, char pad = 0)
	{
		std::string data;
		for (const std::string& item : items) {
			if (fixedSize) {
				data += item;
				continue;
			}
			std::vector<char> size;
			Put32(size, (uint32_t)item.size());
			data.append(size.begin(), size.end());
			data += item;
			data.append((8 - (4 + item.size()) % 8) % 8, pad);
		}
		return AddRawField(name, type, fixedSize, (uint32_t)items.size(), data, mini);
	}

	// A field with its data bytes exactly as given.
	R5Writer& AddRawField(const std::string& name, uint32_t type, bool fixedSize,
		uint32_t count, const std::string& data, bool mini = true)
	{
		fFields.push_back(Field{name, type, fixedSize, count, data, mini});
		return *this;
	}

	std::vector<char> Bytes() const
	{
		std::vector<char> body;
		for (Field field : fFields) {
			field.mini = field.mini && field.count < 256 && field.data.size() < 256;
			uint8_t flags = 0x01;
			if (field.mini)
				flags |= 0x02;
			if (field.fixedSize)
				flags |= 0x04;
			if (field.count == 1)
				flags |= 0x08;
			body.push_back((char)flags);
			Put32(body, field.type);
			if (field.count != 1)
				PutNumber(body, field.count, field.mini);
			PutNumber(body, (uint32_t)field.data.size(), field.mini);
			body.push_back((char)field.name.size());
			body.insert(body.end(), field.name.begin(), field.name.end());
			body.insert(body.end(), field.data.begin(), field.data.end());
		}
		body.push_back(0);

		std::vector<char> header;
		Put32(header, (uint32_t)(17 + fParts.size() + body.size()));
		Put32(header, fWhat);
		header.push_back((char)fFlags);
		header.insert(header.end(), fParts.begin(), fParts.end());

		std::vector<char> bytes;
		Put32(bytes, 'FOB1');
		Put32(bytes, Checksum(header));
		bytes.insert(bytes.end(), header.begin(), header.end());
		bytes.insert(bytes.end(), body.begin(), body.end());
		return bytes;
	}

	// Numbers in this writer's byte order, for items and header parts.
	std::string Int32(int32_t value) const
	{
		std::vector<char> out;
		Put32(out, (uint32_t)value);
		return std::string(out.begin(), out.end());
	}
	std::string Float(float value) const
	{
		uint32_t bits;
		memcpy(&bits, &value, sizeof(bits));
		return Int32((int32_t)bits);
	}
	std::string Int16(int16_t value) const
	{
		uint16_t bits = (uint16_t)value;
		char bytes[2];
		bytes[0] = (char)(fBigEndian ? bits >> 8 : bits);
		bytes[1] = (char)(fBigEndian ? bits : bits >> 8);
		return std::string(bytes, 2);
	}
	std::string Int64(int64_t value) const
	{
		uint64_t bits = (uint64_t)value;
		std::string out;
		for (int i = 0; i < 8; i++) {
			int shift = fBigEndian ? 8 * (7 - i) : 8 * i;
			out += (char)(bits >> shift);
		}
		return out;
	}
	std::string Double(double value) const
	{
		int64_t bits;
		memcpy(&bits, &value, sizeof(bits));
		return Int64(bits);
	}

	void Put32(std::vector<char>& out, uint32_t value) const
	{
		for (int i = 0; i < 4; i++) {
			int shift = fBigEndian ? 8 * (3 - i) : 8 * i;
			out.push_back((char)(value >> shift));
		}
	}

private:
	struct Field {
		std::string name;
		uint32_t type;
		bool fixedSize;
		uint32_t count;
		std::string data;
		bool mini;
	};

	void PutNumber(std::vector<char>& out, uint32_t value, bool mini) const
	{
		if (mini)
			out.push_back((char)value);
		else
			Put32(out, value);
	}

	uint32_t Checksum(const std::vector<char>& header) const
	{
		uint32_t sum = 0;
		size_t i = 0;
		for (; i + 4 <= header.size(); i += 4) {
			sum += ((uint32_t)(uint8_t)header[i] << 24)
				| ((uint32_t)(uint8_t)header[i + 1] << 16)
				| ((uint32_t)(uint8_t)header[i + 2] << 8) | (uint8_t)header[i + 3];
		}
		uint32_t rest = 0;
		for (; i < header.size(); i++)
			rest = (rest << 8) + (uint8_t)header[i];
		return sum + rest;
	}

	uint32_t fWhat;
	bool fBigEndian;
	uint8_t fFlags = 0x01;
	std::vector<char> fParts;
	std::vector<Field> fFields;
};

#endif  // MESSAGE_TEST_SUPPORT_H
