#include "InputRouter.h"

#include "Desktop.h"
#include "DisplaySettings.h"
#include "DragSession.h"
#include "KeyMap.h"
#include "WindowEvent.h"

#include <AppDefs.h>
#include <ServerProtocol.h>
#include <Utf8.h>

#include <math.h>
#include <string.h>

static const int32 kLeftArrowKey = 0x61;
static const int32 kRightArrowKey = 0x63;
static const int32 kDigitOneKey = 0x12;
static const int32 kDigitZeroKey = 0x1b;

InputRouter::InputRouter(Desktop& desktop) :
	fDesktop(desktop),
	fX(0),
	fY(0),
	fSurfaceWindow(InputEvent::kAnyWindow),
	fButtons(0),
	fModifiers(0),
	fKeyStates(),
	fSwallowedKeys(),
	fMode(POINTER_FREE),
	fTarget(-1),
	fPointerWindow(-1),
	fDragStartX(0),
	fDragStartY(0),
	fDragStartLeft(0),
	fDragStartTop(0),
	fDragStartWidth(0),
	fDragStartHeight(0),
	fLastClickTime(0),
	fLastClickButtons(0),
	fLastClickWindow(-1),
	fLastClickX(0),
	fLastClickY(0),
	fClickCount(0),
	fNextDragSession(1),
	fDragCarried(false),
	fReleasedWindow(-1),
	fReleaseX(0),
	fReleaseY(0)
{
}

InputRouter::~InputRouter()
{
}

int32 InputRouter::CaptureWindow() const
{
	return fMode == POINTER_FREE || fMode == POINTER_DESKTOP || fMode == POINTER_DRAG ? -1
																					  : fTarget;
}

void InputRouter::Handle(const InputEvent& event)
{
	if ((event.type <= INPUT_WHEEL || event.type == INPUT_DRAG_DROP) && isfinite(event.x)
		&& isfinite(event.y)) {
		fSurfaceWindow = event.window;
		if (event.window == InputEvent::kAnyWindow) {
			IntRect screen = fDesktop.ScreenBounds();
			fX = fminf(fmaxf(event.x, screen.left), screen.right - 1);
			fY = fminf(fmaxf(event.y, screen.top), screen.bottom - 1);
		} else {
			// On a window's own surface: where the window is, even off the
			// server's screen.
			fX = event.x;
			fY = event.y;
		}
	}
	switch (event.type) {
		case INPUT_MOUSE_MOVED:
			_SetModifiers(event.modifiers, event.when);
			_MouseMoved(event);
			break;
		case INPUT_MOUSE_DOWN:
			_SetModifiers(event.modifiers, event.when);
			_MouseDown(event);
			break;
		case INPUT_MOUSE_UP:
			_SetModifiers(event.modifiers, event.when);
			_MouseUp(event);
			break;
		case INPUT_WHEEL:
			_Wheel(event);
			break;
		case INPUT_KEY_DOWN:
			_Key(event, true);
			break;
		case INPUT_KEY_UP:
			_Key(event, false);
			break;
		case INPUT_TEXT:
			_Text(event);
			break;
		case INPUT_RELEASE_ALL:
			_ReleaseAll(event);
			break;
		case INPUT_QUIT:
			break;
		case INPUT_DRAG_DROP:
		case INPUT_DRAG_CANCEL:
			_CarriedDragEnded(event);
			break;
		case INPUT_WORKSPACE:
			fDesktop.FollowWorkspace(event.workspace, event.when);
			break;
		case INPUT_CLOSE_WINDOW:
		{
			if (fDesktop.FindWindow(event.window) == NULL)
				break;
			WindowEvent quit;
			quit.window = event.window;
			quit.what = B_QUIT_REQUESTED;
			quit.when = event.when;
			fDesktop.Send(quit);
			break;
		}
		case INPUT_MOVE_WINDOW:
			_SurfaceMoved(event);
			break;
		case INPUT_ACTIVATE_WINDOW:
		{
			ServerWindow* window = fDesktop.FindWindow(event.window);
			if (window != NULL && !window->IsHidden() && window->CanBeActivated()
				&& WindowStack::IsVisibleOn(window, fDesktop.CurrentWorkspace()))
				fDesktop.SetActive(window, event.when);
			break;
		}
	}
}

void InputRouter::_SurfaceMoved(const InputEvent& event)
{
	ServerWindow* window = fDesktop.FindWindow(event.window);
	if (window == NULL || !isfinite(event.x) || !isfinite(event.y))
		return;
	// The surface is the frame's bounds; the window's place is its content's.
	DecoratorLayout layout = window->Layout(fDesktop.GetDecorator());
	Region shape;
	Decorator::Shape(layout, &shape);
	IntRect frame = shape.Bounds();
	int32 dx = (int32)event.x - frame.left;
	int32 dy = (int32)event.y - frame.top;
	if (dx != 0 || dy != 0) {
		fDesktop.MoveWindowTo(window, window->Content().left + dx, window->Content().top + dy,
			event.when);
	}
}

ServerWindow* InputRouter::_WindowAt(float x, float y) const
{
	if (fSurfaceWindow == InputEvent::kAnyWindow) {
		return fDesktop.Windows().TopWindowAt(fDesktop.GetDecorator(),
			fDesktop.CurrentWorkspace(), (int32)floorf(x), (int32)floorf(y));
	}
	// The backend shows windows as surfaces and said which one is under the
	// pointer: only that one may be hit.
	ServerWindow* window = fDesktop.FindWindow(fSurfaceWindow);
	if (window == NULL || !WindowStack::IsVisibleOn(window, fDesktop.CurrentWorkspace()))
		return NULL;
	DecoratorLayout layout = window->Layout(fDesktop.GetDecorator());
	if (Decorator::HitTest(layout, (int32)floorf(x), (int32)floorf(y)) == DECORATOR_NONE)
		return NULL;
	return window;
}

ServerWindow* InputRouter::_ContentWindowAt(float x, float y) const
{
	ServerWindow* window = _WindowAt(x, y);
	if (window == NULL)
		return NULL;
	DecoratorLayout layout = window->Layout(fDesktop.GetDecorator());
	if (!layout.content.Contains((int32)floorf(x), (int32)floorf(y)))
		return NULL;
	return window;
}

void InputRouter::_SendMouse(uint32 what, ServerWindow* window, bigtime_t when, int32 clicks,
	bool exited)
{
	WindowEvent event;
	event.window = window->ID();
	event.what = what;
	event.when = when;
	event.where = BPoint(fX - window->Content().left, fY - window->Content().top);
	event.buttons = fButtons;
	event.modifiers = fModifiers;
	event.clicks = clicks;
	event.exited = exited;
	if (fDrag != NULL && what == B_MOUSE_MOVED)
		_AddDragSession(&event, window);
	fDesktop.Send(event);
}

void InputRouter::_UpdatePointerWindow(bigtime_t when)
{
	ServerWindow* under = _ContentWindowAt(fX, fY);
	int32 id = under != NULL ? under->ID() : -1;
	if (id != fPointerWindow) {
		ServerWindow* old = fDesktop.FindWindow(fPointerWindow);
		if (old != NULL)
			_SendMouse(B_MOUSE_MOVED, old, when, 0, true);
		fPointerWindow = id;
	}
}

void InputRouter::_MouseMoved(const InputEvent& event)
{
	ServerWindow* target = fDesktop.FindWindow(fTarget);
	switch (fMode) {
		case POINTER_CONTENT:
			if (target != NULL)
				_SendMouse(B_MOUSE_MOVED, target, event.when, 0);
			return;
		case POINTER_MOVE:
			if (target != NULL) {
				fDesktop.MoveWindowTo(target, fDragStartLeft + (int32)lroundf(fX - fDragStartX),
					fDragStartTop + (int32)lroundf(fY - fDragStartY), event.when);
			}
			return;
		case POINTER_RESIZE:
			if (target != NULL) {
				int32 width = fDragStartWidth;
				int32 height = fDragStartHeight;
				if ((target->Flags() & DS_NOT_H_RESIZABLE) == 0)
					width += (int32)lroundf(fX - fDragStartX);
				if ((target->Flags() & DS_NOT_V_RESIZABLE) == 0)
					height += (int32)lroundf(fY - fDragStartY);
				fDesktop.ResizeWindowTo(target, width, height, event.when);
			}
			return;
		case POINTER_CLOSE_BOX:
		case POINTER_DESKTOP:
			return;
		case POINTER_DRAG:
			_DragMoved(event.when);
			return;
		case POINTER_FREE:
			break;
	}
	_UpdatePointerWindow(event.when);
	ServerWindow* under = fDesktop.FindWindow(fPointerWindow);
	if (under != NULL)
		_SendMouse(B_MOUSE_MOVED, under, event.when, 0);
}

int32 InputRouter::_CountClick(ServerWindow* window, const InputEvent& event)
{
	bigtime_t interval = fDesktop.Settings().DoubleClickInterval();
	bool repeated = fClickCount > 0 && window->ID() == fLastClickWindow
		&& event.buttons == fLastClickButtons && event.when - fLastClickTime <= interval
		&& event.when >= fLastClickTime && fabsf(fX - fLastClickX) <= kClickSlop
		&& fabsf(fY - fLastClickY) <= kClickSlop;
	fClickCount = repeated ? fClickCount + 1 : 1;
	if (event.clicks > 0)
		fClickCount = event.clicks;
	fLastClickTime = event.when;
	fLastClickButtons = event.buttons;
	fLastClickWindow = window->ID();
	fLastClickX = fX;
	fLastClickY = fY;
	return fClickCount;
}

void InputRouter::_MouseDown(const InputEvent& event)
{
	bool first = fButtons == 0;
	fButtons = event.buttons;
	fReleasedWindow = -1;
	if (fMode == POINTER_DRAG) {
		if (fButtons == 0)
			_DragReleased(event.when);
		return;
	}
	if (!first) {
		ServerWindow* target = fDesktop.FindWindow(fTarget);
		if (fMode == POINTER_CONTENT && target != NULL)
			_SendMouse(B_MOUSE_DOWN, target, event.when, 1);
		return;
	}

	ServerWindow* window = _WindowAt(fX, fY);
	if (window == NULL) {
		fMode = POINTER_DESKTOP;
		fTarget = -1;
		return;
	}
	DecoratorLayout layout = window->Layout(fDesktop.GetDecorator());
	decorator_hit hit = Decorator::HitTest(layout, (int32)floorf(fX), (int32)floorf(fY));

	if ((window->Flags() & DS_AVOID_FRONT) == 0)
		fDesktop.Raise(window);
	if (window->CanBeActivated())
		fDesktop.SetActive(window, event.when);

	fTarget = window->ID();
	fDragStartX = fX;
	fDragStartY = fY;
	fDragStartLeft = window->Content().left;
	fDragStartTop = window->Content().top;
	fDragStartWidth = window->Content().Width();
	fDragStartHeight = window->Content().Height();
	switch (hit) {
		case DECORATOR_CONTENT:
			fMode = POINTER_CONTENT;
			if (fPointerWindow != fTarget)
				_UpdatePointerWindow(event.when);
			_SendMouse(B_MOUSE_DOWN, window, event.when, _CountClick(window, event));
			break;
		case DECORATOR_TAB:
		case DECORATOR_BORDER:
			fMode = (window->Flags() & DS_NOT_MOVABLE) != 0 ? POINTER_DESKTOP : POINTER_MOVE;
			break;
		case DECORATOR_CLOSE_BOX:
			fMode = POINTER_CLOSE_BOX;
			break;
		case DECORATOR_RESIZE_CORNER:
			fMode = POINTER_RESIZE;
			break;
		case DECORATOR_NONE:
			fMode = POINTER_DESKTOP;
			break;
	}
}

void InputRouter::_MouseUp(const InputEvent& event)
{
	fButtons = event.buttons;
	if (fMode == POINTER_DRAG) {
		if (fButtons == 0)
			_DragReleased(event.when);
		return;
	}
	ServerWindow* target = fDesktop.FindWindow(fTarget);
	if (fMode == POINTER_CONTENT && target != NULL)
		_SendMouse(B_MOUSE_UP, target, event.when, 0);
	if (fButtons != 0)
		return;

	if (fMode == POINTER_CONTENT && target != NULL) {
		fReleasedWindow = target->ID();
		fReleaseX = fX;
		fReleaseY = fY;
	}
	if (fMode == POINTER_CLOSE_BOX && target != NULL) {
		DecoratorLayout layout = target->Layout(fDesktop.GetDecorator());
		if (Decorator::HitTest(layout, (int32)floorf(fX), (int32)floorf(fY))
			== DECORATOR_CLOSE_BOX) {
			WindowEvent quit;
			quit.window = target->ID();
			quit.what = B_QUIT_REQUESTED;
			quit.when = event.when;
			fDesktop.Send(quit);
		}
	}
	fMode = POINTER_FREE;
	fTarget = -1;
	_UpdatePointerWindow(event.when);
}

void InputRouter::_Wheel(const InputEvent& event)
{
	ServerWindow* window = fMode == POINTER_CONTENT ? fDesktop.FindWindow(fTarget)
													: _ContentWindowAt(fX, fY);
	if (window == NULL || !isfinite(event.wheelX) || !isfinite(event.wheelY))
		return;
	WindowEvent wheel;
	wheel.window = window->ID();
	wheel.what = B_MOUSE_WHEEL_CHANGED;
	wheel.when = event.when;
	wheel.wheelX = event.wheelX;
	wheel.wheelY = event.wheelY;
	fDesktop.Send(wheel);
}

void InputRouter::_ReleaseAll(const InputEvent& event)
{
	if (fMode == POINTER_DRAG) {
		// The backend lost the pointer: nothing is dropped.
		_ReleaseSource(event.when);
		_EndDrag();
		fMode = fButtons != 0 ? POINTER_DESKTOP : POINTER_FREE;
	}
	if (fButtons != 0) {
		InputEvent up = event;
		up.type = INPUT_MOUSE_UP;
		up.buttons = 0;
		_MouseUp(up);
		// Nobody let go there: a drag asked for late drops nothing.
		fReleasedWindow = -1;
	}
	memset(fKeyStates, 0, sizeof(fKeyStates));
	memset(fSwallowedKeys, 0, sizeof(fSwallowedKeys));
	_SetModifiers(0, event.when);
}

void InputRouter::WindowRemoved(int32 id)
{
	if (fTarget == id) {
		if (fMode != POINTER_DRAG)
			fMode = fButtons != 0 ? POINTER_DESKTOP : POINTER_FREE;
		fTarget = -1;
	}
	if (fPointerWindow == id)
		fPointerWindow = -1;
	if (fLastClickWindow == id)
		fClickCount = 0;
	if (fReleasedWindow == id)
		fReleasedWindow = -1;
}

void InputRouter::WorkspaceWillChange(bigtime_t when)
{
	// What the pointer held belongs to the old workspace: a window that held
	// it hears the buttons go up, and the rest of the press does nothing. A
	// drag goes on, to be dropped on the new workspace.
	fReleasedWindow = -1;
	if (fMode == POINTER_DRAG) {
		_ReleaseSource(when);
		fPointerWindow = -1;
		return;
	}
	ServerWindow* target = fDesktop.FindWindow(fTarget);
	if (fMode == POINTER_CONTENT && target != NULL) {
		int32 buttons = fButtons;
		fButtons = 0;
		_SendMouse(B_MOUSE_UP, target, when, 0);
		fButtons = buttons;
	}
	if (fMode != POINTER_FREE) {
		fMode = fButtons != 0 ? POINTER_DESKTOP : POINTER_FREE;
		fTarget = -1;
	}
	fPointerWindow = -1;
}

// Keys.

static bool KeyIsSet(const uint8* states, int32 key)
{
	return key > 0 && key < 128 && (states[key >> 3] & (1 << (7 - (key & 7)))) != 0;
}

static void SetKey(uint8* states, int32 key, bool down)
{
	if (key <= 0 || key >= 128)
		return;
	uint8 bit = 1 << (7 - (key & 7));
	if (down)
		states[key >> 3] |= bit;
	else
		states[key >> 3] &= ~bit;
}

void InputRouter::_SetKeyState(int32 key, bool down)
{
	SetKey(fKeyStates, key, down);
}

void InputRouter::_SetModifiers(int32 modifiers, bigtime_t when)
{
	if (modifiers == fModifiers)
		return;
	int32 old = fModifiers;
	fModifiers = modifiers;
	ServerWindow* active = fDesktop.FindWindow(fDesktop.ActiveWindow());
	if (active == NULL)
		return;
	WindowEvent event;
	event.window = active->ID();
	event.what = B_MODIFIERS_CHANGED;
	event.when = when;
	event.modifiers = modifiers;
	event.oldModifiers = old;
	memcpy(event.states, fKeyStates, sizeof(event.states));
	fDesktop.Send(event);
}

bool InputRouter::_WorkspaceKey(const InputEvent& event)
{
	const int32 wanted = DS_CONTROL_KEY | DS_COMMAND_KEY;
	if ((event.modifiers & (wanted | DS_OPTION_KEY)) != wanted)
		return false;
	int32 current = fDesktop.CurrentWorkspace();
	int32 workspace;
	if (event.key == kLeftArrowKey)
		workspace = current > 0 ? current - 1 : 0;
	else if (event.key == kRightArrowKey)
		workspace = current < DS_WORKSPACE_COUNT - 1 ? current + 1 : current;
	else if (event.key >= kDigitOneKey && event.key < kDigitZeroKey)
		workspace = event.key - kDigitOneKey;
	else if (event.key == kDigitZeroKey)
		workspace = 9;
	else
		return false;
	if (event.repeat == 0)
		fDesktop.ActivateWorkspace(workspace, event.when);
	return true;
}

void InputRouter::_SendKey(uint32 what, bigtime_t when, int32 key, const char* bytes,
	int32 rawChar, int32 repeat)
{
	ServerWindow* active = fDesktop.FindWindow(fDesktop.ActiveWindow());
	if (active == NULL)
		return;
	WindowEvent event;
	event.window = active->ID();
	event.what = what;
	event.when = when;
	event.key = key;
	event.modifiers = fModifiers;
	event.bytes = bytes;
	event.rawChar = rawChar;
	event.repeat = repeat;
	memcpy(event.states, fKeyStates, sizeof(event.states));
	fDesktop.Send(event);
}

void InputRouter::_Key(const InputEvent& event, bool down)
{
	if (event.key < 0 || event.key >= 128)
		return;
	if (down && _WorkspaceKey(event)) {
		SetKey(fSwallowedKeys, event.key, true);
		return;
	}
	if (!down && KeyIsSet(fSwallowedKeys, event.key)) {
		SetKey(fSwallowedKeys, event.key, false);
		return;
	}
	_SetKeyState(event.key, down);
	_SetModifiers(event.modifiers, event.when);
	if (KeyMap::ModifierForKey(event.key) != 0 && event.bytes.empty())
		return;
	int32 rawChar = event.rawChar;
	if (rawChar == 0 && event.bytes.size() == 1)
		rawChar = (uint8)event.bytes[0];
	_SendKey(down ? B_KEY_DOWN : B_KEY_UP, event.when, event.key, event.bytes.c_str(), rawChar,
		down ? event.repeat : 0);
}

void InputRouter::_Text(const InputEvent& event)
{
	const unsigned char* text = (const unsigned char*)event.bytes.data();
	size_t left = event.bytes.size();
	int32 savedModifiers = fModifiers;
	while (left > 0) {
		// A NUL is no character anyone typed.
		size_t length = text[0] != 0 ? BPrivate::Utf8SequenceLength((const char*)text, left)
									 : 0;
		if (length == 0) {
			text++;
			left--;
			continue;
		}
		std::string character((const char*)text, length);
		bool shifted = false;
		int32 key = length == 1 ? KeyMap::KeyForCharacter(text[0], &shifted) : 0;
		int32 rawChar = key != 0 ? (int32)KeyMap::CharacterForKey(key) : 0;
		if (rawChar == 0 && length == 1)
			rawChar = text[0];
		fModifiers = savedModifiers | (shifted ? DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY : 0);
		_SetKeyState(key, true);
		_SendKey(B_KEY_DOWN, event.when, key, character.c_str(), rawChar, 0);
		_SetKeyState(key, false);
		_SendKey(B_KEY_UP, event.when, key, character.c_str(), rawChar, 0);
		text += length;
		left -= length;
	}
	fModifiers = savedModifiers;
}
