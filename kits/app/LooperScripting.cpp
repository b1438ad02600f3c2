// BLooper: its scripting suite ("suite/vnd.Be-looper"), which adds no
// property of its own to the handler's.

#include <Looper.h>

#include <Message.h>
#include <PropertyInfo.h>

namespace {

property_info sLooperProperties[] = {{}};

}  // namespace

BHandler* BLooper::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
	int32 what, const char* property)
{
	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BLooper::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-looper");
	BPropertyInfo properties(sLooperProperties);
	if (status == B_OK)
		status = data->AddFlat("messages", &properties);
	if (status != B_OK)
		return status;
	return BHandler::GetSupportedSuites(data);
}
