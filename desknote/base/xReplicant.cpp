// xReplicant: the dragger, the workspace filter and the posing cycle.

#include "xReplicant.h"

#include "xMessageFilter.h"

#include <AppDefs.h>
#include <Bitmap.h>
#include <Dragger.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Window.h>

#include <math.h>
#include <string.h>

// The posing thread: it sleeps while the window repaints the uncovered
// desktop, then asks the view to take its capture. It touches nothing of the
// view; when the view or its window is gone, the message just fails.
static int32 wait_for_screen_shot(void* data)
{
	BMessenger* messenger = static_cast<BMessenger*>(data);
	snooze(50000);
	BMessage message(TAKE_SCREEN_SHOT);
	messenger->SendMessage(&message, (BHandler*)NULL);
	delete messenger;
	return 0;
}

xReplicant::xReplicant(BMessage* archive) :
	BView(archive),
	fBounds(0, 0, -1, -1),
	fScreenOrigin(NAN, NAN),
	fScreenShot(NULL),
	fDragger(NULL),
	fWorkspaceFilter(NULL)
{
	fBackgroundColor = HighColor();
	SetViewColor(B_TRANSPARENT_32_BIT);
	fIsReplicant = true;
	fHaveScreenShot = false;
	fPosing = false;

	archive->FindRect("bounds", &fBounds);
	fBounds.PrintToStream();

	// The dragger archived with the view is replaced by a new one.
	for (int32 i = CountChildren() - 1; i >= 0; i--) {
		BView* child = ChildAt(i);
		if (child->Name() != NULL && strcmp(child->Name(), "_dragger_") == 0) {
			RemoveChild(child);
			delete child;
		}
	}
	AddDragger();
}

xReplicant::xReplicant(BRect frame, const char* name) :
	BView(frame, name, B_FOLLOW_NONE, B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_FRAME_EVENTS),
	fBounds(frame),
	fScreenOrigin(NAN, NAN),
	fScreenShot(NULL),
	fDragger(NULL),
	fWorkspaceFilter(NULL)
{
	fBackgroundColor = HighColor();
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fIsReplicant = false;
	fHaveScreenShot = false;
	fPosing = false;
	AddDragger();
}

xReplicant::~xReplicant()
{
	if (fIsReplicant) {
		// The children are detached first, then released here: nobody else
		// holds them once the shelf lets the view go.
		while (BView* child = ChildAt(0)) {
			RemoveChild(child);
			delete child;
		}
		delete fScreenShot;
	}
}

status_t xReplicant::Archive(BMessage* archive, bool deep) const
{
	BView::Archive(archive, deep);
	archive->AddRect("bounds", fBounds);
	return B_OK;
}

void xReplicant::MessageReceived(BMessage* message)
{
	if (message->what == TAKE_SCREEN_SHOT)
		TakeScreenShot();
	else
		BView::MessageReceived(message);
}

void xReplicant::AttachedToWindow()
{
	if (!fIsReplicant)
		return;

	fBounds = Bounds();
	fScreenOrigin = ConvertToScreen(fBounds.LeftTop());

	BWindow* window = Window();
	window->Lock();
	fWorkspaceFilter = new xMessageFilter(B_WORKSPACE_ACTIVATED, this);
	window->AddFilter(fWorkspaceFilter);
	window->Unlock();

	fPosing = false;
	UpdateBackgroundTransparency();
}

void xReplicant::DetachedFromWindow()
{
	if (!fIsReplicant)
		return;

	BWindow* window = Window();
	window->Lock();
	window->RemoveFilter(fWorkspaceFilter);
	window->Unlock();
	delete fWorkspaceFilter;
	fWorkspaceFilter = NULL;
}

void xReplicant::Draw(BRect updateRect)
{
	MovePenTo(0, 0);
	if (!fIsReplicant)
		return;

	// Opaque, in copy mode, whatever the subclass left after drawing.
	SetDrawingMode(B_OP_COPY);
	if (fHaveScreenShot && fScreenShot != NULL && !fPosing)
		DrawBitmap(fScreenShot);
	else {
		SetHighColor(fBackgroundColor);
		FillRect(fBounds, B_SOLID_HIGH);
	}
}

void xReplicant::MouseDown(BPoint where)
{
	UpdateBackgroundTransparency();
}

void xReplicant::FrameMoved(BPoint newPosition)
{
	if (IsHidden())
		return;

	// Also when the corner lies off the screen: the capture then takes the
	// part that is on it.
	BPoint where = Window()->ConvertToScreen(newPosition);
	if (where == fScreenOrigin)
		return;

	fScreenOrigin = where;
	UpdateBackgroundTransparency();
}

void xReplicant::xResizeTo(float width, float height)
{
	ResizeTo(width, height);
	fDragger->MoveTo(width - 7, height - 7);
	fBounds = Bounds();
	UpdateBackgroundTransparency();
}

void xReplicant::WorkspaceChanged(int32 workspace)
{
	UpdateBackgroundTransparency();
}

void xReplicant::AddDragger()
{
	BRect frame = fBounds;
	frame.OffsetTo(0, 0);
	frame.left = frame.right - 7;
	frame.top = frame.bottom - 7;

	fDragger = new BDragger(frame, this, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
	AddChild(fDragger);
}

void xReplicant::UpdateBackgroundTransparency()
{
	bool hadScreenShot = fHaveScreenShot;
	fHaveScreenShot = false;

	// The Desktop's settings as they are now, not as they were when the view
	// was built.
	if (fIsReplicant)
		fScreen.ReadBackgroundTable();
	int32 workspace = current_workspace();
	if (fIsReplicant && workspace >= 0 && workspace < 32
		&& fScreen.fHasBackgroundImage[workspace]) {
		PoseForScreenShot();
		return;
	}
	rgb_color color = fScreen.DesktopColor();
	bool colorChanged = color != fBackgroundColor;
	fBackgroundColor = color;
	SetHighColor(fBackgroundColor);
	// Shown at once, not at whatever redraws the view next.
	if (fIsReplicant && (hadScreenShot || colorChanged))
		Invalidate();
}

void xReplicant::PoseForScreenShot()
{
	if (fPosing)
		return;
	if (Window() == NULL)
		return;

	fPosing = true;
	Hide();
	Window()->UpdateIfNeeded();

	BMessenger* messenger = new BMessenger(this);
	thread_id thread = spawn_thread(wait_for_screen_shot, "posing_for_screenshot",
		B_NORMAL_PRIORITY, messenger);
	if (thread < 0) {
		// No thread, no capture: show the view again, filled.
		delete messenger;
		fPosing = false;
		Show();
		return;
	}
	resume_thread(thread);
}

void xReplicant::TakeScreenShot()
{
	fBounds.PrintToStream();

	BWindow* window = Window();
	window->Lock();

	delete fScreenShot;
	fScreenShot = NULL;

	BRect frame = fBounds;
	frame.OffsetTo(fScreenOrigin);
	fHaveScreenShot = CaptureScreen(frame, &fScreenShot) == B_OK;
	// Without a capture the view is filled, in the colour of the workspace
	// it is on now.
	if (!fHaveScreenShot)
		fBackgroundColor = fScreen.DesktopColor();
	fPosing = false;

	window->Unlock();
	Show();
}

// The screen under frame (screen coordinates) into a new bitmap of its
// size: the part that lies on the screen captured, the rest filled with
// the current workspace's desktop colour (which becomes the background
// colour).
status_t xReplicant::CaptureScreen(BRect frame, BBitmap** _capture)
{
	*_capture = NULL;
	// Whole pixels, as the screen counts them.
	BRect pixels(floorf(frame.left), floorf(frame.top), floorf(frame.right),
		floorf(frame.bottom));
	BRect screen = fScreen.Frame();
	if (!pixels.IsValid() || !screen.IsValid())
		return B_BAD_VALUE;
	if (screen.Contains(pixels))
		return fScreen.GetBitmap(_capture, false, &pixels);

	BBitmap* capture = new BBitmap(pixels.OffsetToCopy(0, 0), B_RGB32);
	if (capture->InitCheck() != B_OK) {
		status_t status = capture->InitCheck();
		delete capture;
		return status;
	}
	fBackgroundColor = fScreen.DesktopColor();
	uint32 fill = 0xff000000u | ((uint32)fBackgroundColor.red << 16)
		| ((uint32)fBackgroundColor.green << 8) | fBackgroundColor.blue;
	int32 width = pixels.IntegerWidth() + 1;
	int32 height = pixels.IntegerHeight() + 1;
	for (int32 y = 0; y < height; y++) {
		uint32* row = (uint32*)((uint8*)capture->Bits() + (size_t)y * capture->BytesPerRow());
		for (int32 x = 0; x < width; x++)
			row[x] = fill;
	}

	BRect visible = pixels & screen;
	if (visible.IsValid()) {
		BBitmap* part = NULL;
		status_t status = fScreen.GetBitmap(&part, false, &visible);
		if (status != B_OK) {
			delete capture;
			return status;
		}
		int32 left = (int32)(visible.left - pixels.left);
		int32 top = (int32)(visible.top - pixels.top);
		int32 partHeight = part->Bounds().IntegerHeight() + 1;
		size_t bytes = (size_t)(part->Bounds().IntegerWidth() + 1) * 4;
		for (int32 y = 0; y < partHeight && top + y < height; y++) {
			memcpy((uint8*)capture->Bits() + (size_t)(top + y) * capture->BytesPerRow()
					+ (size_t)left * 4,
				(const uint8*)part->Bits() + (size_t)y * part->BytesPerRow(), bytes);
		}
		delete part;
	}
	*_capture = capture;
	return B_OK;
}
