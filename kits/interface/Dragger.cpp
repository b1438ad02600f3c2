// BDragger: the handle, its relation to its target, its menu and the
// show-draggers setting (dragging the replicant away: DraggerDrag.cpp).

#include <Dragger.h>

#include <AppDefs.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <AtomicFile.h>
#include <UserFile.h>
#include <Window.h>

#include "ViewPrivate.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

namespace {

const uint32 kShowDraggers = '_SDH';
// The pointer must move this far (squared pixels) before a press drags.
const float kDragDistanceSquared = 16;

// The handle, from its top-left pixel: outline (B), light face (W), dark
// grip stripes (D).
const char* const kHandle[8] = {
	"BBBBBBBB",
	"BWWWWWDB",
	"BWWWWDWB",
	"BWWWDWDB",
	"BWWDWDWB",
	"BWDWDWDB",
	"BDWDWDWB",
	"BBBBBBBB",
};

// The team's draggers while they are in windows, by the messenger that
// reaches each; and the team's show-draggers setting (-1: not read yet).
std::mutex sDraggersLock;
std::map<const BDragger*, BMessenger> sDraggers;
int sDraggersShown = -1;

std::string SettingsPath(bool create = false)
{
	BPath path;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path, create) != B_OK)
		return "";
	return std::string(path.Path()) + "/desknote/draggers";
}

// The setting as the file has it: true unless it says "hidden".
bool ReadSetting()
{
	std::string path = SettingsPath();
	int fd = -1;
	std::string refusal;
	status_t status = path.empty() ? B_ENTRY_NOT_FOUND
								   : BPrivate::OpenUserFile(path.c_str(), &fd, &refusal);
	if (status == B_NOT_ALLOWED)
		BPrivate::TellRefusal(path.c_str(), refusal);
	FILE* file = status == B_OK ? fdopen(fd, "r") : NULL;
	if (file == NULL) {
		if (fd >= 0)
			close(fd);
		return true;
	}
	char line[32] = "";
	bool shown = fgets(line, sizeof(line), file) == NULL || strncmp(line, "hidden", 6) != 0;
	fclose(file);
	return shown;
}

// Replaces the file whole (AtomicFile.h), so that a reader sees the old
// setting or the new one.
status_t WriteSetting(bool shown)
{
	std::string path = SettingsPath(true);
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	status_t status = BPrivate::CreateDirectories(BPrivate::DirectoryOf(path));
	if (status != B_OK)
		return status;
	const char* text = shown ? "shown\n" : "hidden\n";
	return BPrivate::ReplaceFile(path.c_str(), text, strlen(text));
}

}  // namespace

BDragger::BDragger(BRect frame, BView* target, uint32 resizingMode, uint32 flags) :
	BView(frame, "_dragger_", resizingMode, flags),
	fTarget(target),
	fRelation(TARGET_UNKNOWN),
	fHiddenBySetting(false),
	fTracking(false),
	fPressTime(0),
	fClickInterval(0)
{
	SetViewColor(B_TRANSPARENT_COLOR);
	SetLowColor(B_TRANSPARENT_COLOR);
}

BDragger::BDragger(BMessage* archive) :
	BView(archive),
	fTarget(NULL),
	fRelation(TARGET_UNKNOWN),
	fHiddenBySetting(false),
	fTracking(false),
	fPressTime(0),
	fClickInterval(0)
{
	int32 relation;
	if (archive != NULL && archive->FindInt32("_rel", &relation) == B_OK
		&& relation >= TARGET_UNKNOWN && relation <= TARGET_IS_SIBLING)
		fRelation = (enum relation)relation;
	SetViewColor(B_TRANSPARENT_COLOR);
	SetLowColor(B_TRANSPARENT_COLOR);
}

BDragger::~BDragger()
{
	std::lock_guard<std::mutex> guard(sDraggersLock);
	sDraggers.erase(this);
}

BArchivable* BDragger::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BDragger"))
		return NULL;
	return new BDragger(archive);
}

status_t BDragger::Archive(BMessage* archive, bool deep) const
{
	status_t status = BView::Archive(archive, deep);
	if (status != B_OK)
		return status;
	return archive->AddInt32("_rel", fRelation);
}

// #pragma mark - the target

void BDragger::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (fRelation == TARGET_IS_CHILD && fTarget == NULL)
		fTarget = ChildAt(0);
	if (fTarget == NULL)
		fTarget = Parent();

	if (fTarget == NULL)
		fRelation = TARGET_UNKNOWN;
	else if (fTarget == Parent())
		fRelation = TARGET_IS_PARENT;
	else if (fTarget->Parent() == this)
		fRelation = TARGET_IS_CHILD;
	else if (fTarget->Parent() == Parent())
		fRelation = TARGET_IS_SIBLING;
	else
		fRelation = TARGET_UNKNOWN;

	if (fRelation == TARGET_IS_PARENT) {
		BRect frame = Frame();
		BRect parentBounds = Parent()->Bounds();
		if (!parentBounds.Contains(frame))
			MoveTo(parentBounds.right - frame.Width(), parentBounds.bottom - frame.Height());
	}

	{
		std::lock_guard<std::mutex> guard(sDraggersLock);
		sDraggers[this] = BMessenger(this);
	}
	_ApplyVisibility(AreDraggersDrawn());
}

void BDragger::DetachedFromWindow()
{
	{
		std::lock_guard<std::mutex> guard(sDraggersLock);
		sDraggers.erase(this);
	}
	fTracking = false;
	BView::DetachedFromWindow();
}

BHandler* BDragger::Shelf() const
{
	for (const BView* view = fTarget; view != NULL; view = view->Parent()) {
		if (BHandler* shelf = BView::Private(view).Shelf())
			return shelf;
	}
	return NULL;
}

// #pragma mark - visibility

status_t BDragger::ShowAllDraggers()
{
	return _SetDraggersShown(true);
}

status_t BDragger::HideAllDraggers()
{
	return _SetDraggersShown(false);
}

bool BDragger::AreDraggersDrawn()
{
	std::lock_guard<std::mutex> guard(sDraggersLock);
	if (sDraggersShown < 0)
		sDraggersShown = ReadSetting() ? 1 : 0;
	return sDraggersShown == 1;
}

status_t BDragger::_SetDraggersShown(bool shown)
{
	std::lock_guard<std::mutex> guard(sDraggersLock);
	sDraggersShown = shown ? 1 : 0;
	for (const auto& entry : sDraggers) {
		BMessage message(kShowDraggers);
		message.AddBool("show", shown);
		entry.second.SendMessage(&message, (BHandler*)NULL, 0);
	}
	return WriteSetting(shown);
}

void BDragger::_ApplyVisibility(bool shown)
{
	bool hide = !shown;
	if (hide == fHiddenBySetting)
		return;
	fHiddenBySetting = hide;
	if (fRelation == TARGET_IS_CHILD) {
		Invalidate();
		return;
	}
	if (hide)
		Hide();
	else
		Show();
}

void BDragger::MessageReceived(BMessage* message)
{
	if (message->what == kShowDraggers) {
		bool shown;
		if (message->FindBool("show", &shown) == B_OK)
			_ApplyVisibility(shown);
		return;
	}
	if (message->what == B_TRASH_TARGET) {
		// The replicant was dropped on a trash.
		_Trashed();
		return;
	}
	BView::MessageReceived(message);
}

// #pragma mark - drawing and the mouse

void BDragger::Draw(BRect updateRect)
{
	if (fHiddenBySetting)
		return;
	BRect bounds = Bounds();
	float left = bounds.right - 7;
	float top = bounds.bottom - 7;
	const rgb_color outline = make_color(40, 40, 40);
	const rgb_color face = make_color(240, 240, 240);
	const rgb_color grip = make_color(96, 96, 96);
	SetDrawingMode(B_OP_COPY);
	for (int32 y = 0; y < 8; y++) {
		for (int32 x = 0; x < 8;) {
			// Runs of one colour, a rectangle each.
			char pixel = kHandle[y][x];
			int32 end = x + 1;
			while (end < 8 && kHandle[y][end] == pixel)
				end++;
			SetHighColor(pixel == 'B' ? outline : pixel == 'W' ? face : grip);
			FillRect(BRect(left + x, top + y, left + end - 1, top + y));
			x = end;
		}
	}
}

void BDragger::MouseDown(BPoint where)
{
	int32 buttons = B_PRIMARY_MOUSE_BUTTON;
	if (BMessage* message = Window()->CurrentMessage())
		message->FindInt32("buttons", &buttons);
	if ((buttons & B_SECONDARY_MOUSE_BUTTON) != 0) {
		if (InShelf())
			_ShowPopUp(ConvertToScreen(where));
		return;
	}
	if ((buttons & B_PRIMARY_MOUSE_BUTTON) == 0)
		return;
	fTracking = true;
	fPressPoint = ConvertToScreen(where);
	fPressInWindow = where + BView::Private(this).OffsetInWindow();
	fPressTime = _EventTime();
	get_click_speed(&fClickInterval);
	SetMouseEventMask(B_POINTER_EVENTS);
}

// When the message being handled happened, on the server's clock.
bigtime_t BDragger::_EventTime() const
{
	bigtime_t when = 0;
	if (BMessage* message = Window()->CurrentMessage())
		message->FindInt64("when", &when);
	return when;
}

void BDragger::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!fTracking)
		return;
	BPoint moved = ConvertToScreen(where) - fPressPoint;
	if (moved.x * moved.x + moved.y * moved.y < kDragDistanceSquared)
		return;
	// Moved far enough soon enough: a drag. Later, the press stays one that
	// opens the menu when released.
	if (_EventTime() - fPressTime <= fClickInterval) {
		fTracking = false;
		_Drag();
	}
}

void BDragger::MouseUp(BPoint where)
{
	if (!fTracking)
		return;
	fTracking = false;
	_ShowPopUp(ConvertToScreen(where));
}

void BDragger::_ShowPopUp(BPoint screenWhere)
{
	if (fTarget == NULL)
		return;
	const char* name = fTarget->Name() != NULL ? fTarget->Name() : "";
	BPopUpMenu* menu = new BPopUpMenu("Shelf");

	BMessage* about = new BMessage(B_ABOUT_REQUESTED);
	about->AddString("target", name);
	std::string label = std::string("About ") + name + "\xe2\x80\xa6";
	BMenuItem* aboutItem = new BMenuItem(label.c_str(), about);
	aboutItem->SetTarget(fTarget);
	menu->AddItem(aboutItem);
	menu->AddSeparatorItem();

	BMessage* remove = new BMessage(BPrivate::kDeleteReplicant);
	remove->AddPointer("_target", fTarget);
	BMenuItem* removeItem = new BMenuItem("Remove replicant", remove);
	BHandler* shelf = Shelf();
	if (shelf != NULL && shelf->Looper() != NULL)
		removeItem->SetTarget(shelf);
	else
		removeItem->SetEnabled(false);
	menu->AddItem(removeItem);

	// Asynchronous, so that the window (the Desktop's, in a shelf) goes on
	// working while the menu is open; the menu deletes itself.
	menu->SetAsyncAutoDestruct(true);
	menu->Go(screenWhere, true, true, true);
}
