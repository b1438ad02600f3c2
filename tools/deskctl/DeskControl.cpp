/*
 * Turns calls into request messages for a display server and unpacks the replies, over the one
 * connection in fLink that Connect() opens. Queries go through _Request() directly, while pointer,
 * text and key events go through _Inject(), which wraps them first. Larger gestures are built from
 * smaller ones: a click is moves, presses and releases, a key combination a run of key events. A
 * gesture stops going forward at its first failed request and returns that status. Screen pixels
 * arrive as a file descriptor, which is mapped, copied out and released.
 */
#include "DeskControl.h"

#include "PngImage.h"

#include <AppDefs.h>
#include <Message.h>
#include <ServerProtocol.h>
#include <Utf8.h>

#include <ctype.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

DeskControl::DeskControl()
{
}

status_t DeskControl::Connect(const char* path)
{
	return fLink.Connect(path);
}

// Failure comes back as a phrase in parentheses, not as a status or an empty string, so the result
// suits messages but need not be a path.
std::string DeskControl::DefaultPath()
{
	std::string path;
	if (BPrivate::ServerLink::DefaultPath(&path) != B_OK)
		return "(no runtime directory)";
	return path;
}

status_t DeskControl::_Request(BMessage& request, BMessage* reply, std::vector<int>* fds)
{
	return fLink.Request(request, reply, NULL, 0, fds);
}

status_t DeskControl::ScreenFrame(BRect* frame)
{
	BMessage request(DS_GET_SCREEN);
	BMessage reply;
	status_t status = _Request(request, &reply);
	if (status == B_OK)
		status = reply.FindRect(DS_FRAME, frame);
	return status;
}

status_t DeskControl::CaptureScreen(const BRect* rect, Capture* capture)
{
	*capture = Capture();
	BMessage request(DS_CAPTURE);
	if (rect != NULL)
		request.AddRect(DS_RECT, *rect);
	BMessage reply;
	std::vector<int> fds;
	status_t status = _Request(request, &reply, &fds);
	int32 width = 0, height = 0, stride = 0;
	// A usable reply carries exactly one descriptor, the pixel buffer, and four fields that
	// describe it. Anything less counts as B_BAD_REPLY, so that nothing is mapped with a guessed
	// size.
	if (status == B_OK
		&& (fds.size() != 1 || reply.FindInt32(DS_BUFFER_WIDTH, &width) != B_OK
			|| reply.FindInt32(DS_BUFFER_HEIGHT, &height) != B_OK
			|| reply.FindInt32(DS_STRIDE, &stride) != B_OK
			|| reply.FindRect(DS_RECT, &capture->rect) != B_OK))
		status = B_BAD_REPLY;
	if (status != B_OK) {
		// The descriptors that came with an unusable reply are ours to close; nothing else would
		// do it on this path.
		for (int fd : fds)
			close(fd);
		return status;
	}
	BPrivate::ServerLink::Buffer buffer;
	status = BPrivate::ServerLink::MapBuffer(fds[0], width, height, stride, &buffer);
	if (status != B_OK)
		return B_BAD_REPLY;
	capture->width = width;
	capture->height = height;
	capture->pixels.resize((size_t)width * height);
	for (int32 y = 0; y < height; y++) {
		// stride counts bytes and need not equal width * 4, so the row is found by byte offset
		// before the cast: with a stride of 448, row 2 starts 896 bytes in. The copy drops any
		// padding, which gives the rows of width pixels that Capture::PixelAt() relies on.
		const uint32* row = (const uint32*)((const uint8*)buffer.bits + (size_t)y * stride);
		for (int32 x = 0; x < width; x++)
			capture->pixels[(size_t)y * width + x] = row[x] & 0x00ffffff;
	}
	BPrivate::ServerLink::ReleaseBuffer(&buffer);
	return B_OK;
}

status_t DeskControl::Screenshot(const std::string& pngPath, const BRect* rect)
{
	Capture capture;
	status_t status = CaptureScreen(rect, &capture);
	if (status != B_OK)
		return status;
	// The captured rows are packed, hence a stride of width * 4. WritePng's default is opaque RGB,
	// so the cleared top byte does not turn the picture transparent.
	return WritePng(pngPath, capture.width, capture.height, capture.pixels.data(),
		capture.width * 4);
}

// The reply holds parallel arrays: entry i of each field belongs to window i, and DS_WINDOW gives
// the count. One missing or mistyped entry fails the whole call with B_BAD_REPLY, and *windows
// then still holds the windows read before it, so check the status before using the list.
status_t DeskControl::ListWindows(std::vector<WindowInfo>* windows)
{
	windows->clear();
	BMessage request(DS_LIST_WINDOWS);
	BMessage reply;
	status_t status = _Request(request, &reply);
	if (status != B_OK)
		return status;
	type_code type;
	// Starts at 0, so that a reply without DS_WINDOW yields an empty list and B_OK.
	int32 count = 0;
	reply.GetInfo(DS_WINDOW, &type, &count);
	for (int32 i = 0; i < count; i++) {
		WindowInfo info;
		const char* title = NULL;
		int32 workspaces = 0, flags = 0;
		if (reply.FindInt32(DS_WINDOW, i, &info.id) != B_OK
			|| reply.FindInt32(DS_TEAM, i, &info.team) != B_OK
			|| reply.FindString(DS_TITLE, i, &title) != B_OK
			|| reply.FindRect(DS_FRAME, i, &info.frame) != B_OK
			|| reply.FindInt32(DS_WORKSPACES, i, &workspaces) != B_OK
			|| reply.FindInt32(DS_LOOK, i, &info.look) != B_OK
			|| reply.FindInt32(DS_FEEL, i, &info.feel) != B_OK
			|| reply.FindInt32(DS_FLAGS, i, &flags) != B_OK
			|| reply.FindBool(DS_HIDDEN, i, &info.hidden) != B_OK
			|| reply.FindBool(DS_ACTIVE, i, &info.active) != B_OK)
			return B_BAD_REPLY;
		// title points into reply's own data; the string keeps a copy that outlives the message.
		info.title = title;
		info.workspaces = (uint32)workspaces;
		info.flags = (uint32)flags;
		windows->push_back(info);
	}
	return B_OK;
}

// Asks with the same request as ScreenFrame() and picks other fields from the reply. The reply
// must hold DS_COUNT only when the caller passes count.
status_t DeskControl::CurrentWorkspace(int32* workspace, int32* count)
{
	BMessage request(DS_GET_SCREEN);
	BMessage reply;
	status_t status = _Request(request, &reply);
	if (status == B_OK)
		status = reply.FindInt32(DS_WORKSPACE, workspace);
	if (status == B_OK && count != NULL)
		status = reply.FindInt32(DS_COUNT, count);
	return status;
}

status_t DeskControl::ActivateWorkspace(int32 workspace)
{
	BMessage request(DS_ACTIVATE_WORKSPACE);
	request.AddInt32(DS_WORKSPACE, workspace);
	return _Request(request);
}

status_t DeskControl::DesktopColor(int32 workspace, rgb_color* color)
{
	BMessage request(DS_GET_DESKTOP_COLOR);
	request.AddInt32(DS_WORKSPACE, workspace);
	BMessage reply;
	status_t status = _Request(request, &reply);
	if (status == B_OK)
		status = reply.FindColor(DS_COLOR, 0, color);
	return status;
}

status_t DeskControl::SetDesktopColor(int32 workspace, rgb_color color, bool makeDefault)
{
	BMessage request(DS_SET_DESKTOP_COLOR);
	request.AddInt32(DS_WORKSPACE, workspace);
	request.AddColor(DS_COLOR, color);
	request.AddBool(DS_MAKE_DEFAULT, makeDefault);
	return _Request(request);
}

// Sends an event inside a request. The event's own code moves to DS_INPUT, because what must say
// DS_INJECT_INPUT: a B_MOUSE_MOVED message goes out as DS_INJECT_INPUT with DS_INPUT set to
// B_MOUSE_MOVED and its DS_WHERE unchanged. Working on a copy leaves the caller's message as it
// was.
status_t DeskControl::_Inject(BMessage& input)
{
	BMessage request(input);
	request.what = DS_INJECT_INPUT;
	request.AddInt32(DS_INPUT, (int32)input.what);
	return _Request(request);
}

status_t DeskControl::MovePointer(BPoint where)
{
	BMessage input(B_MOUSE_MOVED);
	input.AddPoint(DS_WHERE, where);
	return _Inject(input);
}

status_t DeskControl::PressButtons(BPoint where, int32 buttons, int32 clicks)
{
	// The pointer is brought to the spot first, as a real device would have moved there before its
	// button went down.
	status_t status = MovePointer(where);
	if (status != B_OK)
		return status;
	BMessage input(B_MOUSE_DOWN);
	input.AddPoint(DS_WHERE, where);
	input.AddInt32(DS_BUTTON, buttons);
	// A count of 0, the default, leaves the field out instead of sending a zero.
	if (clicks > 0)
		input.AddInt32("clicks", clicks);
	return _Inject(input);
}

status_t DeskControl::ReleaseButtons(BPoint where, int32 buttons)
{
	status_t status = MovePointer(where);
	if (status != B_OK)
		return status;
	BMessage input(B_MOUSE_UP);
	input.AddPoint(DS_WHERE, where);
	input.AddInt32(DS_BUTTON, buttons);
	return _Inject(input);
}

status_t DeskControl::Click(BPoint where, int32 buttons, int32 clicks)
{
	if (clicks < 1 || buttons <= 0)
		return B_BAD_VALUE;
	// The press carries its number in the series. A double click sends eight events: move, down
	// (1), move, up, move, down (2), move, up.
	for (int32 i = 1; i <= clicks; i++) {
		status_t status = PressButtons(where, buttons, i);
		if (status == B_OK)
			status = ReleaseButtons(where, buttons);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t DeskControl::Drag(BPoint from, BPoint to, int32 steps, int32 buttons)
{
	if (steps < 1 || buttons <= 0)
		return B_BAD_VALUE;
	status_t status = PressButtons(from, buttons, 1);
	for (int32 i = 1; i <= steps && status == B_OK; i++) {
		// The cast keeps the division from being an integer one, which would give 0 for all steps
		// but the last. From (0,0) to (100,50) in 10 steps, the first move goes to (10,5) and the
		// tenth, with t = 1, to (100,50).
		float t = (float)i / steps;
		status = MovePointer(
			BPoint(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
	}
	if (status == B_OK)
		status = ReleaseButtons(to, buttons);
	return status;
}

status_t DeskControl::TypeText(const char* text)
{
	if (text == NULL || !BPrivate::IsWellFormedUtf8(text, strlen(text)))
		return B_BAD_VALUE;
	// The server takes at most 4096 bytes at once; cut between characters.
	size_t length = strlen(text);
	// Empty text passes the check above, skips the loop and returns B_OK without a request.
	size_t start = 0;
	while (start < length) {
		size_t end = std::min(length, start + 4000);
		// A byte of the form 10xxxxxx continues a character, so the cut moves back to that
		// character's first byte. In a long text of three-byte characters, byte 4000 is the second
		// byte of one, and the piece ends at 3999. Well-formed UTF-8 has at most three such bytes
		// in a row, so a piece never shrinks to nothing and the loop advances.
		while (end < length && ((unsigned char)text[end] & 0xc0) == 0x80)
			end--;
		BMessage input(DS_INPUT_TEXT);
		input.AddString("bytes", std::string(text + start, end - start).c_str());
		status_t status = _Inject(input);
		if (status != B_OK)
			return status;
		start = end;
	}
	return B_OK;
}

// Splits off the key name, collects the modifier bits, then looks the name up as a named key and
// last as a single character. key, bytes and rawChar are set only on success, but *modifiers may
// already have changed when B_BAD_VALUE is returned.
status_t DeskControl::ParseKey(const char* combination, int32* key, std::string* bytes,
	int32* rawChar, int32* modifiers)
{
	if (combination == NULL || combination[0] == '\0')
		return B_BAD_VALUE;
	*modifiers = 0;
	std::string text = combination;
	// The last '+' that is not the key itself splits modifiers from the key.
	size_t split = text.size() > 1 ? text.find_last_of('+', text.size() - 2)
								   : std::string::npos;
	// In "ctrl++" the search begins one character before the end and finds the '+' at index 4, so
	// the name is "+". A lone "+" or "a" has no split and is the name as a whole.
	std::string name = split == std::string::npos ? text : text.substr(split + 1);
	size_t start = 0;
	while (split != std::string::npos && start < split) {
		// For "ctrl+alt+Right" split is 8, and the loop reads characters 0 to 3 and 5 to 7, "ctrl"
		// and "alt".
		size_t end = text.find('+', start);
		if (end == std::string::npos || end > split)
			end = split;
		std::string modifier = text.substr(start, end - start);
		const char* m = modifier.c_str();
		if (strcasecmp(m, "shift") == 0)
			*modifiers |= DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY;
		else if (strcasecmp(m, "ctrl") == 0 || strcasecmp(m, "control") == 0)
			*modifiers |= DS_CONTROL_KEY | DS_LEFT_CONTROL_KEY;
		else if (strcasecmp(m, "alt") == 0 || strcasecmp(m, "command") == 0
			|| strcasecmp(m, "cmd") == 0)
			*modifiers |= DS_COMMAND_KEY | DS_LEFT_COMMAND_KEY;
		else if (strcasecmp(m, "super") == 0 || strcasecmp(m, "option") == 0
			|| strcasecmp(m, "win") == 0)
			*modifiers |= DS_OPTION_KEY | DS_LEFT_OPTION_KEY;
		else if (strcasecmp(m, "menu") == 0)
			*modifiers |= DS_MENU_KEY;
		else
			return B_BAD_VALUE;
		start = end + 1;
	}

	// Modifiers do not change a named key's byte: "shift+Tab" gives the byte of "Tab", and shift
	// shows only in *modifiers.
	for (const ds_named_key& named : kDSNamedKeys) {
		if (strcasecmp(named.name, name.c_str()) == 0) {
			*key = named.key;
			*bytes = std::string(1, (char)named.byte);
			*rawChar = named.byte;
			return B_OK;
		}
	}
	if (name.size() == 1 && isprint((unsigned char)name[0])) {
		// The server finds the key from the unmodified character, raw_char;
		// the bytes are what the platform's keymap types with the modifiers.
		*key = 0;
		char character = name[0];
		*rawChar = (unsigned char)tolower((unsigned char)character);
		// "shift+a" gives the byte "A" while rawChar stays 'a'.
		if ((*modifiers & DS_SHIFT_KEY) != 0)
			character = toupper((unsigned char)character);
		// Control turns a letter into its control code, 'c' into 3, with or without shift. With
		// the command key held too, the letter stays a letter.
		if ((*modifiers & (DS_CONTROL_KEY | DS_COMMAND_KEY)) == DS_CONTROL_KEY
			&& isalpha((unsigned char)character))
			character = tolower((unsigned char)character) - 'a' + 1;
		*bytes = std::string(1, character);
		return B_OK;
	}
	return B_BAD_VALUE;
}

// The left key of each modifier, in the keyboard map's codes, in the order a
// hand presses them.
static const struct {
	int32 modifier;
	int32 key;
} kModifierKeys[] = {{DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY, 0x4b},
	{DS_CONTROL_KEY | DS_LEFT_CONTROL_KEY, 0x5c}, {DS_COMMAND_KEY | DS_LEFT_COMMAND_KEY, 0x5d},
	{DS_OPTION_KEY | DS_LEFT_OPTION_KEY, 0x66}, {DS_MENU_KEY, 0x68}};

status_t DeskControl::_InjectKey(uint32 what, int32 key, int32 modifiers,
	const std::string* bytes, int32 rawChar)
{
	BMessage input(what);
	input.AddInt32("key", key);
	input.AddInt32("modifiers", modifiers);
	if (bytes != NULL) {
		input.AddString("bytes", bytes->c_str());
		input.AddInt32("raw_char", rawChar);
	}
	return _Inject(input);
}

status_t DeskControl::PressKey(const char* combination)
{
	int32 key, rawChar, modifiers;
	std::string bytes;
	status_t status = ParseKey(combination, &key, &bytes, &rawChar, &modifiers);
	if (status != B_OK)
		return status;
	// As a keyboard does it: the modifier keys go down, the key goes down
	// and up, the modifier keys go up. The server holds the modifiers that
	// the last key event carried, so without the modifier keys' own ups
	// they would stay held for whatever comes next.
	int32 held = 0;
	// "ctrl+alt+Right" sends six events: control down, command down, Right down and up, command
	// up, control up. Both bits of a table entry must be set for its key to take part.
	for (const auto& modifier : kModifierKeys) {
		if (status != B_OK || (modifiers & modifier.modifier) != modifier.modifier)
			continue;
		// Recorded before the request goes out, so that a modifier whose press reports an error is
		// released below as well.
		held |= modifier.modifier;
		status = _InjectKey(B_KEY_DOWN, modifier.key, held, NULL, 0);
	}
	if (status == B_OK)
		status = _InjectKey(B_KEY_DOWN, key, modifiers, &bytes, rawChar);
	if (status == B_OK)
		status = _InjectKey(B_KEY_UP, key, modifiers, &bytes, rawChar);
	// Released even after a failure, so that nothing stays held.
	for (size_t i = sizeof(kModifierKeys) / sizeof(kModifierKeys[0]); i-- > 0;) {
		if ((held & kModifierKeys[i].modifier) != kModifierKeys[i].modifier)
			continue;
		// Cleared before sending, so that the release carries the modifiers that remain; the last
		// one carries 0.
		held &= ~kModifierKeys[i].modifier;
		status_t released = _InjectKey(B_KEY_UP, kModifierKeys[i].key, held, NULL, 0);
		// The first error is the one returned; a failed release counts only if nothing failed
		// earlier.
		if (status == B_OK)
			status = released;
	}
	return status;
}

status_t DeskControl::Sync()
{
	BMessage request(DS_SYNC);
	return _Request(request);
}

status_t DeskControl::Info(BMessage* info)
{
	// The reply is handed over unread, so callers must check for each field they look up.
	BMessage request(DS_GET_INFO);
	return _Request(request, info);
}
