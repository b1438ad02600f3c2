// BPropertyInfo: the tables, matching requests against them, printing.
// Flattening is in PropertyInfoFlat.cpp.

#include <PropertyInfo.h>

#include <Message.h>
#include <String.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// These limits equal the array sizes in property_info and compound_type. A full array has no
// closing 0 or NULL, so each loop over one tests its bound before it reads the element.
const int32 kMaxCommands = 10;
const int32 kMaxSpecifiers = 10;
const int32 kMaxTypes = 10;
const int32 kMaxCompoundTypes = 3;
const int32 kMaxPairs = 5;

// Works for both table types because each has a name field. Nothing bounds the walk, so a table
// without a closing NULL name would be read past its end. A NULL table counts as empty.
template<typename Entry>
int32 CountEntries(const Entry* table)
{
	int32 count = 0;
	if (table != NULL) {
		while (table[count].name != NULL)
			count++;
	}
	return count;
}

// A four-character code as text when it is printable, else in hex.
void PrintCode(uint32 code, char* text, size_t size)
{
	// Shifting takes the high byte first, so 0x53435444 gives SCTD whatever the host's byte order.
	char characters[5] = {(char)(code >> 24), (char)(code >> 16), (char)(code >> 8), (char)code,
		'\0'};
	bool printable = true;
	for (int i = 0; i < 4; i++)
		printable = printable && characters[i] >= 0x20 && characters[i] < 0x7f;
	// One unprintable byte sends the whole code to hex: 1 becomes 0x00000001. That is ten
	// characters and a NUL, which fits the callers' 16-byte buffer.
	if (printable)
		snprintf(text, size, "%s", characters);
	else
		snprintf(text, size, "0x%08x", (unsigned)code);
}

// The result is either a constant string or the caller's text buffer, so it must be used before
// that buffer is written again. A form past the table, such as 8, comes back as its decimal
// number.
const char* SpecifierName(uint32 form, char* text, size_t size)
{
	static const char* const kNames[] = {"none", "DIRECT", "INDEX", "REVERSE_INDEX", "RANGE",
		"REVERSE_RANGE", "NAME", "ID"};
	if (form < sizeof(kNames) / sizeof(kNames[0]))
		return kNames[form];
	snprintf(text, size, "%u", (unsigned)form);
	return text;
}

// Prints one line without the spaces that padding leaves at its end.
__attribute__((format(printf, 1, 2))) void PrintLine(const char* format, ...)
{
	char line[1024];
	va_list arguments;
	va_start(arguments, format);
	// A longer line is cut to 1023 characters, and the NUL that is always written lets strlen()
	// below work.
	vsnprintf(line, sizeof(line), format, arguments);
	va_end(arguments);
	size_t length = strlen(line);
	while (length > 0 && line[length - 1] == ' ')
		line[--length] = '\0';
	printf("%s\n", line);
}

}  // namespace

// The entries are counted once, here. Adding to or shortening a table afterwards does not change
// what the other methods see.
BPropertyInfo::BPropertyInfo(property_info* properties, value_info* values, bool freeOnDelete) :
	fProperties(properties),
	fValues(values),
	fPropertyCount(CountEntries(properties)),
	fValueCount(CountEntries(values)),
	fFreeOnDelete(freeOnDelete),
	fOwnStrings(false)
{
}

BPropertyInfo::~BPropertyInfo()
{
	_FreeTables();
}

// Shared by the destructor and Unflatten(). It ends by resetting every field, so a second call
// does nothing and the object stays usable as an empty table.
void BPropertyInfo::_FreeTables()
{
	if (fOwnStrings) {
		for (int32 i = 0; i < fPropertyCount; i++) {
			free(const_cast<char*>(fProperties[i].name));
			free(const_cast<char*>(fProperties[i].usage));
			// Visits every slot instead of stopping at the first NULL name, as a table may be only
			// partly filled. Unused slots are NULL, which free() ignores.
			for (int32 c = 0; c < kMaxCompoundTypes; c++) {
				for (int32 p = 0; p < kMaxPairs; p++)
					free(const_cast<char*>(fProperties[i].ctypes[c].pairs[p].name));
			}
		}
		for (int32 i = 0; i < fValueCount; i++) {
			free(const_cast<char*>(fValues[i].name));
			free(const_cast<char*>(fValues[i].usage));
		}
	}
	// Unflatten() sets only fOwnStrings, so either flag must lead to the arrays being deleted. The
	// strings had to go first, since they are reached through the arrays.
	if (fFreeOnDelete || fOwnStrings) {
		delete[] fProperties;
		delete[] fValues;
	}
	fProperties = NULL;
	fValues = NULL;
	fPropertyCount = 0;
	fValueCount = 0;
	fFreeOnDelete = false;
	fOwnStrings = false;
}

bool BPropertyInfo::FindCommand(uint32 what, int32 index, property_info* info)
{
	// The wildcard is tested before index, so such an entry matches at any index. After this test
	// a nonzero index can only fail, even if the command is listed.
	if (info->commands[0] == 0)
		return true;
	if (index != 0)
		return false;
	for (int32 i = 0; i < kMaxCommands && info->commands[i] != 0; i++) {
		if (info->commands[i] == what)
			return true;
	}
	return false;
}

bool BPropertyInfo::FindSpecifier(uint32 form, property_info* info)
{
	// Unlike FindCommand(), this has no index to consider: an empty list takes every form,
	// otherwise the form must be listed.
	if (info->specifiers[0] == 0)
		return true;
	for (int32 i = 0; i < kMaxSpecifiers && info->specifiers[i] != 0; i++) {
		if (info->specifiers[i] == form)
			return true;
	}
	return false;
}

int32 BPropertyInfo::FindMatch(BMessage* message, int32 index, BMessage* specifier, int32 form,
	const char* property, void* data) const
{
	(void)specifier;
	if (message == NULL || property == NULL)
		return B_ERROR;
	// Table order decides between entries that share a name: the first one to pass all three tests
	// wins, so a wildcard entry hides later ones of its name. Names are compared with case.
	for (int32 i = 0; i < fPropertyCount; i++) {
		property_info* info = &fProperties[i];
		if (strcmp(info->name, property) != 0 || !FindCommand(message->what, index, info)
			|| !FindSpecifier((uint32)form, info))
			continue;
		// Written as a uint32, so data must point to room for one. It is left untouched when
		// nothing matches.
		if (data != NULL)
			*static_cast<uint32*>(data) = info->extra_data;
		return i;
	}
	return B_ERROR;
}

bool BPropertyInfo::IsFixedSize() const
{
	return false;
}

type_code BPropertyInfo::TypeCode() const
{
	return B_PROPERTY_INFO_TYPE;
}

bool BPropertyInfo::AllowsTypeCode(type_code code) const
{
	return code == B_PROPERTY_INFO_TYPE;
}

void BPropertyInfo::PrintToStream() const
{
	PrintLine("%-20s %-24s %-28s %s", "property", "commands", "specifiers", "types");
	printf("%s\n",
		"-----------------------------------------------------------------"
		"---------------");
	// One buffer serves every code and number below. Each is appended to a BString before the next
	// overwrites it.
	char text[16];
	for (int32 i = 0; i < fPropertyCount; i++) {
		const property_info& info = fProperties[i];
		BString commands, specifiers, types;
		for (int32 c = 0; c < kMaxCommands && info.commands[c] != 0; c++) {
			PrintCode(info.commands[c], text, sizeof(text));
			commands << (c > 0 ? " " : "") << text;
		}
		if (commands.Length() == 0)
			commands = "(any)";
		for (int32 s = 0; s < kMaxSpecifiers && info.specifiers[s] != 0; s++)
			specifiers << (s > 0 ? " " : "")
					   << SpecifierName(info.specifiers[s], text, sizeof(text));
		if (specifiers.Length() == 0)
			specifiers = "(any)";
		for (int32 t = 0; t < kMaxTypes && info.types[t] != 0; t++) {
			PrintCode(info.types[t], text, sizeof(text));
			types << (t > 0 ? " " : "") << text;
		}
		// The first compound type without a first pair ends the list. A type with the pairs name
		// and id is shown in the form (name:CSTR, id:LONG), after any plain types.
		for (int32 c = 0; c < kMaxCompoundTypes && info.ctypes[c].pairs[0].name != NULL; c++) {
			types << (types.Length() > 0 ? " " : "") << "(";
			for (int32 p = 0; p < kMaxPairs && info.ctypes[c].pairs[p].name != NULL; p++) {
				PrintCode(info.ctypes[c].pairs[p].type, text, sizeof(text));
				types << (p > 0 ? ", " : "") << info.ctypes[c].pairs[p].name << ":" << text;
			}
			types << ")";
		}
		PrintLine("%-20s %-24s %-28s %s", info.name, commands.String(), specifiers.String(),
			types.String());
		// Goes straight to printf, so a long usage text is not cut by PrintLine's buffer.
		if (info.usage != NULL && info.usage[0] != '\0')
			printf("%-20s %s\n", "", info.usage);
	}
	for (int32 i = 0; i < fValueCount; i++) {
		const value_info& value = fValues[i];
		PrintCode(value.value, text, sizeof(text));
		PrintLine("%-20s %-24s %s%s%s", value.name, text,
			value.kind == B_COMMAND_KIND ? "command" : "type code",
			value.usage != NULL && value.usage[0] != '\0' ? ": " : "",
			value.usage != NULL ? value.usage : "");
	}
}
