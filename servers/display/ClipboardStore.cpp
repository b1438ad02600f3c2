#include "ClipboardStore.h"

#include "Backend.h"
#include "SharedData.h"

#include <Message.h>
#include <ServerProtocol.h>
#include <TypeConstants.h>

#include <stdio.h>
#include <string.h>

#include <vector>


const char* const ClipboardStore::kSystemName = "system";
static const char* const kTextField = "text/plain";


// The "text/plain" of a clipboard's data, up to its first NUL; empty when
// it has none.
static std::string
TextOf(const SharedData* data)
{
	if (data == NULL)
		return "";
	BMessage message;
	const void* text = NULL;
	ssize_t size = 0;
	if (message.Unflatten((const char*)data->Bytes(), (ssize_t)data->Size()) != B_OK
		|| message.FindData(kTextField, B_MIME_TYPE, &text, &size) != B_OK || size <= 0)
		return "";
	return std::string((const char*)text, strnlen((const char*)text, (size_t)size));
}


ClipboardStore::ClipboardStore(Backend& backend)
	:
	fBackend(backend),
	fTotalBytes(0)
{
}


ClipboardStore::~ClipboardStore()
{
}


bool
ClipboardStore::ValidName(const std::string& name)
{
	if (name.empty() || name.size() > DS_MAX_NAME_LENGTH)
		return false;
	for (char c : name) {
		if ((uint8)c < 0x20 || c == 0x7f)
			return false;
	}
	return true;
}


status_t
ClipboardStore::Get(const std::string& name, const SharedData** data, uint32* count,
	BMessenger* source)
{
	*data = NULL;
	*count = 0;
	*source = BMessenger();
	if (!ValidName(name))
		return B_BAD_VALUE;
	if (name == kSystemName)
		_TakeOuterText();
	auto found = fClipboards.find(name);
	if (found == fClipboards.end())
		return B_OK;
	*data = found->second.data.get();
	*count = found->second.count;
	*source = found->second.source;
	return B_OK;
}


status_t
ClipboardStore::Set(const std::string& name, SharedData* data, const BMessenger& source,
	const uint32* expectedCount, uint32* count)
{
	std::unique_ptr<SharedData> owned(data);
	if (!ValidName(name))
		return B_BAD_VALUE;
	if (data != NULL) {
		if (data->Size() > DS_MAX_CLIPBOARD_DATA)
			return B_NO_MEMORY;
		BMessage check;
		if (check.Unflatten((const char*)data->Bytes(), (ssize_t)data->Size()) != B_OK)
			return B_BAD_DATA;
	}
	bool system = name == kSystemName;
	if (system && expectedCount != NULL)
		_TakeOuterText();

	auto found = fClipboards.find(name);
	if (found == fClipboards.end() && fClipboards.size() >= DS_MAX_CLIPBOARDS)
		return B_NO_MEMORY;
	uint32 current = found != fClipboards.end() ? found->second.count : 0;
	if (expectedCount != NULL && *expectedCount != current)
		return B_MISMATCHED_VALUES;
	size_t oldSize = found != fClipboards.end() && found->second.data != NULL
		? found->second.data->Size() : 0;
	size_t newSize = data != NULL ? data->Size() : 0;
	if (fTotalBytes - oldSize + newSize > DS_MAX_CLIPBOARD_TOTAL)
		return B_NO_MEMORY;

	Entry& entry = fClipboards[name];
	_Replace(entry, owned.release(), source);
	*count = entry.count;
	if (system) {
		fOuterText = TextOf(entry.data.get());
		fBackend.SetSystemClipboard(fOuterText);
	}
	return B_OK;
}


void
ClipboardStore::_Replace(Entry& entry, SharedData* data, const BMessenger& source)
{
	if (entry.data != NULL)
		fTotalBytes -= entry.data->Size();
	entry.data.reset(data);
	if (data != NULL)
		fTotalBytes += data->Size();
	entry.count++;
	entry.source = source;
}


// Text that another program put on the outer clipboard becomes the system
// clipboard's data.
void
ClipboardStore::_TakeOuterText()
{
	std::string text;
	if (!fBackend.ReadSystemClipboard(&text) || text == fOuterText)
		return;
	fOuterText = text;

	SharedData* data = NULL;
	if (!text.empty()) {
		BMessage message;
		std::vector<char> flat;
		ssize_t size;
		status_t status = message.AddData(kTextField, B_MIME_TYPE, text.data(),
			(ssize_t)text.size());
		if (status == B_OK && (size = message.FlattenedSize()) > 0) {
			flat.resize((size_t)size);
			status = message.Flatten(flat.data(), size);
		}
		if (status == B_OK)
			status = SharedData::Create(flat.data(), flat.size(), &data);
		if (status != B_OK) {
			fprintf(stderr, "display_server: cannot take the outer clipboard's %zu bytes: %s\n",
				text.size(), strerror(status));
			return;
		}
	}
	Entry& entry = fClipboards[kSystemName];
	size_t oldSize = entry.data != NULL ? entry.data->Size() : 0;
	size_t newSize = data != NULL ? data->Size() : 0;
	if (newSize > DS_MAX_CLIPBOARD_DATA || fTotalBytes - oldSize + newSize > DS_MAX_CLIPBOARD_TOTAL) {
		fprintf(stderr, "display_server: the outer clipboard's %zu bytes are over the limit\n",
			text.size());
		delete data;
		return;
	}
	_Replace(entry, data, BMessenger());
}
