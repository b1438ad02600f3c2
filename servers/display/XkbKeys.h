// XkbKeys: a key of an xkbcommon keymap as the platform's keyboard map
// names it, shared by the backends whose keyboards xkbcommon describes
// (x11, wayland).
//
// Threading: none of its own; the state is the caller's.
#ifndef XKB_KEYS_H
#define XKB_KEYS_H

#include <SupportDefs.h>

#include <xkbcommon/xkbcommon.h>

namespace XkbKeys {

struct Key {
	int32 key = 0;  // the platform's key code, 0 for none of its map
	uint32 plain = 0;  // the character the key types without modifiers
	char text[16] = "";  // what it types with the state's modifiers (UTF-8)
};

// The platform's key code for an xkb symbol, 0 for symbols no key of the
// map has (printable ASCII goes to the key that types it).
int32 KeyForSymbol(uint32 symbol);

// The key at code in keymap with state's modifiers: named by its symbol
// without modifiers (so Shift+1 is still the key of 1), else by the one
// it has with them.
Key Translate(xkb_state* state, xkb_keymap* keymap, xkb_keycode_t code);

// The platform's modifier bits (DS_SHIFT_KEY and the rest) that state
// holds in effect.
int32 Modifiers(xkb_state* state);

}  // namespace XkbKeys

#endif  // XKB_KEYS_H
