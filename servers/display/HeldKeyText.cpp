#include "HeldKeyText.h"

#include "SdlInput.h"

#include <ServerProtocol.h>

bool HeldKeyText::Fill(InputEvent* event, int32 key, bool down, uint32 plain, const char* text,
	uint32 modifiers)
{
	bool held = key >= 0 && key < kKeys;
	if (!down) {
		if (!held || fText[key].empty())
			return false;
		event->bytes = fText[key];
		event->rawChar = plain > 0 && plain < 0x80 ? (int32)plain : (uint8)event->bytes[0];
		fText[key].clear();
		return true;
	}

	// Special keys type their byte; Control with a letter types its control
	// character and Command the plain character, as the platform's map does.
	uint8 special = SdlInput::SpecialByteForKey(key);
	std::string bytes;
	if (special != 0)
		bytes.assign(1, (char)special);
	else if ((modifiers & DS_CONTROL_KEY) != 0 && (modifiers & DS_COMMAND_KEY) == 0
		&& plain >= 'a' && plain <= 'z')
		bytes.assign(1, (char)(plain - 'a' + 1));
	else if ((modifiers & DS_COMMAND_KEY) != 0 && plain > 0 && plain < 0x80)
		bytes.assign(1, (char)plain);
	else
		bytes = text;
	if (bytes.empty())
		return false;
	event->bytes = bytes;
	event->rawChar = special != 0
		? special
		: (plain > 0 && plain < 0x80 ? (int32)plain : (uint8)bytes[0]);
	if (held)
		fText[key] = bytes;
	return true;
}

void HeldKeyText::Forget()
{
	for (std::string& text : fText)
		text.clear();
}
