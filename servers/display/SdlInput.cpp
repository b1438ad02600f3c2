#include "SdlInput.h"

#include "KeyMap.h"

#include <ServerProtocol.h>

#include <string.h>

SdlInput::SdlInput() :
	fButtons(0),
	fModifiers(0),
	fPendingKey(0),
	fPendingRepeat(0),
	fSwallowText(false)
{
}

int32 SdlInput::KeyForScancode(SDL_Scancode scancode)
{
	if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
		return KeyMap::KeyForCharacter('a' + (scancode - SDL_SCANCODE_A));
	if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
		return KeyMap::KeyForCharacter('1' + (scancode - SDL_SCANCODE_1));
	if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
		return 0x02 + (scancode - SDL_SCANCODE_F1);
	switch (scancode) {
		case SDL_SCANCODE_0:
			return 0x1b;
		case SDL_SCANCODE_ESCAPE:
			return 0x01;
		case SDL_SCANCODE_PRINTSCREEN:
			return 0x0e;
		case SDL_SCANCODE_SCROLLLOCK:
			return 0x0f;
		case SDL_SCANCODE_PAUSE:
			return 0x10;
		case SDL_SCANCODE_GRAVE:
			return 0x11;
		case SDL_SCANCODE_MINUS:
			return 0x1c;
		case SDL_SCANCODE_EQUALS:
			return 0x1d;
		case SDL_SCANCODE_BACKSPACE:
			return 0x1e;
		case SDL_SCANCODE_INSERT:
			return 0x1f;
		case SDL_SCANCODE_HOME:
			return 0x20;
		case SDL_SCANCODE_PAGEUP:
			return 0x21;
		case SDL_SCANCODE_NUMLOCKCLEAR:
			return 0x22;
		case SDL_SCANCODE_KP_DIVIDE:
			return 0x23;
		case SDL_SCANCODE_KP_MULTIPLY:
			return 0x24;
		case SDL_SCANCODE_KP_MINUS:
			return 0x25;
		case SDL_SCANCODE_TAB:
			return 0x26;
		case SDL_SCANCODE_LEFTBRACKET:
			return 0x31;
		case SDL_SCANCODE_RIGHTBRACKET:
			return 0x32;
		case SDL_SCANCODE_BACKSLASH:
			return 0x33;
		case SDL_SCANCODE_DELETE:
			return 0x34;
		case SDL_SCANCODE_END:
			return 0x35;
		case SDL_SCANCODE_PAGEDOWN:
			return 0x36;
		case SDL_SCANCODE_KP_7:
			return 0x37;
		case SDL_SCANCODE_KP_8:
			return 0x38;
		case SDL_SCANCODE_KP_9:
			return 0x39;
		case SDL_SCANCODE_KP_PLUS:
			return 0x3a;
		case SDL_SCANCODE_CAPSLOCK:
			return 0x3b;
		case SDL_SCANCODE_SEMICOLON:
			return 0x45;
		case SDL_SCANCODE_APOSTROPHE:
			return 0x46;
		case SDL_SCANCODE_RETURN:
			return 0x47;
		case SDL_SCANCODE_KP_4:
			return 0x48;
		case SDL_SCANCODE_KP_5:
			return 0x49;
		case SDL_SCANCODE_KP_6:
			return 0x4a;
		case SDL_SCANCODE_LSHIFT:
			return 0x4b;
		case SDL_SCANCODE_COMMA:
			return 0x53;
		case SDL_SCANCODE_PERIOD:
			return 0x54;
		case SDL_SCANCODE_SLASH:
			return 0x55;
		case SDL_SCANCODE_RSHIFT:
			return 0x56;
		case SDL_SCANCODE_UP:
			return 0x57;
		case SDL_SCANCODE_KP_1:
			return 0x58;
		case SDL_SCANCODE_KP_2:
			return 0x59;
		case SDL_SCANCODE_KP_3:
			return 0x5a;
		case SDL_SCANCODE_KP_ENTER:
			return 0x5b;
		case SDL_SCANCODE_LCTRL:
			return 0x5c;
		case SDL_SCANCODE_LALT:
			return 0x5d;
		case SDL_SCANCODE_SPACE:
			return 0x5e;
		case SDL_SCANCODE_RALT:
			return 0x5f;
		case SDL_SCANCODE_RCTRL:
			return 0x60;
		case SDL_SCANCODE_LEFT:
			return 0x61;
		case SDL_SCANCODE_DOWN:
			return 0x62;
		case SDL_SCANCODE_RIGHT:
			return 0x63;
		case SDL_SCANCODE_KP_0:
			return 0x64;
		case SDL_SCANCODE_KP_PERIOD:
			return 0x65;
		case SDL_SCANCODE_LGUI:
			return 0x66;
		case SDL_SCANCODE_RGUI:
			return 0x67;
		case SDL_SCANCODE_APPLICATION:
			return 0x68;
		case SDL_SCANCODE_NONUSBACKSLASH:
			return 0x69;
		default:
			return 0;
	}
}

int32 SdlInput::ModifiersFor(uint16 sdl)
{
	int32 modifiers = 0;
	if (sdl & KMOD_LSHIFT)
		modifiers |= DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY;
	if (sdl & KMOD_RSHIFT)
		modifiers |= DS_SHIFT_KEY | DS_RIGHT_SHIFT_KEY;
	if (sdl & KMOD_LCTRL)
		modifiers |= DS_CONTROL_KEY | DS_LEFT_CONTROL_KEY;
	if (sdl & KMOD_RCTRL)
		modifiers |= DS_CONTROL_KEY | DS_RIGHT_CONTROL_KEY;
	// Alt is the platform's Command key, the Windows key its Option key.
	if (sdl & KMOD_LALT)
		modifiers |= DS_COMMAND_KEY | DS_LEFT_COMMAND_KEY;
	if (sdl & KMOD_RALT)
		modifiers |= DS_COMMAND_KEY | DS_RIGHT_COMMAND_KEY;
	if (sdl & KMOD_LGUI)
		modifiers |= DS_OPTION_KEY | DS_LEFT_OPTION_KEY;
	if (sdl & KMOD_RGUI)
		modifiers |= DS_OPTION_KEY | DS_RIGHT_OPTION_KEY;
	if (sdl & KMOD_CAPS)
		modifiers |= DS_CAPS_LOCK;
	if (sdl & KMOD_NUM)
		modifiers |= DS_NUM_LOCK;
	if (sdl & KMOD_SCROLL)
		modifiers |= DS_SCROLL_LOCK;
	return modifiers;
}

uint8 SdlInput::SpecialByteForKey(int32 key)
{
	for (const ds_named_key& named : kDSNamedKeys) {
		if (named.key == key && named.byte != DS_SPACE)
			return named.byte;
	}
	switch (key) {
		case 0x5b:  // keypad Enter
			return DS_ENTER;
		case 0x0e:
		case 0x0f:
		case 0x10:
			return DS_FUNCTION_KEY;
		default:
			return 0;
	}
}

static int32 MouseButton(uint8 sdlButton)
{
	switch (sdlButton) {
		case SDL_BUTTON_LEFT:
			return DS_PRIMARY_MOUSE_BUTTON;
		case SDL_BUTTON_RIGHT:
			return DS_SECONDARY_MOUSE_BUTTON;
		case SDL_BUTTON_MIDDLE:
			return DS_TERTIARY_MOUSE_BUTTON;
		default:
			return 0;
	}
}

void SdlInput::Translate(const SDL_Event& event, bigtime_t when, std::vector<InputEvent>* out)
{
	InputEvent input;
	input.when = when;
	switch (event.type) {
		case SDL_QUIT:
			input.type = INPUT_QUIT;
			out->push_back(input);
			return;
		case SDL_WINDOWEVENT:
			if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
				fButtons = 0;
				fModifiers = 0;
				fPendingKey = 0;
				for (std::string& text : fKeyText)
					text.clear();
				input.type = INPUT_RELEASE_ALL;
				out->push_back(input);
			}
			return;
		case SDL_MOUSEMOTION:
			input.type = INPUT_MOUSE_MOVED;
			input.x = event.motion.x;
			input.y = event.motion.y;
			input.buttons = fButtons;
			input.modifiers = fModifiers;
			out->push_back(input);
			return;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
		{
			int32 button = MouseButton(event.button.button);
			if (button == 0)
				return;
			bool down = event.type == SDL_MOUSEBUTTONDOWN;
			fButtons = down ? fButtons | button : fButtons & ~button;
			input.type = down ? INPUT_MOUSE_DOWN : INPUT_MOUSE_UP;
			input.x = event.button.x;
			input.y = event.button.y;
			input.buttons = fButtons;
			input.modifiers = fModifiers;
			out->push_back(input);
			return;
		}
		case SDL_MOUSEWHEEL:
		{
			float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
			input.type = INPUT_WHEEL;
			input.wheelX = sign * event.wheel.preciseX;
			input.wheelY = -sign * event.wheel.preciseY;
			input.modifiers = fModifiers;
			out->push_back(input);
			return;
		}
		case SDL_KEYDOWN:
			_KeyDown(event.key, when, out);
			return;
		case SDL_KEYUP:
			_KeyUp(event.key, when, out);
			return;
		case SDL_TEXTINPUT:
			_Text(event.text.text, when, out);
			return;
		default:
			return;
	}
}

void SdlInput::_KeyDown(const SDL_KeyboardEvent& sdlKey, bigtime_t when,
	std::vector<InputEvent>* out)
{
	int32 key = KeyForScancode(sdlKey.keysym.scancode);
	fModifiers = ModifiersFor(sdlKey.keysym.mod);
	fSwallowText = false;
	fPendingKey = 0;
	if (key == 0)
		return;

	InputEvent input;
	input.type = INPUT_KEY_DOWN;
	input.when = when;
	input.key = key;
	input.modifiers = fModifiers;
	input.repeat = sdlKey.repeat;
	if (KeyMap::ModifierForKey(key) != 0) {
		out->push_back(input);
		return;
	}

	uint8 special = SpecialByteForKey(key);
	uint32 plain = KeyMap::CharacterForKey(key);
	bool shortcut = (fModifiers & (DS_CONTROL_KEY | DS_COMMAND_KEY)) != 0;
	if (special == 0 && !shortcut) {
		// Its character comes with the SDL_TEXTINPUT that follows.
		fPendingKey = key;
		fPendingRepeat = sdlKey.repeat;
		return;
	}

	char bytes[2] = {0, 0};
	if (special != 0)
		bytes[0] = (char)special;
	else if (plain != 0) {
		bool shifted = (fModifiers & DS_SHIFT_KEY) != 0;
		uint32 character = KeyMap::CharacterForKey(key, shifted);
		if ((fModifiers & DS_CONTROL_KEY) != 0 && (fModifiers & DS_COMMAND_KEY) == 0
			&& plain >= 'a' && plain <= 'z')
			character = plain - 'a' + 1;
		bytes[0] = (char)character;
		fSwallowText = true;
	}
	if (bytes[0] == 0)
		return;
	input.bytes = bytes;
	input.rawChar = special != 0 ? special : (int32)plain;
	fKeyText[key] = bytes;
	out->push_back(input);
}

void SdlInput::_KeyUp(const SDL_KeyboardEvent& sdlKey, bigtime_t when,
	std::vector<InputEvent>* out)
{
	int32 key = KeyForScancode(sdlKey.keysym.scancode);
	fModifiers = ModifiersFor(sdlKey.keysym.mod);
	if (key == 0)
		return;
	if (fPendingKey == key)
		fPendingKey = 0;
	InputEvent input;
	input.type = INPUT_KEY_UP;
	input.when = when;
	input.key = key;
	input.modifiers = fModifiers;
	if (KeyMap::ModifierForKey(key) == 0) {
		if (fKeyText[key].empty())
			return;
		input.bytes = fKeyText[key];
		uint32 plain = KeyMap::CharacterForKey(key);
		input.rawChar = plain != 0 ? (int32)plain : (uint8)input.bytes[0];
		fKeyText[key].clear();
	}
	out->push_back(input);
}

void SdlInput::_Text(const char* text, bigtime_t when, std::vector<InputEvent>* out)
{
	if (fSwallowText) {
		fSwallowText = false;
		return;
	}
	size_t length = strnlen(text, SDL_TEXTINPUTEVENT_TEXT_SIZE);
	if (length == 0)
		return;
	if (fPendingKey != 0) {
		// The first character belongs to the key just pressed; anything more
		// an input method committed along with it is typed as text.
		size_t first = 1;
		while (first < length && ((unsigned char)text[first] & 0xc0) == 0x80)
			first++;
		InputEvent input;
		input.type = INPUT_KEY_DOWN;
		input.when = when;
		input.key = fPendingKey;
		input.modifiers = fModifiers;
		input.repeat = fPendingRepeat;
		input.bytes.assign(text, first);
		input.rawChar = (int32)KeyMap::CharacterForKey(fPendingKey);
		if (input.rawChar == 0)
			input.rawChar = first == 1 ? (uint8)text[0] : 0;
		fKeyText[fPendingKey] = input.bytes;
		fPendingKey = 0;
		out->push_back(input);
		text += first;
		length -= first;
		if (length == 0)
			return;
	}
	InputEvent input;
	input.type = INPUT_TEXT;
	input.when = when;
	input.modifiers = fModifiers;
	input.bytes.assign(text, length);
	out->push_back(input);
}
