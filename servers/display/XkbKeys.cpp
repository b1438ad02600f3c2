#include "XkbKeys.h"

#include "KeyMap.h"

#include <ServerProtocol.h>

int32 XkbKeys::KeyForSymbol(uint32 symbol)
{
	if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F12)
		return 0x02 + (int32)(symbol - XKB_KEY_F1);
	switch (symbol) {
		case XKB_KEY_Escape:
			return 0x01;
		case XKB_KEY_Print:
			return 0x0e;
		case XKB_KEY_Scroll_Lock:
			return 0x0f;
		case XKB_KEY_Pause:
			return 0x10;
		case XKB_KEY_BackSpace:
			return 0x1e;
		case XKB_KEY_Insert:
			return 0x1f;
		case XKB_KEY_Home:
			return 0x20;
		case XKB_KEY_Prior:
			return 0x21;
		case XKB_KEY_Num_Lock:
			return 0x22;
		case XKB_KEY_KP_Divide:
			return 0x23;
		case XKB_KEY_KP_Multiply:
			return 0x24;
		case XKB_KEY_KP_Subtract:
			return 0x25;
		case XKB_KEY_Tab:
		case XKB_KEY_ISO_Left_Tab:
			return 0x26;
		case XKB_KEY_Delete:
			return 0x34;
		case XKB_KEY_End:
			return 0x35;
		case XKB_KEY_Next:
			return 0x36;
		case XKB_KEY_KP_Add:
			return 0x3a;
		case XKB_KEY_Caps_Lock:
			return 0x3b;
		case XKB_KEY_Return:
			return 0x47;
		case XKB_KEY_Shift_L:
			return 0x4b;
		case XKB_KEY_Shift_R:
			return 0x56;
		case XKB_KEY_Up:
			return 0x57;
		case XKB_KEY_KP_Enter:
			return 0x5b;
		case XKB_KEY_Control_L:
			return 0x5c;
		case XKB_KEY_Alt_L:
			return 0x5d;
		case XKB_KEY_space:
			return 0x5e;
		case XKB_KEY_Alt_R:
		case XKB_KEY_ISO_Level3_Shift:
			return 0x5f;
		case XKB_KEY_Control_R:
			return 0x60;
		case XKB_KEY_Left:
			return 0x61;
		case XKB_KEY_Down:
			return 0x62;
		case XKB_KEY_Right:
			return 0x63;
		case XKB_KEY_Super_L:
			return 0x66;
		case XKB_KEY_Super_R:
			return 0x67;
		case XKB_KEY_Menu:
			return 0x68;
		default:
			break;
	}
	// Printable ASCII: the key of the platform's map that types it.
	uint32 character = xkb_keysym_to_utf32(symbol);
	if (character >= 'A' && character <= 'Z')
		character += 'a' - 'A';
	if (character > ' ' && character < 0x7f)
		return KeyMap::KeyForCharacter(character);
	return 0;
}

XkbKeys::Key XkbKeys::Translate(xkb_state* state, xkb_keymap* keymap, xkb_keycode_t code)
{
	Key translated;
	xkb_keysym_t symbol = xkb_state_key_get_one_sym(state, code);
	// The symbol without modifiers names the key.
	const xkb_keysym_t* plainSymbols = NULL;
	xkb_layout_index_t layout = xkb_state_key_get_layout(state, code);
	int count = xkb_keymap_key_get_syms_by_level(keymap, code,
		layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &plainSymbols);
	xkb_keysym_t plainSymbol = count > 0 ? plainSymbols[0] : symbol;
	translated.key = KeyForSymbol(plainSymbol);
	if (translated.key == 0)
		translated.key = KeyForSymbol(symbol);
	xkb_state_key_get_utf8(state, code, translated.text, sizeof(translated.text));
	translated.plain = xkb_keysym_to_utf32(plainSymbol);
	return translated;
}

int32 XkbKeys::Modifiers(xkb_state* state)
{
	int32 modifiers = 0;
	auto active = [&](const char* name) {
		return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
	};
	if (active(XKB_MOD_NAME_SHIFT))
		modifiers |= DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY;
	if (active(XKB_MOD_NAME_CTRL))
		modifiers |= DS_CONTROL_KEY | DS_LEFT_CONTROL_KEY;
	// Alt is the platform's Command key, the logo key its Option key.
	if (active(XKB_MOD_NAME_ALT))
		modifiers |= DS_COMMAND_KEY | DS_LEFT_COMMAND_KEY;
	if (active(XKB_MOD_NAME_LOGO))
		modifiers |= DS_OPTION_KEY | DS_LEFT_OPTION_KEY;
	if (active(XKB_MOD_NAME_CAPS))
		modifiers |= DS_CAPS_LOCK;
	if (active(XKB_MOD_NAME_NUM))
		modifiers |= DS_NUM_LOCK;
	return modifiers;
}
