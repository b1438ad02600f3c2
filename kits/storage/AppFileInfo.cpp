// BAppFileInfo: an application's standard resources (see AppFileInfo.h).

#include <AppFileInfo.h>

#include <Message.h>
#include <TypeConstants.h>

#include <string.h>

namespace {

const char kSignatureName[] = "BEOS:APP_SIG";
const char kTypeName[] = "BEOS:TYPE";
const char kAppFlagsName[] = "BEOS:APP_FLAGS";
const char kVersionName[] = "BEOS:APP_VERSION";
const char kFileTypesName[] = "BEOS:FILE_TYPES";
const char kLargeIconName[] = "BEOS:L:STD_ICON";
const char kMiniIconName[] = "BEOS:M:STD_ICON";

}  // namespace

BAppFileInfo::BAppFileInfo()
{
}

BAppFileInfo::BAppFileInfo(const char* path)
{
	SetTo(path);
}

BAppFileInfo::~BAppFileInfo()
{
}

BAppFileInfo::BAppFileInfo(BFile* file)
{
	SetTo(file);
}

status_t BAppFileInfo::SetTo(const char* path)
{
	return fResources.SetTo(path);
}

status_t BAppFileInfo::SetTo(BFile* file)
{
	return fResources.SetTo(file);
}

status_t BAppFileInfo::InitCheck() const
{
	return fResources.InitCheck();
}

status_t BAppFileInfo::GetSignature(char* signature) const
{
	return _GetString(kSignatureName, signature);
}

status_t BAppFileInfo::GetType(char* type) const
{
	return _GetString(kTypeName, type);
}

status_t BAppFileInfo::GetAppFlags(uint32* flags) const
{
	if (flags == NULL)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _Find(B_APP_FLAGS_TYPE, kAppFlagsName, &data, &size);
	if (status != B_OK)
		return status;
	if (size != sizeof(uint32))
		return B_BAD_DATA;
	memcpy(flags, data, sizeof(uint32));
	return B_OK;
}

status_t BAppFileInfo::GetVersionInfo(version_info* info, version_kind kind) const
{
	if (info == NULL)
		return B_BAD_VALUE;
	if (kind != B_APP_VERSION_KIND && kind != B_SYSTEM_VERSION_KIND)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _Find(B_VERSION_INFO_TYPE, kVersionName, &data, &size);
	if (status != B_OK)
		return status;
	if (size != sizeof(version_info) && size != 2 * sizeof(version_info))
		return B_BAD_DATA;
	if (kind == B_SYSTEM_VERSION_KIND && size < 2 * sizeof(version_info))
		return B_NAME_NOT_FOUND;
	size_t offset = kind == B_SYSTEM_VERSION_KIND ? sizeof(version_info) : 0;
	memcpy(info, static_cast<const uint8*>(data) + offset, sizeof(version_info));
	info->short_info[sizeof(info->short_info) - 1] = '\0';
	info->long_info[sizeof(info->long_info) - 1] = '\0';
	return B_OK;
}

status_t BAppFileInfo::GetSupportedTypes(BMessage* types) const
{
	if (types == NULL)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _Find(B_MESSAGE_TYPE, kFileTypesName, &data, &size);
	if (status != B_OK)
		return status;
	BMessage message;
	if (message.Unflatten(static_cast<const char*>(data), (ssize_t)size) != B_OK)
		return B_BAD_DATA;
	*types = message;
	return B_OK;
}

status_t BAppFileInfo::GetIconData(icon_size which, void* buffer) const
{
	if (buffer == NULL || (which != B_LARGE_ICON && which != B_MINI_ICON))
		return B_BAD_VALUE;
	bool large = which == B_LARGE_ICON;
	const void* data;
	size_t size;
	status_t status = _Find(large ? B_LARGE_ICON_TYPE : B_MINI_ICON_TYPE,
		large ? kLargeIconName : kMiniIconName, &data, &size);
	if (status != B_OK)
		return status;
	size_t expected = (size_t)which * (size_t)which;
	if (size != expected)
		return B_BAD_DATA;
	memcpy(buffer, data, expected);
	return B_OK;
}

status_t BAppFileInfo::_Find(type_code type, const char* name, const void** data,
	size_t* size) const
{
	if (fResources.InitCheck() != B_OK)
		return B_NO_INIT;
	*data = fResources.LoadResource(type, name, size);
	return *data != NULL ? B_OK : B_NAME_NOT_FOUND;
}

status_t BAppFileInfo::_GetString(const char* name, char* buffer) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	const void* data;
	size_t size;
	status_t status = _Find(B_MIME_STRING_TYPE, name, &data, &size);
	if (status != B_OK)
		return status;
	const char* text = static_cast<const char*>(data);
	size_t length = strnlen(text, size);
	if (length == size || length == 0 || length >= B_MIME_TYPE_LENGTH)
		return B_BAD_DATA;
	memcpy(buffer, text, length + 1);
	return B_OK;
}
