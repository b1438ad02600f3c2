// BView: a rectangle of a window that draws itself and takes input.
//
// Views form a tree under a window's top view. A view belongs to its parent,
// which deletes its children when it is deleted; a view in no tree belongs
// to whoever made it. A view attached to a window is a handler of the
// window's looper: its hooks run on the window's thread with the window
// locked, and any other thread locks the window (LockLooper) before it calls
// the view. A view in no window may be used by the thread that made it.
//
// Coordinates are floats in pixels. Frame() is the view's rectangle in its
// parent's coordinates, Bounds() the same rectangle in the view's own
// coordinates, whose left-top is the scrolling origin ((0, 0) unless
// scrolled). Rectangles include their edges: a frame (0, 0, 9, 9) is 10 x 10
// pixels. The top view's coordinates are the window's.
//
// Updating: Invalidate() adds to the window's update region; the window
// later draws that region in one pass, parents before children. In that pass
// each shown view has its part of the region erased in its view colour
// (never for B_TRANSPARENT_32_BIT: what its parent drew there stays), then
// Draw() called (views with B_WILL_DRAW) with drawing clipped to that part,
// then its children drawn, then DrawAfterChildren() (B_DRAW_ON_CHILDREN).
// A view's drawing never reaches outside its frame or its ancestors' frames,
// nor into its shown children that have a view colour of their own (a
// transparent child lets its parent's drawing show through). Drawing
// outside an update (in MouseDown, say) lands in the window's buffer at once
// and reaches the screen when the window finishes the current message, or
// at Flush() / Sync().
//
// Drawing functions of a view that is in no window draw nothing.
#ifndef _VIEW_H
#define _VIEW_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BBitmap;
class BMessage;
class BWindow;

namespace BPrivate {
class DrawState;
}

// Resizing modes: how a view's edges follow its parent's when the parent is
// resized.
enum {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_ALL_SIDES = 0x1234,
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
	B_FOLLOW_LEFT = 0x0202,
	B_FOLLOW_RIGHT = 0x0404,
	B_FOLLOW_LEFT_RIGHT = 0x0204,
	B_FOLLOW_H_CENTER = 0x0505,
	B_FOLLOW_TOP = 0x1010,
	B_FOLLOW_BOTTOM = 0x3030,
	B_FOLLOW_TOP_BOTTOM = 0x1030,
	B_FOLLOW_V_CENTER = 0x5050
};
// The platform's values: four nibbles (top, left, bottom, right), each the
// parent's edge that the view's edge follows (1 top, 2 left, 3 bottom,
// 4 right, 5 centre); archives and resources carry them.
static_assert(B_FOLLOW_NONE == 0 && B_FOLLOW_ALL_SIDES == 0x1234 && B_FOLLOW_LEFT == 0x0202
		&& B_FOLLOW_RIGHT == 0x0404 && B_FOLLOW_LEFT_RIGHT == 0x0204
		&& B_FOLLOW_H_CENTER == 0x0505 && B_FOLLOW_TOP == 0x1010 && B_FOLLOW_BOTTOM == 0x3030
		&& B_FOLLOW_TOP_BOTTOM == 0x1030 && B_FOLLOW_V_CENTER == 0x5050,
	"the platform's resizing modes");

// View flags.
const uint32 B_FULL_UPDATE_ON_RESIZE = 0x80000000UL;
const uint32 B_WILL_DRAW = 0x20000000UL;
const uint32 B_PULSE_NEEDED = 0x10000000UL;
const uint32 B_NAVIGABLE_JUMP = 0x08000000UL;
const uint32 B_FRAME_EVENTS = 0x04000000UL;
const uint32 B_NAVIGABLE = 0x02000000UL;
const uint32 B_SUBPIXEL_PRECISE = 0x01000000UL;
const uint32 B_DRAW_ON_CHILDREN = 0x00800000UL;
const uint32 B_INPUT_METHOD_AWARE = 0x00400000UL;
static_assert(B_FULL_UPDATE_ON_RESIZE == 0x80000000u && B_WILL_DRAW == 0x20000000u
		&& B_PULSE_NEEDED == 0x10000000u && B_NAVIGABLE_JUMP == 0x08000000u
		&& B_FRAME_EVENTS == 0x04000000u && B_NAVIGABLE == 0x02000000u
		&& B_SUBPIXEL_PRECISE == 0x01000000u && B_DRAW_ON_CHILDREN == 0x00800000u
		&& B_INPUT_METHOD_AWARE == 0x00400000u,
	"the platform's view flags");

// The transit argument of MouseMoved().
enum {
	B_ENTERED_VIEW = 0,
	B_INSIDE_VIEW,
	B_EXITED_VIEW,
	B_OUTSIDE_VIEW
};
static_assert(B_ENTERED_VIEW == 0 && B_INSIDE_VIEW == 1 && B_EXITED_VIEW == 2
		&& B_OUTSIDE_VIEW == 3,
	"the platform's transits");

// SetMouseEventMask() masks and options.
enum {
	B_POINTER_EVENTS = 0x00000001,
	B_KEYBOARD_EVENTS = 0x00000002
};

enum {
	B_LOCK_WINDOW_FOCUS = 0x00000001,
	B_SUSPEND_VIEW_FOCUS = 0x00000002,
	B_NO_POINTER_HISTORY = 0x00000004
};
static_assert(B_POINTER_EVENTS == 1 && B_KEYBOARD_EVENTS == 2 && B_LOCK_WINDOW_FOCUS == 1
		&& B_SUSPEND_VIEW_FOCUS == 2 && B_NO_POINTER_HISTORY == 4,
	"the platform's event masks and options");

// What SetFont() takes from the font it is given.
enum {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_ALL = 0x000000ff
};
static_assert(B_FONT_FAMILY_AND_STYLE == 1 && B_FONT_SIZE == 2 && B_FONT_ALL == 0xff,
	"the platform's font masks");

class _EXPORT BView : public BHandler {
public:
	// frame: in the coming parent's coordinates. name may be NULL.
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Rebuilds a view from its archive: frame, name, resizing mode, flags,
	// colours, drawing mode, pen, font and, from "_views", its children
	// (instantiate_object; an entry that does not give a view is skipped).
	BView(BMessage* archive);
	// Deletes the children. The view must not be in a tree any more
	// (RemoveSelf first), or be the top view of a window being destroyed.
	virtual ~BView();

	static BArchivable* Instantiate(BMessage* archive);
	// "_frame", "_resize_mode", "_flags", "_color" (high, low, view),
	// "_dmod", "_blend", "_psize", "_ploc", "_origin", "_fname", "_fflt",
	// and with deep the children's archives as "_views".
	virtual status_t Archive(BMessage* archive, bool deep = true) const;

	// Hooks, in the platform's order: AttachedToWindow() of a view, then of
	// its children; AllAttached() of the children, then of the view. When
	// leaving, DetachedFromWindow() of the view then its children, and
	// AllDetached() children first. The view still has its parent and
	// window in all four.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();

	// updateRect: the part being redrawn, in the view's coordinates.
	virtual void Draw(BRect updateRect);
	virtual void DrawAfterChildren(BRect updateRect);
	virtual void MessageReceived(BMessage* message);

	// Mouse hooks; where is in the view's coordinates. The view that gets a
	// button down gets every mouse event until all buttons are up.
	// Window()->CurrentMessage() holds the event with all its fields:
	// "where" in the view's coordinates, "be:window_where" in the window's,
	// "buttons", "modifiers", "clicks" (downs), "be:transit" (moves).
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	// transit: B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW or
	// B_OUTSIDE_VIEW (a view that holds the mouse, with the pointer outside
	// it). dragMessage: while something is dragged (DragMessage, from any
	// team), the dragged message, owned by the window and valid during the
	// call; the moves then go to the view under the pointer, even in the
	// window whose view holds the mouse. NULL otherwise.
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	// Keys go to the focus view: bytes is the character as UTF-8 (not
	// NUL-terminated), numBytes its length.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	// Called with B_FRAME_EVENTS only, while the view is in a window, when
	// the view itself moves or is resized within its parent (not when its
	// window moves): the new left-top in the parent's coordinates, and the
	// new width and height (Bounds().Width(), Height()).
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	// For every view of a window that becomes active or inactive.
	virtual void WindowActivated(bool active);
	// Makes this view the window's focus view (or gives the focus up); the
	// view that loses it, then the one that gets it, are told here.
	virtual void MakeFocus(bool focus = true);

	// The tree. AddChild appends the child, or puts it before the sibling
	// before (NULL: at the end); a child that already has a parent, the
	// view itself, or a before that is not a child: nothing is added.
	// RemoveChild: false when child is not a child of this view. The
	// removed view belongs to the caller again.
	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const;
	// NULL outside 0 .. CountChildren() - 1.
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const { return fNextSibling; }
	BView* PreviousSibling() const { return fPreviousSibling; }
	BView* Parent() const;
	BWindow* Window() const { return fWindow; }
	// The first view named name in the subtree under this view (the view
	// itself excluded), depth first; NULL when none.
	BView* FindView(const char* name) const;

	// Geometry. Moves and resizes invalidate what the view covered before
	// and covers after; ResizeTo/ResizeBy keep the left-top corner and let
	// the children follow their resizing modes.
	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	BPoint LeftTop() const { return Bounds().LeftTop(); }
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dWidth, float dHeight);
	// Scrolls the content: Bounds() gets left-top where.
	void ScrollTo(BPoint where);
	void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
	void ScrollBy(float dx, float dy);
	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode) { fResizingMode = mode; }
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags);

	// Conversions between the view's coordinates and its parent's, or the
	// screen's (through the window; a view in no window converts as if its
	// window's content lay at (0, 0)).
	void ConvertToParent(BPoint* point) const;
	BPoint ConvertToParent(BPoint point) const;
	void ConvertFromParent(BPoint* point) const;
	BPoint ConvertFromParent(BPoint point) const;
	void ConvertToParent(BRect* rect) const;
	BRect ConvertToParent(BRect rect) const;
	void ConvertFromParent(BRect* rect) const;
	BRect ConvertFromParent(BRect rect) const;
	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;

	// Hide and Show nest: the view is hidden while it has had more Hide()
	// than Show() calls (a Show of a shown view does nothing). A hidden view
	// and its children are not drawn and get no mouse events; hiding
	// invalidates what the view covered, so what lies under it is redrawn.
	virtual void Hide();
	virtual void Show();
	// True when the view, one of its ancestors or its window is hidden (a
	// window is hidden until its first Show()).
	bool IsHidden() const;
	// The same, looking only as far up as lookingFrom (an ancestor; NULL:
	// all the way to the window).
	bool IsHidden(const BView* lookingFrom) const;

	// rect in the view's coordinates; the whole view without one.
	void Invalidate(BRect rect);
	void Invalidate();

	bool IsFocus() const;
	// The pointer in the view's coordinates and the buttons held, as the
	// last mouse event that reached the window left them. From the
	// window's thread; checkMessageQueue is ignored.
	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
	// With B_POINTER_EVENTS, while a button is held: this view gets every
	// mouse event until the buttons are up. B_BAD_VALUE for another mask,
	// B_NO_INIT in no window, B_ERROR when no button is held.
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

	// The drawing state. Colours are rgb_color; the view colour is what the
	// update erases with (B_TRANSPARENT_32_BIT: never erased). A new view
	// draws in black on white with a white view colour, B_OP_COPY, pen
	// size 1 at (0, 0), in be_plain_font.
	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color ViewColor() const { return fViewColor; }
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color LowColor() const;
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc);
	void GetBlendingMode(source_alpha* srcAlpha, alpha_function* alphaFunc) const;
	void SetPenSize(float size);
	float PenSize() const;
	void MovePenTo(BPoint where);
	void MovePenTo(float x, float y);
	void MovePenBy(float dx, float dy);
	BPoint PenLocation() const;
	// mask: B_FONT_FAMILY_AND_STYLE, B_FONT_SIZE or B_FONT_ALL. A NULL font
	// does nothing.
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetFontHeight(font_height* height) const;

	// Drawing, in the view's coordinates, with the state above; patterns
	// as GraphicsDefs.h has them.
	void FillRect(BRect rect, pattern fill = B_SOLID_HIGH);
	void StrokeRect(BRect rect, pattern fill = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, pattern fill = B_SOLID_HIGH);
	// From the pen to end; the pen moves to end.
	void StrokeLine(BPoint end, pattern fill = B_SOLID_HIGH);
	void FillRoundRect(BRect rect, float xRadius, float yRadius, pattern fill = B_SOLID_HIGH);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern fill = B_SOLID_HIGH);
	void FillEllipse(BRect rect, pattern fill = B_SOLID_HIGH);
	void FillEllipse(BPoint center, float xRadius, float yRadius, pattern fill = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, pattern fill = B_SOLID_HIGH);
	void StrokeEllipse(BPoint center, float xRadius, float yRadius,
		pattern fill = B_SOLID_HIGH);
	void FillTriangle(BPoint first, BPoint second, BPoint third, pattern fill = B_SOLID_HIGH);
	void StrokeTriangle(BPoint first, BPoint second, BPoint third, pattern fill = B_SOLID_HIGH);
	void InvertRect(BRect rect);
	// The whole bitmap with its left-top at the pen or at where; or the
	// bitmap's source rectangle scaled into destination. A NULL or invalid
	// bitmap draws nothing.
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	void DrawBitmap(const BBitmap* bitmap, BRect destination);
	// UTF-8 text from the pen (on the baseline) or from where; the pen moves
	// to the end of the text. length: bytes, up to the NUL when omitted.
	void DrawString(const char* string);
	void DrawString(const char* string, BPoint where);
	void DrawString(const char* string, int32 length);
	void DrawString(const char* string, int32 length, BPoint where);

	// Flush sends what has been drawn to the screen now; Sync also waits
	// until the display server has it.
	void Flush() const;
	void Sync() const;

	// Drag and drop (ViewDrag.cpp). From a view in a window while a mouse
	// button is held, normally in MouseDown() or MouseMoved(): a copy of
	// message (the caller keeps its own) travels with the pointer, over the
	// windows of every team, and is dropped when the buttons are released
	// on the deepest shown view under the pointer, which gets it through
	// its window's filters and MessageReceived(), with WasDropped() true,
	// "_drop_point_" (BPoint: the screen point of the release) and
	// "_drop_offset_" (BPoint: the pointer in the image or rectangle). The
	// copy gets "buttons" (int32: the buttons held). Its return address is
	// replyTo, or this view when NULL, so the receiver's replies (such as
	// B_TRASH_TARGET) reach it. Dropped where no window is, it is
	// discarded.
	//
	// What follows the pointer: the outline of dragRect (view coordinates),
	// placed as it lies now under the pointer; or image, with the pointer
	// at offset in it (image coordinates), drawn over everything with
	// dragMode (B_OP_COPY by default: opaque; B_OP_OVER: pixels of
	// B_TRANSPARENT_MAGIC_RGBA32 left out; B_OP_ALPHA: a B_RGBA32 image's
	// alpha). The kit owns image from the call on, also on failure, and
	// deletes it.
	//
	// Blocks for one round trip to the display server. B_OK; B_BAD_VALUE
	// for a NULL message or image, an invalid image or rectangle;
	// B_NO_INIT for a view in no window or a window without a server;
	// B_NOT_ALLOWED when no button is held (the window's last mouse event
	// said none), or when the server saw another press after this one
	// ended (a drag asked for just after its release is dropped where the
	// buttons went up); B_BAD_HANDLER for a replyTo in no looper; B_BUSY
	// while another drag goes on.
	status_t DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo = NULL);
	status_t DragMessage(BMessage* message, BBitmap* image, BPoint offset,
		BHandler* replyTo = NULL);
	status_t DragMessage(BMessage* message, BBitmap* image, drawing_mode dragMode,
		BPoint offset, BHandler* replyTo = NULL);

	// Scripting ("suite/vnd.Be-view"): "Frame" (BRect) and "Hidden" (bool)
	// GET and SET; "View" COUNT, and "View" by index, reverse index (1 =
	// the last) or name (anywhere in the subtree), which goes on to that
	// view. "Shelf" reaches the shelf of a container view, whose suites
	// start with "suite/vnd.Be-container-view".
	virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
		int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	class Private;

private:
	friend class BWindow;
	friend class Private;

	void _Init(BRect frame, uint32 resizingMode, uint32 flags);
	void _Attach(BWindow* window);
	void _CallAllAttached();
	void _Detach();
	void _CallAllDetached();
	void _ForgetWindow();
	void _ParentResizedBy(float dx, float dy);
	void _MoveResize(BRect newFrame);
	void _InvalidateFrameInParent(BRect frame);
	BPoint _OffsetInWindow() const;
	bool _PrepareDrawing() const;
	void _DoneDrawing() const;
	bool _HandleScriptingMessage(BMessage* message);

	BRect fFrame;
	BPoint fScrollOrigin;
	uint32 fResizingMode;
	uint32 fFlags;
	int32 fHideCount;
	BView* fParent;
	BView* fFirstChild;
	BView* fLastChild;
	BView* fNextSibling;
	BView* fPreviousSibling;
	BWindow* fWindow;
	rgb_color fViewColor;
	BPrivate::DrawState* fState;
	BHandler* fShelf;
};

#endif  // _VIEW_H
