#include "ClipboardStore.h"

#include "Backend.h"
#include "SharedData.h"

#include <Message.h>
#include <ServerLink.h>
#include <ServerProtocol.h>
#include <TypeConstants.h>

#include <stdio.h>
#include <string.h>

const char* const ClipboardStore::kSystemName = "system";
static const char* const kTextField = "text/plain";

// The "text/plain" of a clipboard's data, up to its first NUL; empty when
// it has none.
static std::string TextOf(const BMessage& message)
{
	const void* text = NULL;
	ssize_t size = 0;
	if (message.FindData(kTextField, B_MIME_TYPE, &text, &size) != B_OK || size <= 0)
		return "";
	return std::string((const char*)text, strnlen((const char*)text, (size_t)size));
}

ClipboardStore::ClipboardStore(Backend& backend) : fBackend(backend), fTotalBytes(0)
{
}

ClipboardStore::~ClipboardStore()
{
}

bool ClipboardStore::ValidName(const std::string& name)
{
	if (name.empty() || name.size() > DS_MAX_NAME_LENGTH)
		return false;
	for (char c : name) {
		if ((uint8)c < 0x20 || c == 0x7f)
			return false;
	}
	return true;
}

status_t ClipboardStore::Get(const std::string& name, const SharedData** data, uint32* count,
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

status_t ClipboardStore::Set(const std::string& name, SharedData* data,
	const BMessenger& source, const uint32* expectedCount, uint32* count)
{
	std::unique_ptr<SharedData> owned(data);
	// The data first, then the name: a request wrong in both is refused for
	// its data.
	BMessage message;
	if (data != NULL) {
		if (data->Size() > DS_MAX_CLIPBOARD_DATA)
			return B_NO_MEMORY;
		if (message.Unflatten((const char*)data->Bytes(), (ssize_t)data->Size()) != B_OK)
			return B_BAD_DATA;
	}
	if (!ValidName(name))
		return B_BAD_VALUE;
	bool system = name == kSystemName;
	if (system && expectedCount != NULL)
		_TakeOuterText();

	auto found = fClipboards.find(name);
	if (found == fClipboards.end() && fClipboards.size() >= DS_MAX_CLIPBOARDS)
		return B_NO_MEMORY;
	uint32 current = found != fClipboards.end() ? found->second.count : 0;
	if (expectedCount != NULL && *expectedCount != current)
		return B_MISMATCHED_VALUES;
	if (!_WithinLimits(found != fClipboards.end() ? found->second.data.get() : NULL, data))
		return B_NO_MEMORY;

	Entry& entry = fClipboards[name];
	_Replace(entry, owned.release(), source);
	*count = entry.count;
	if (system) {
		fOuterText = TextOf(message);
		fBackend.SetSystemClipboard(fOuterText);
	}
	return B_OK;
}

bool ClipboardStore::_WithinLimits(const SharedData* oldData, const SharedData* newData) const
{
	size_t oldSize = oldData != NULL ? oldData->Size() : 0;
	size_t newSize = newData != NULL ? newData->Size() : 0;
	return newSize <= DS_MAX_CLIPBOARD_DATA
		&& fTotalBytes - oldSize + newSize <= DS_MAX_CLIPBOARD_TOTAL;
}

void ClipboardStore::_Replace(Entry& entry, SharedData* data, const BMessenger& source)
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
void ClipboardStore::_TakeOuterText()
{
	std::string text;
	if (!fBackend.ReadSystemClipboard(&text) || text == fOuterText)
		return;
	fOuterText = text;

	SharedData* data = NULL;
	if (!text.empty()) {
		BMessage message;
		int fd = -1;
		int64 size = 0;
		status_t status = message.AddData(kTextField, B_MIME_TYPE, text.data(),
			(ssize_t)text.size());
		if (status == B_OK)
			status = BPrivate::ServerLink::CreateSealedMessage(message, &fd, &size);
		if (status == B_OK)
			status = SharedData::Adopt(fd, size, (size_t)size, &data);
		if (status != B_OK) {
			fprintf(stderr, "display_server: cannot take the outer clipboard's %zu bytes: %s\n",
				text.size(), strerror(status));
			return;
		}
	}
	Entry& entry = fClipboards[kSystemName];
	if (!_WithinLimits(entry.data.get(), data)) {
		fprintf(stderr, "display_server: the outer clipboard's %zu bytes are over the limit\n",
			text.size());
		delete data;
		return;
	}
	_Replace(entry, data, BMessenger());
}
