#include <String.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

BString::BString(const char* string)
{
	SetTo(string);
}

BString::BString(const char* string, int32 maxLength)
{
	SetTo(string, maxLength);
}

BString& BString::operator=(const char* string)
{
	return SetTo(string);
}

int32 BString::CountChars() const
{
	int32 count = 0;
	for (unsigned char c : fData) {
		if ((c & 0xc0) != 0x80)
			count++;
	}
	return count;
}

BString& BString::SetTo(const char* string)
{
	if (string == nullptr)
		fData.clear();
	else
		fData.assign(string);
	return *this;
}

BString& BString::SetTo(const char* string, int32 maxLength)
{
	if (string == nullptr || maxLength <= 0) {
		fData.clear();
		return *this;
	}
	fData.assign(string, strnlen(string, (size_t)maxLength));
	return *this;
}

BString& BString::Adopt(BString& from)
{
	fData = std::move(from.fData);
	from.fData.clear();
	return *this;
}

BString& BString::Append(const char* string)
{
	if (string != nullptr)
		fData.append(string);
	return *this;
}

BString& BString::Append(const char* string, int32 length)
{
	if (string != nullptr && length > 0)
		fData.append(string, strnlen(string, (size_t)length));
	return *this;
}

BString& BString::Append(char c, int32 count)
{
	if (count > 0)
		fData.append((size_t)count, c);
	return *this;
}

BString& BString::Prepend(const char* string)
{
	if (string != nullptr)
		fData.insert(0, string);
	return *this;
}

BString& BString::Insert(const char* string, int32 position)
{
	if (string == nullptr || position < 0 || position > Length())
		return *this;
	fData.insert((size_t)position, string);
	return *this;
}

BString& BString::Truncate(int32 newLength)
{
	if (newLength >= 0 && newLength < Length())
		fData.resize((size_t)newLength);
	return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
	if (from < 0 || length <= 0 || from >= Length())
		return *this;
	fData.erase((size_t)from, (size_t)length);
	return *this;
}

BString& BString::RemoveAll(const char* string)
{
	return ReplaceAll(string, "");
}

BString& BString::ReplaceAll(const char* old, const char* replacement)
{
	if (old == nullptr || *old == '\0')
		return *this;
	if (replacement == nullptr)
		replacement = "";
	size_t oldLength = strlen(old);
	size_t newLength = strlen(replacement);
	size_t position = 0;
	while ((position = fData.find(old, position, oldLength)) != std::string::npos) {
		fData.replace(position, oldLength, replacement, newLength);
		position += newLength;
	}
	return *this;
}

BString& BString::ToLower()
{
	for (char& c : fData)
		c = (char)tolower((unsigned char)c);
	return *this;
}

BString& BString::ToUpper()
{
	for (char& c : fData)
		c = (char)toupper((unsigned char)c);
	return *this;
}

int32 BString::FindFirst(const char* string, int32 fromOffset) const
{
	if (string == nullptr || fromOffset < 0)
		return B_BAD_VALUE;
	size_t position = fData.find(string, (size_t)fromOffset);
	return position == std::string::npos ? B_ERROR : (int32)position;
}

int32 BString::FindFirst(char c) const
{
	size_t position = fData.find(c);
	return position == std::string::npos ? B_ERROR : (int32)position;
}

int32 BString::FindLast(const char* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	size_t position = fData.rfind(string);
	return position == std::string::npos ? B_ERROR : (int32)position;
}

int32 BString::FindLast(char c) const
{
	size_t position = fData.rfind(c);
	return position == std::string::npos ? B_ERROR : (int32)position;
}

BString& BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
	if (fromOffset < 0 || fromOffset > Length() || length < 0) {
		into.fData.clear();
		return into;
	}
	into.fData = fData.substr((size_t)fromOffset, (size_t)length);
	return into;
}

int BString::Compare(const char* string) const
{
	return strcmp(fData.c_str(), string != nullptr ? string : "");
}

int BString::ICompare(const char* string) const
{
	return strcasecmp(fData.c_str(), string != nullptr ? string : "");
}

BString& BString::operator<<(int32 value)
{
	char buffer[16];
	snprintf(buffer, sizeof(buffer), "%d", (int)value);
	return Append(buffer);
}

BString& BString::operator<<(uint32 value)
{
	char buffer[16];
	snprintf(buffer, sizeof(buffer), "%u", (unsigned)value);
	return Append(buffer);
}

BString& BString::operator<<(int64 value)
{
	char buffer[24];
	snprintf(buffer, sizeof(buffer), "%lld", (long long)value);
	return Append(buffer);
}

BString& BString::operator<<(uint64 value)
{
	char buffer[24];
	snprintf(buffer, sizeof(buffer), "%llu", (unsigned long long)value);
	return Append(buffer);
}

BString& BString::operator<<(float value)
{
	char buffer[48];
	snprintf(buffer, sizeof(buffer), "%.2f", value);
	return Append(buffer);
}
