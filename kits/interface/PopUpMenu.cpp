// BPopUpMenu: the items, their layout and drawing, and the menu's session.

#include <PopUpMenu.h>

#include <InterfaceDefs.h>
#include <Looper.h>
#include <MenuItem.h>
#include <Message.h>
#include <Screen.h>
#include <Window.h>

#include "MenuWindow.h"
#include "ModalResult.h"

#include <math.h>
#include <string.h>

#include <algorithm>

using BPrivate::MenuWindow;
using BPrivate::ModalResult;

namespace {

const float kBorder = 1;
const float kLabelMargin = 12;
const float kItemPadding = 3;
const float kSeparatorHeight = 8;
const float kMinimumWidth = 60;

}  // namespace

BPopUpMenu::BPopUpMenu(const char* name) :
	BView(BRect(0, 0, 10, 10), name, B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
	fHighlighted(-1),
	fAutoDestruct(false),
	fOpenAnyway(false),
	fPressedInside(false),
	fMenuWindow(NULL)
{
	SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
}

BPopUpMenu::~BPopUpMenu()
{
	for (BMenuItem* item : fItems)
		delete item;
}

// #pragma mark - items

bool BPopUpMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BPopUpMenu::AddItem(BMenuItem* item, int32 index)
{
	if (item == NULL || item->fMenu != NULL || index < 0 || index > CountItems()
		|| fMenuWindow != NULL)
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fMenu = this;
	return true;
}

bool BPopUpMenu::AddSeparatorItem()
{
	BMenuItem* separator = new BMenuItem();
	if (!AddItem(separator)) {
		delete separator;
		return false;
	}
	return true;
}

BMenuItem* BPopUpMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems() || fMenuWindow != NULL)
		return NULL;
	BMenuItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	item->fMenu = NULL;
	return item;
}

bool BPopUpMenu::RemoveItem(BMenuItem* item)
{
	return RemoveItem(IndexOf(item)) != NULL;
}

BMenuItem* BPopUpMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[index];
}

int32 BPopUpMenu::IndexOf(const BMenuItem* item) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

BMenuItem* BPopUpMenu::FindItem(const char* label) const
{
	if (label == NULL)
		return NULL;
	for (BMenuItem* item : fItems) {
		if (!item->IsSeparator() && strcmp(item->Label(), label) == 0)
			return item;
	}
	return NULL;
}

status_t BPopUpMenu::SetTargetForItems(BHandler* target)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(target);
		if (result == B_OK)
			result = status;
	}
	return result;
}

status_t BPopUpMenu::SetTargetForItems(BMessenger target)
{
	for (BMenuItem* item : fItems)
		item->SetTarget(target);
	return B_OK;
}

// #pragma mark - layout

float BPopUpMenu::_ItemHeight(const BMenuItem* item) const
{
	if (item->IsSeparator())
		return kSeparatorHeight;
	font_height height;
	GetFontHeight(&height);
	return ceilf(height.ascent + height.descent) + 2 * kItemPadding;
}

BRect BPopUpMenu::_ItemFrame(int32 index) const
{
	BRect bounds = Bounds();
	float top = bounds.top + kBorder;
	for (int32 i = 0; i < index; i++)
		top += _ItemHeight(fItems[i]);
	return BRect(bounds.left + kBorder, top, bounds.right - kBorder,
		top + _ItemHeight(fItems[index]) - 1);
}

int32 BPopUpMenu::_ItemAt(BPoint where) const
{
	if (!Bounds().Contains(where))
		return -1;
	for (int32 i = 0; i < CountItems(); i++) {
		if (_ItemFrame(i).Contains(where))
			return i;
	}
	return -1;
}

void BPopUpMenu::GetPreferredSize(float* width, float* height)
{
	float widest = 0;
	float total = 0;
	for (BMenuItem* item : fItems) {
		if (!item->IsSeparator())
			widest = std::max(widest, ceilf(StringWidth(item->Label())));
		total += _ItemHeight(item);
	}
	if (width != NULL)
		*width = std::max(widest + 2 * kLabelMargin, kMinimumWidth) + 2 * kBorder - 1;
	if (height != NULL)
		*height = total + 2 * kBorder - 1;
}

// #pragma mark - drawing

void BPopUpMenu::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	SetDrawingMode(B_OP_COPY);
	SetHighColor(tint_color(background, B_DARKEN_3_TINT));
	StrokeRect(bounds);

	font_height height;
	GetFontHeight(&height);
	for (int32 i = 0; i < CountItems(); i++) {
		BMenuItem* item = fItems[i];
		BRect frame = _ItemFrame(i);
		if (!frame.Intersects(updateRect))
			continue;
		if (item->IsSeparator()) {
			float y = floorf((frame.top + frame.bottom) / 2);
			SetHighColor(tint_color(background, B_DARKEN_2_TINT));
			StrokeLine(BPoint(frame.left + 4, y), BPoint(frame.right - 4, y));
			SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
			StrokeLine(BPoint(frame.left + 4, y + 1), BPoint(frame.right - 4, y + 1));
			continue;
		}
		bool highlighted = i == fHighlighted && item->IsEnabled();
		SetHighColor(highlighted ? ui_color(B_MENU_SELECTION_BACKGROUND_COLOR) : background);
		FillRect(frame);
		rgb_color text = ui_color(
			highlighted ? B_MENU_SELECTED_ITEM_TEXT_COLOR : B_MENU_ITEM_TEXT_COLOR);
		if (!item->IsEnabled())
			text = tint_color(background, B_DISABLED_LABEL_TINT);
		SetHighColor(text);
		SetDrawingMode(B_OP_OVER);
		DrawString(item->Label(),
			BPoint(frame.left + kLabelMargin, frame.top + kItemPadding + ceilf(height.ascent)));
		SetDrawingMode(B_OP_COPY);
	}
}

void BPopUpMenu::_Highlight(int32 index)
{
	BMenuItem* item = ItemAt(index);
	if (item == NULL || !item->IsEnabled())
		index = -1;
	if (index == fHighlighted)
		return;
	if (fHighlighted >= 0 && fHighlighted < CountItems())
		Invalidate(_ItemFrame(fHighlighted));
	fHighlighted = index;
	if (index >= 0)
		Invalidate(_ItemFrame(index));
}

// #pragma mark - input

void BPopUpMenu::MouseDown(BPoint where)
{
	fPressedInside = true;
	_Highlight(_ItemAt(where));
}

void BPopUpMenu::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	bool outside = transit == B_EXITED_VIEW || transit == B_OUTSIDE_VIEW;
	_Highlight(outside ? -1 : _ItemAt(where));
}

void BPopUpMenu::MouseUp(BPoint where)
{
	int32 index = _ItemAt(where);
	BMenuItem* item = ItemAt(index);
	bool pressedInside = fPressedInside;
	fPressedInside = false;
	if (item != NULL && item->IsEnabled()) {
		_Choose(index);
		return;
	}
	if (pressedInside && !fOpenAnyway && item == NULL)
		_Choose(-1);
}

void BPopUpMenu::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 step = 0;
	switch (bytes[0]) {
		case B_ESCAPE:
			_Choose(-1);
			return;
		case B_ENTER:
		case B_SPACE:
			if (fHighlighted >= 0)
				_Choose(fHighlighted);
			return;
		case B_UP_ARROW:
			step = -1;
			break;
		case B_DOWN_ARROW:
			step = 1;
			break;
		default:
			BView::KeyDown(bytes, numBytes);
			return;
	}
	// The next enabled item that way, wrapping around.
	int32 count = CountItems();
	int32 index = fHighlighted;
	for (int32 tries = 0; tries < count; tries++) {
		index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
		if (fItems[index]->IsEnabled()) {
			_Highlight(index);
			return;
		}
	}
}

void BPopUpMenu::_Choose(int32 index)
{
	if (fMenuWindow != NULL)
		fMenuWindow->Finish(index);
}

// #pragma mark - the session

BMenuItem* BPopUpMenu::Go(BPoint screenWhere, bool deliversMessage, bool openAnyway, bool async)
{
	if (CountItems() == 0 || fMenuWindow != NULL || Window() != NULL)
		return NULL;

	float width, height;
	GetPreferredSize(&width, &height);
	BRect frame(screenWhere.x, screenWhere.y, screenWhere.x + width, screenWhere.y + height);
	BScreen screen;
	BRect screenFrame = screen.Frame();
	if (screenFrame.IsValid()) {
		if (frame.right > screenFrame.right)
			frame.OffsetBy(screenFrame.right - frame.right, 0);
		if (frame.bottom > screenFrame.bottom)
			frame.OffsetBy(0, screenFrame.bottom - frame.bottom);
		frame.OffsetBy(std::max(0.0f, screenFrame.left - frame.left),
			std::max(0.0f, screenFrame.top - frame.top));
	}
	MoveTo(0, 0);
	ResizeTo(width, height);
	fHighlighted = -1;
	fPressedInside = false;
	fOpenAnyway = openAnyway;

	std::shared_ptr<ModalResult> result;
	if (!async)
		result = std::make_shared<ModalResult>();
	MenuWindow* window = new MenuWindow(frame, this, result, deliversMessage,
		async && fAutoDestruct);
	window->Show();
	if (async)
		return NULL;

	BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(NULL)));
	int32 index = result->Wait(caller);
	return ItemAt(index);
}
