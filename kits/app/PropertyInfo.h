// BPropertyInfo: a handler's scripting suite described as data. A table of
// property_info entries (each a property name with the commands, specifier
// forms and value types it takes) answers two needs: ResolveSpecifier()
// looks a request up in it (FindMatch), and GetSupportedSuites() adds it,
// flattened, to the "messages" field of the reply, where any client can
// unflatten it and read the suite. An optional table of value_info entries
// describes commands and type codes of one's own.
//
// Tables end with an entry whose name is NULL; the command, specifier and
// type arrays end with a 0 (or fill their array). A 0 as the first command
// or specifier is a wildcard that matches any.
//
// Flattened form (B_PROPERTY_INFO_TYPE, 'SCTD'), the platform's, numbers
// in the writer's byte order: int32 count of properties and int32 flags
// (0x1 properties follow, 0x2 values follow); per property its name and
// usage (NUL-terminated), int32 extra_data, the commands and the specifiers
// (uint32 each, each list ended by a 0); then per property its types (ended
// by a 0) and its compound types (per compound type, its pairs as a name
// and a type code, ended by a 0; the compound types ended by a 0); then,
// when there are values, an int32 count and per value an int16 kind, a
// uint32 value, name, usage and an int32 extra_data. Unflatten() reads both
// byte orders.
//
// Ownership: the object keeps the pointers given to its constructor and
// never copies the tables, which must outlive it; with freeOnDelete it
// deletes the two arrays (delete[], not the strings they point to) when it
// goes. Tables made by Unflatten() are the object's own, strings included.
//
// Threading: one thread uses an object at a time.
#ifndef _PROPERTY_INFO_H
#define _PROPERTY_INFO_H

#include <Flattenable.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

class BMessage;

struct compound_type {
	struct field_pair {
		const char* name;  // NULL ends the pairs
		type_code type;
	};
	field_pair pairs[5];
};

struct property_info {
	const char* name;
	uint32 commands[10];
	uint32 specifiers[10];
	const char* usage;
	uint32 extra_data;
	uint32 types[10];
	compound_type ctypes[3];
	uint32 _reserved[10];
};

enum value_kind {
	B_COMMAND_KIND = 0,
	B_TYPE_CODE_KIND = 1
};
static_assert(B_COMMAND_KIND == 0 && B_TYPE_CODE_KIND == 1, "the platform's value kinds");

struct value_info {
	const char* name;
	uint32 value;
	value_kind kind;
	const char* usage;
	uint32 extra_data;
	uint32 _reserved[10];
};

class _EXPORT BPropertyInfo : public BFlattenable {
public:
	BPropertyInfo(property_info* properties = NULL, value_info* values = NULL,
		bool freeOnDelete = false);
	virtual ~BPropertyInfo();

	// The index of the first entry named property that takes the specifier
	// form and, when index is 0 (the specifier names what the command acts
	// on), the message's command; when index is not 0 only entries whose
	// commands are the wildcard match. *data (when not NULL) gets the
	// entry's extra_data. B_ERROR when none matches.
	virtual int32 FindMatch(BMessage* message, int32 index, BMessage* specifier, int32 form,
		const char* property, void* data = NULL) const;

	virtual bool IsFixedSize() const;
	virtual type_code TypeCode() const;
	virtual ssize_t FlattenedSize() const;
	virtual status_t Flatten(void* buffer, ssize_t size) const;
	virtual bool AllowsTypeCode(type_code code) const;
	// B_BAD_TYPE for another code; B_BAD_DATA for bytes that are not a
	// whole flattened table (the object is then empty); B_NO_MEMORY.
	virtual status_t Unflatten(type_code code, const void* buffer, ssize_t size);

	// NULL when there is none.
	const property_info* Properties() const { return fProperties; }
	const value_info* Values() const { return fValues; }
	int32 CountProperties() const { return fPropertyCount; }
	int32 CountValues() const { return fValueCount; }

	// Prints the table to standard output, a line per property: its name,
	// commands, specifier forms, types and usage.
	void PrintToStream() const;

protected:
	// Whether the entry takes the command (see FindMatch for index).
	static bool FindCommand(uint32 what, int32 index, property_info* info);
	static bool FindSpecifier(uint32 form, property_info* info);

private:
	BPropertyInfo(const BPropertyInfo&) = delete;
	BPropertyInfo& operator=(const BPropertyInfo&) = delete;

	void _FreeTables();

	property_info* fProperties;
	value_info* fValues;
	int32 fPropertyCount;
	int32 fValueCount;
	bool fFreeOnDelete;
	bool fOwnStrings;  // the tables and their strings came from Unflatten()
};

#endif  // _PROPERTY_INFO_H
