// BTextControl: copy, cut and paste through be_clipboard, whose text is its
// "text/plain" (B_MIME_TYPE), as the platform's programs keep it.

#include <TextControl.h>

#include <AppDefs.h>
#include <Clipboard.h>
#include <Message.h>

#include "LineEditor.h"

#include <stdint.h>

#include <string>

namespace {

const char* const kTextField = "text/plain";

}  // namespace

void BTextControl::_ClipboardCommand(uint32 command)
{
	switch (command) {
		case B_SELECT_ALL:
			SelectAll();
			return;
		case B_COPY:
			_Copy();
			return;
		case B_CUT:
			// Only what reached the clipboard leaves the field.
			if (_Copy() && fEditor->DeleteSelection())
				_Changed();
			return;
		case B_PASTE:
			_Paste();
			return;
	}
}

bool BTextControl::_Copy()
{
	if (!fEditor->HasSelection() || !be_clipboard->Lock())
		return false;
	int32 start = fEditor->SelectionStart();
	be_clipboard->Clear();
	status_t status = be_clipboard->Data()->AddData(kTextField, B_MIME_TYPE,
		fEditor->Text() + start, fEditor->SelectionEnd() - start);
	if (status == B_OK)
		status = be_clipboard->Commit();
	be_clipboard->Unlock();
	return status == B_OK;
}

void BTextControl::_Paste()
{
	if (!be_clipboard->Lock())
		return;
	const void* data = NULL;
	ssize_t size = 0;
	std::string text;
	if (be_clipboard->Data()->FindData(kTextField, B_MIME_TYPE, &data, &size) == B_OK
		&& size > 0)
		text.assign((const char*)data, (size_t)size);
	be_clipboard->Unlock();
	if (!text.empty() && text.size() <= (size_t)INT32_MAX
		&& fEditor->Insert(text.data(), (int32)text.size()))
		_Changed();
}
