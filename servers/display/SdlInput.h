// Translates SDL's input events into the platform's: key codes of its
// keyboard map, its modifier bits and button numbers. Printable keys are
// paired with the SDL_TEXTINPUT that follows them, so that the characters of
// dead keys and input methods arrive composed; keys pressed with Control or
// Command (Alt), and keys that print nothing, are delivered at once.
//
// Threading: used by the SDL thread only.
#ifndef SDL_INPUT_H
#define SDL_INPUT_H

#include "InputEvent.h"

#include <SDL.h>

#include <string>
#include <vector>

class SdlInput {
public:
	SdlInput();

	// Appends what the SDL event means, often nothing. when is the event's
	// time on the clock of system_time().
	void Translate(const SDL_Event& event, bigtime_t when, std::vector<InputEvent>* out);

	// The platform's key code for an SDL scancode, 0 for keys it lacks.
	static int32 KeyForScancode(SDL_Scancode scancode);
	// The platform's modifier bits for SDL's.
	static int32 ModifiersFor(uint16 sdlModifiers);
	// The byte a key that prints nothing produces (B_ENTER ...), 0 for keys
	// that print a character.
	static uint8 SpecialByteForKey(int32 key);

private:
	void _KeyDown(const SDL_KeyboardEvent& key, bigtime_t when, std::vector<InputEvent>* out);
	void _KeyUp(const SDL_KeyboardEvent& key, bigtime_t when, std::vector<InputEvent>* out);
	void _Text(const char* text, bigtime_t when, std::vector<InputEvent>* out);

	int32 fButtons;
	int32 fModifiers;
	int32 fPendingKey;  // printable key waiting for its text, 0 for none
	int32 fPendingRepeat;
	bool fSwallowText;  // the text of a key already delivered
	std::string fKeyText[128];  // what each held key typed, for its key up
};

#endif  // SDL_INPUT_H
