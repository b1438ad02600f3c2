// HeldKeyText: what a key typed when it went down, kept until it goes up,
// so that the key up carries the same bytes (the platform's B_KEY_UP names
// what its key typed, even when the modifiers changed in between). Shared
// by the backends that translate keys themselves (x11, wayland).
//
// Threading: one per keyboard, used on the thread that reads its events.
#ifndef HELD_KEY_TEXT_H
#define HELD_KEY_TEXT_H

#include "InputEvent.h"

#include <SupportDefs.h>

#include <string>

class HeldKeyText {
public:
	// Fills event's bytes and raw character for a key of the platform's map
	// going down or up: plain is the character the key types without
	// modifiers (0 for none), text what it types with them (UTF-8), and
	// modifiers those that hold. False when the key typed nothing, so the
	// event goes nowhere.
	bool Fill(InputEvent* event, int32 key, bool down, uint32 plain, const char* text,
		uint32 modifiers);
	// Forgets every held key (the keyboard went to another program: its
	// key ups will not come here).
	void Forget();

private:
	static const int32 kKeys = 128;

	std::string fText[kKeys];
};

#endif  // HELD_KEY_TEXT_H
