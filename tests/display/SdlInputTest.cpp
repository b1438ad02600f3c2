// Translation of SDL's input into the platform's, from synthetic SDL events.
#include "SdlInput.h"

#include <ServerProtocol.h>

#include <gtest/gtest.h>

#include <string.h>

// Feeds hand-made SDL events to an SdlInput and checks the platform events it appends to a vector.
// KeyEvent and TextEvent fill in just the fields a key or text event needs, so each test reads as
// a sequence of keystrokes. The order of calls matters, because an SdlInput keeps state between
// them: a printable key waits for its text, and mouse buttons add up over presses. Translate adds
// to the vector, so a test that moves on to a new step clears it first.
static SDL_Event KeyEvent(uint32 type, SDL_Scancode scancode, uint16 mod = 0, uint8 repeat = 0)
{
	SDL_Event event = {};
	event.type = type;
	event.key.keysym.scancode = scancode;
	event.key.keysym.mod = mod;
	event.key.repeat = repeat;
	return event;
}

static SDL_Event TextEvent(const char* text)
{
	SDL_Event event = {};
	event.type = SDL_TEXTINPUT;
	// The count leaves the array's last byte alone, so overlong text is cut there instead of
	// running past the end.
	strncpy(event.text.text, text, sizeof(event.text.text) - 1);
	return event;
}

TEST(SdlInputTest, PrintableKeysTakeTheirCharacterFromTheTextThatFollows)
{
	SdlInput input;
	std::vector<InputEvent> out;
	input.Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LSHIFT), 1, &out);
	// The key down is held back, since only the text that follows tells which character it makes.
	EXPECT_TRUE(out.empty());
	input.Translate(TextEvent("A"), 1, &out);
	// The release has no text of its own, yet it is expected to carry the "A" that its key down
	// received.
	input.Translate(KeyEvent(SDL_KEYUP, SDL_SCANCODE_A, KMOD_LSHIFT), 2, &out);
	ASSERT_EQ(2u, out.size());
	EXPECT_EQ(INPUT_KEY_DOWN, out[0].type);
	EXPECT_EQ(0x3c, out[0].key);
	EXPECT_EQ("A", out[0].bytes);
	EXPECT_EQ('a', out[0].rawChar);
	EXPECT_EQ(DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY, out[0].modifiers);
	EXPECT_EQ(INPUT_KEY_UP, out[1].type);
	EXPECT_EQ("A", out[1].bytes);
}

TEST(SdlInputTest, DeadKeysAndInputMethodsArriveComposed)
{
	SdlInput input;
	std::vector<InputEvent> out;
	// A dead key prints nothing; the next key brings the composed character.
	input.Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_APOSTROPHE), 1, &out);
	// No text came between down and up, so neither may be reported; the count of 1 below is the E
	// key alone.
	input.Translate(KeyEvent(SDL_KEYUP, SDL_SCANCODE_APOSTROPHE), 1, &out);
	input.Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_E), 2, &out);
	input.Translate(TextEvent("\xc3\xa9"), 2, &out);
	ASSERT_EQ(1u, out.size());
	EXPECT_EQ(0x29, out[0].key);
	EXPECT_EQ("\xc3\xa9", out[0].bytes);

	// Text with no key pressed (an input method's commit) is typed as text.
	out.clear();
	input.Translate(TextEvent("\xe6\x97\xa5\xe6\x9c\xac"), 3, &out);
	ASSERT_EQ(1u, out.size());
	EXPECT_EQ(INPUT_TEXT, out[0].type);
	EXPECT_EQ("\xe6\x97\xa5\xe6\x9c\xac", out[0].bytes);
}

TEST(SdlInputTest, ShortcutsAndSpecialKeysComeAtOnceWithTheirBytes)
{
	struct {
		SDL_Scancode scancode;
		uint16 mod;
		int32 key;
		const char* bytes;
		int32 modifiers;
	} cases[] = {
		{SDL_SCANCODE_RETURN, 0, 0x47, "\n", 0},
		{SDL_SCANCODE_BACKSPACE, 0, 0x1e, "\x08", 0},
		{SDL_SCANCODE_LEFT, 0, 0x61, "\x1c", 0},
		{SDL_SCANCODE_DELETE, 0, 0x34, "\x7f", 0},
		{SDL_SCANCODE_ESCAPE, 0, 0x01, "\x1b", 0},
		{SDL_SCANCODE_F5, 0, 0x06, "\x10", 0},
		{SDL_SCANCODE_C, KMOD_LALT, 0x4e, "c", DS_COMMAND_KEY | DS_LEFT_COMMAND_KEY},
		{SDL_SCANCODE_C, KMOD_LCTRL, 0x4e, "\x03", DS_CONTROL_KEY | DS_LEFT_CONTROL_KEY},
	};
	for (const auto& test : cases) {
		// A new SdlInput for each row keeps a held key from leaking into the next case.
		SdlInput input;
		std::vector<InputEvent> out;
		input.Translate(KeyEvent(SDL_KEYDOWN, test.scancode, test.mod), 1, &out);
		// Whatever text SDL adds for a shortcut is not typed a second time.
		if (test.mod != 0)
			input.Translate(TextEvent("c"), 1, &out);
		// One event proves two things: the key did not wait for text, and with a modifier the text
		// after it was dropped. Left Ctrl turns c (0x63) into 0x03, while left Alt counts as
		// Command and leaves the c as it is.
		ASSERT_EQ(1u, out.size()) << "scancode " << test.scancode;
		EXPECT_EQ(test.key, out[0].key);
		EXPECT_EQ(test.bytes, out[0].bytes);
		EXPECT_EQ(test.modifiers, out[0].modifiers);
	}
}

TEST(SdlInputTest, ButtonsAccumulateAndTheWheelScrollsDownTowardsTheUser)
{
	SdlInput input;
	std::vector<InputEvent> out;
	SDL_Event press = {};
	press.type = SDL_MOUSEBUTTONDOWN;
	press.button.button = SDL_BUTTON_LEFT;
	press.button.x = 10;
	press.button.y = 20;
	input.Translate(press, 1, &out);
	press.button.button = SDL_BUTTON_RIGHT;
	input.Translate(press, 2, &out);
	SDL_Event release = press;
	release.type = SDL_MOUSEBUTTONUP;
	release.button.button = SDL_BUTTON_LEFT;
	input.Translate(release, 3, &out);
	ASSERT_EQ(3u, out.size());
	// Left is bit 1 and right is bit 2: 1, then 1 | 2 = 3, then 2 once left is released. A release
	// thus reports the buttons still held.
	EXPECT_EQ(1, out[0].buttons);
	EXPECT_EQ(3, out[1].buttons);
	EXPECT_EQ(2, out[2].buttons);
	EXPECT_EQ(INPUT_MOUSE_UP, out[2].type);
	EXPECT_FLOAT_EQ(10, out[2].x);

	SDL_Event wheel = {};
	wheel.type = SDL_MOUSEWHEEL;
	wheel.wheel.preciseY = 1;  // away from the user
	wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
	out.clear();
	input.Translate(wheel, 4, &out);
	ASSERT_EQ(1u, out.size());
	// The sign flips: SDL counts away from the user as positive, the platform event as negative.
	EXPECT_FLOAT_EQ(-1, out[0].wheelY);
}
