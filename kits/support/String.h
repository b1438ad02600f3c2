// A string of bytes (UTF-8 by convention) that owns its storage.
#ifndef _B_STRING_H
#define _B_STRING_H

#include <SupportDefs.h>

#include <string.h>

#include <string>

class _EXPORT BString {
public:
	BString() = default;
	BString(const char* string);
	BString(const char* string, int32 maxLength);
	BString(const BString& other) = default;
	BString(BString&& other) noexcept = default;
	~BString() = default;

	BString& operator=(const BString& other) = default;
	BString& operator=(BString&& other) noexcept = default;
	BString& operator=(const char* string);

	// Never null: an empty string reads "".
	const char* String() const { return fData.c_str(); }
	int32 Length() const { return (int32)fData.size(); }
	// Number of UTF-8 characters.
	int32 CountChars() const;
	bool IsEmpty() const { return fData.empty(); }

	BString& SetTo(const char* string);
	BString& SetTo(const char* string, int32 maxLength);
	BString& Adopt(BString& from);

	BString& Append(const char* string);
	BString& Append(const char* string, int32 length);
	BString& Append(const BString& string) { return Append(string.String(), string.Length()); }
	BString& Append(char c, int32 count);
	BString& Prepend(const char* string);
	BString& Insert(const char* string, int32 position);
	BString& Truncate(int32 newLength);
	BString& Remove(int32 from, int32 length);
	BString& RemoveAll(const char* string);
	BString& ReplaceAll(const char* old, const char* replacement);
	BString& ToLower();
	BString& ToUpper();

	// Index of the first or last occurrence, or B_ERROR.
	int32 FindFirst(const char* string, int32 fromOffset = 0) const;
	int32 FindFirst(char c) const;
	int32 FindLast(const char* string) const;
	int32 FindLast(char c) const;

	BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;

	char ByteAt(int32 index) const { return index >= 0 && index < Length() ? fData[index] : 0; }
	char operator[](int32 index) const { return fData[index]; }

	int Compare(const char* string) const;
	int Compare(const BString& string) const { return Compare(string.String()); }
	int ICompare(const char* string) const;

	bool operator==(const BString& other) const { return fData == other.fData; }
	bool operator!=(const BString& other) const { return fData != other.fData; }
	bool operator<(const BString& other) const { return fData < other.fData; }
	bool operator==(const char* other) const { return Compare(other) == 0; }
	bool operator!=(const char* other) const { return Compare(other) != 0; }

	BString& operator+=(const char* string) { return Append(string); }
	BString& operator+=(const BString& string) { return Append(string); }
	BString& operator+=(char c) { return Append(c, 1); }

	BString& operator<<(const char* string) { return Append(string); }
	BString& operator<<(const BString& string) { return Append(string); }
	BString& operator<<(char c) { return Append(c, 1); }
	BString& operator<<(int32 value);
	BString& operator<<(uint32 value);
	BString& operator<<(int64 value);
	BString& operator<<(uint64 value);
	BString& operator<<(float value);

	const std::string& StdString() const { return fData; }

private:
	std::string fData;
};

#endif  // _B_STRING_H
