// The scripting specifiers of a BMessage: a "specifiers" field of
// B_MESSAGE_TYPE, one small message per specifier (what = the form, a
// "property" string and the form's own fields), read from the last added.

#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"

#include <string.h>

using namespace BPrivate;

namespace {

const char* kSpecifiersField = "specifiers";
const char* kPropertyField = "property";

}  // namespace

int32 BMessage::_SpecifierCount() const
{
	int32 index = _FieldIndex(kSpecifiersField, strlen(kSpecifiersField));
	if (index < 0 || fFields[index].type != B_MESSAGE_TYPE)
		return 0;
	return fFields[index].count;
}

status_t BMessage::AddSpecifier(const char* property)
{
	if (property == NULL)
		return B_BAD_VALUE;
	BMessage specifier(B_DIRECT_SPECIFIER);
	status_t status = specifier.AddString(kPropertyField, property);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, int32 index)
{
	if (property == NULL)
		return B_BAD_VALUE;
	if (index < 0)
		return B_BAD_INDEX;
	BMessage specifier(B_INDEX_SPECIFIER);
	status_t status = specifier.AddString(kPropertyField, property);
	if (status == B_OK)
		status = specifier.AddInt32("index", index);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, int32 index, int32 range)
{
	if (property == NULL || range < 0)
		return B_BAD_VALUE;
	if (index < 0)
		return B_BAD_INDEX;
	BMessage specifier(B_RANGE_SPECIFIER);
	status_t status = specifier.AddString(kPropertyField, property);
	if (status == B_OK)
		status = specifier.AddInt32("index", index);
	if (status == B_OK)
		status = specifier.AddInt32("range", range);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, const char* name)
{
	if (property == NULL || name == NULL)
		return B_BAD_VALUE;
	BMessage specifier(B_NAME_SPECIFIER);
	status_t status = specifier.AddString(kPropertyField, property);
	if (status == B_OK)
		status = specifier.AddString("name", name);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const BMessage* specifier)
{
	if (specifier == NULL)
		return B_BAD_VALUE;
	status_t status = AddMessage(kSpecifiersField, specifier);
	if (status != B_OK)
		return status;
	fCurrentSpecifier = _SpecifierCount() - 1;
	return B_OK;
}

status_t BMessage::SetCurrentSpecifier(int32 index)
{
	if (index < 0 || index >= _SpecifierCount())
		return B_BAD_INDEX;
	fCurrentSpecifier = index;
	return B_OK;
}

status_t BMessage::GetCurrentSpecifier(int32* index, BMessage* specifier, int32* what,
	const char** property) const
{
	if (index != NULL)
		*index = fCurrentSpecifier;
	if (!fWasDelivered || !HasSpecifiers())
		return B_BAD_SCRIPT_SYNTAX;

	const Field* field;
	const char* data;
	uint32 size;
	if (_FindField(kSpecifiersField, B_MESSAGE_TYPE, &field) != B_OK
		|| _FindItem(*field, fCurrentSpecifier, &data, &size) != B_OK)
		return B_BAD_SCRIPT_SYNTAX;

	// The property is read in place, so that the pointer handed out lives
	// as long as this message's specifiers do.
	const char* found = NULL;
	size_t offset = flat_first_field(data, size);
	FlatField flat;
	while (offset != 0 && flat_next_field(data, size, &offset, &flat)) {
		if (flat.type != B_STRING_TYPE || flat.nameLength != strlen(kPropertyField)
			|| memcmp(flat.name, kPropertyField, flat.nameLength) != 0)
			continue;
		uint32 length;
		if (flat.fixedSize)
			found = flat.data;
		else if (!flat_item(flat, 0, &found, &length))
			found = NULL;
		break;
	}
	if (found == NULL)
		return B_BAD_SCRIPT_SYNTAX;

	if (specifier != NULL && specifier->_Unflatten(data, size, 0, true) != B_OK)
		return B_BAD_SCRIPT_SYNTAX;
	if (what != NULL) {
		uint32 form;
		memcpy(&form, data + 12, sizeof(form));
		*what = (int32)form;
	}
	if (property != NULL)
		*property = found;
	return B_OK;
}

bool BMessage::HasSpecifiers() const
{
	return fCurrentSpecifier >= 0 && fCurrentSpecifier < _SpecifierCount();
}

status_t BMessage::PopSpecifier()
{
	if (!fWasDelivered || fCurrentSpecifier < 0)
		return B_BAD_VALUE;
	fCurrentSpecifier--;
	return B_OK;
}
