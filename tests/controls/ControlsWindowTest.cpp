// The controls in windows without a display server: invocations and their
// targets, the text control's editing through its hooks (a megabyte of it
// too), default buttons, menus' items, and the alert's layout and text
// wrapping.

#include "ControlWindow.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Button.h>
#include <Dragger.h>
#include <Font.h>
#include <InterfaceDefs.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <TextControl.h>

#include "AlertView.h"

#include <string>

using BPrivate::AlertView;

namespace {

const uint32 kInvoked = 'invk';

// A key press as the window dispatches it: the current message carries the
// modifiers, and the hook gets the bytes.
void PressKey(BView* view, const char* bytes, int32 modifiers = 0)
{
	// Call this on the window's thread while it handles a message, as inside Call(). One message
	// serves several presses, so the old values are removed first; otherwise a Shift from one
	// press would still be found at the next.
	BMessage* current = view->Window()->CurrentMessage();
	if (current != NULL) {
		current->RemoveName("modifiers");
		current->AddInt32("modifiers", modifiers);
		current->RemoveName("raw_char");
		// The cast keeps bytes above 127 positive: 0xc3 is stored as 195, not as -61.
		current->AddInt32("raw_char", (uint8)bytes[0]);
	}
	view->KeyDown(bytes, (int32)strlen(bytes));
}

}  // namespace

class ControlsWindowTest : public NoServerTest {};

TEST_F(ControlsWindowTest, InvokersNeedAMessageAndALiveTarget)
{
	// Each failure has its own code: no message gives B_BAD_VALUE, a message without a target
	// B_BAD_PORT_ID, and a handler that belongs to no looper B_BAD_HANDLER.
	BInvoker invoker;
	EXPECT_EQ(B_BAD_VALUE, invoker.Invoke());
	invoker.SetMessage(new BMessage(kInvoked));
	EXPECT_EQ(kInvoked, invoker.Command());
	EXPECT_EQ(B_BAD_PORT_ID, invoker.Invoke());

	BHandler loose("loose");
	EXPECT_EQ(B_BAD_HANDLER, invoker.SetTarget(&loose));
	EXPECT_FALSE(invoker.Messenger().IsValid());

	ShownWindow window;
	ASSERT_EQ(B_OK, invoker.SetTarget(window.window));
	EXPECT_TRUE(invoker.IsTargetLocal());
	EXPECT_EQ(window.window, invoker.Target());
	ASSERT_EQ(B_OK, invoker.Invoke());
	ASSERT_TRUE(window->WaitForInvocations(1));
	BMessage received = window->Received()[0];
	EXPECT_EQ(kInvoked, received.what);
	void* source = NULL;
	EXPECT_EQ(B_OK, received.FindPointer("source", &source));
	EXPECT_EQ(&invoker, source);
	int64 when = 0;
	EXPECT_EQ(B_OK, received.FindInt64("when", &when));
	EXPECT_GT(when, 0);
}

// A control made without a target sends to its window; a disabled one does
// not send at all.
TEST_F(ControlsWindowTest, AControlTargetsItsWindowAndIsSilentWhileDisabled)
{
	ShownWindow window;
	BButton* button = new BButton(BRect(10, 10, 80, 30), "button", "Go",
		new BMessage(kInvoked));
	// Two invocations are expected, the direct Invoke() and the space key after the button is
	// enabled again. Press() on the disabled button must add none.
	ASSERT_TRUE(window->Call([&] {
		window->AddChild(button);
		EXPECT_EQ(window.window, button->Target());
		EXPECT_EQ(B_OK, button->Invoke());
		button->SetEnabled(false);
		EXPECT_EQ(B_NOT_ALLOWED, button->Invoke());
		button->Press();
		button->SetEnabled(true);
		PressKey(button, " ");
	}));
	ASSERT_TRUE(window->WaitForInvocations(2));
	std::vector<BMessage> received = window->Received();
	ASSERT_EQ(2u, received.size());
	void* source = NULL;
	received[1].FindPointer("source", &source);
	// The cast matters because the source is compared as a bare address: a control has both a
	// BView and a BInvoker part, and these lie at different addresses.
	EXPECT_EQ((BControl*)button, source);
}

TEST_F(ControlsWindowTest, OneDefaultButtonPerWindow)
{
	ShownWindow window;
	BButton* first = new BButton(BRect(10, 10, 80, 30), "first", "First", new BMessage('frst'));
	BButton* second = new BButton(BRect(90, 10, 160, 30), "second", "Second",
		new BMessage('scnd'));
	ASSERT_TRUE(window->Call([&] {
		first->MakeDefault(true);
		window->AddChild(first);
		window->AddChild(second);
		EXPECT_TRUE(first->IsDefault());
		// Making the second button the default must take that role from the first, without a call
		// on the first.
		second->MakeDefault(true);
		EXPECT_FALSE(first->IsDefault());
		EXPECT_TRUE(second->IsDefault());
		// The window's filter hands Enter to the default button.
		BMessage enter(B_KEY_DOWN);
		enter.AddString("bytes", "\n");
		// This code already runs on the window's thread, so the posted key is handled after the
		// Call() ends.
		window->PostMessage(&enter);
	}));
	ASSERT_TRUE(window->WaitForInvocations(1));
	EXPECT_EQ((uint32)'scnd', window->Received()[0].what);
	// No default button any more: Enter goes by; the next invocation is
	// the first button's own.
	ASSERT_TRUE(window->Call([&] {
		second->MakeDefault(false);
		BMessage enter(B_KEY_DOWN);
		enter.AddString("bytes", "\n");
		window->PostMessage(&enter);
	}));
	// This Call() queues behind the posted Enter. Had Enter still invoked a button, that message
	// would be in second place instead of 'frst'.
	ASSERT_TRUE(window->Call([&] { first->Invoke(); }));
	ASSERT_TRUE(window->WaitForInvocations(2));
	EXPECT_EQ((uint32)'frst', window->Received()[1].what);
}

TEST_F(ControlsWindowTest, ATextControlEditsThroughItsHooks)
{
	ShownWindow window;
	BTextControl* field = new BTextControl(BRect(10, 10, 200, 50), "field", "Label", "",
		new BMessage(kInvoked));
	ASSERT_TRUE(window->Call([&] {
		window->AddChild(field);
		field->MakeFocus(true);
		PressKey(field, "h\xc3\xa9llo");
		PressKey(field, " ");
		PressKey(field, "w\xc3\xb6rld");
		// Five steps left with Shift select "wörld", which is five characters but six bytes, and
		// the backspace removes them together. A cursor that moved by bytes would leave a
		// different text.
		for (int i = 0; i < 5; i++)
			PressKey(field, "\x1c", B_SHIFT_KEY);
		PressKey(field, "\x08");
		EXPECT_STREQ(field->Text(), "h\xc3\xa9llo ");
		// Control with the left arrow goes back over the whole word to the start, so Delete then
		// takes the "h".
		PressKey(field, "\x1c", B_CONTROL_KEY);
		PressKey(field, "\x7f");
		EXPECT_STREQ(field->Text(), "\xc3\xa9llo ");
		PressKey(field, "a", B_COMMAND_KEY);
		int32 start, end;
		field->GetSelection(&start, &end);
		EXPECT_EQ(0, start);
		EXPECT_EQ(field->TextLength(), end);
		EXPECT_STREQ(field->Text(), "\xc3\xa9llo ") << "a command key types nothing";
		PressKey(field, "\n");
	}));
	ASSERT_TRUE(window->WaitForInvocations(1));

	// Edited, then the focus goes: the platform's text control invokes.
	ASSERT_TRUE(window->Call([&] {
		// Everything is still selected from the command key above, and Enter left that alone, so
		// "x" replaces the whole text.
		PressKey(field, "x");
		field->MakeFocus(false);
		// Losing the focus again without an edit sends nothing more.
		field->MakeFocus(true);
		field->MakeFocus(false);
	}));
	ASSERT_TRUE(window->WaitForInvocations(2));
	ASSERT_TRUE(window->Call([&] {
		EXPECT_STREQ(field->Text(), "x");
		// A byte that is not valid UTF-8 becomes the replacement character, three bytes long; NULL
		// counts as empty text.
		field->SetText("bad \xff byte");
		EXPECT_STREQ(field->Text(), "bad \xef\xbf\xbd byte");
		field->SetText(NULL);
		EXPECT_STREQ(field->Text(), "");
		// The divider is held between 0 and the control's width, here 200 - 10 = 190.
		field->SetDivider(500);
		EXPECT_EQ(190, field->Divider());
		field->SetDivider(-5);
		EXPECT_EQ(0, field->Divider());
	}));
	// A message from the second loss of focus would have been queued ahead of the last Call(), so
	// it would be counted here.
	EXPECT_EQ(2u, window->Received().size());
}

// A megabyte set, typed (in chunks, as an input method may send), walked
// and drawn: each step touches only what shows.
TEST_F(ControlsWindowTest, AMegabyteOfTextNeitherCrashesNorHangs)
{
	ShownWindow window;
	BTextControl* field = new BTextControl(BRect(10, 10, 200, 50), "field", NULL, "", NULL);
	std::string chunk;
	while (chunk.size() < 1024)
		chunk += "m\xc3\xa9gabyte ";
	// The repeated word with its space is 10 bytes long, so cutting at 1020 splits no character.
	// 1024 chunks then make 1,044,480 bytes.
	chunk.resize(1020);
	ASSERT_TRUE(window->Call([&] {
		window->AddChild(field);
		field->MakeFocus(true);
		for (int i = 0; i < 1024; i++)
			PressKey(field, chunk.c_str());
		window->UpdateIfNeeded();
		EXPECT_EQ(1020 * 1024, field->TextLength());
		PressKey(field, "\x01");
		PressKey(field, "\x04", B_SHIFT_KEY);
		window->UpdateIfNeeded();
		// The plain left arrow drops the selection of the whole text. The backspace after the word
		// step then removes a single one-byte character; with the selection kept, the length would
		// fall to 0.
		PressKey(field, "\x1c");
		PressKey(field, "\x1d", B_CONTROL_KEY);
		PressKey(field, "\x08");
		window->UpdateIfNeeded();
		EXPECT_EQ(1020 * 1024 - 1, field->TextLength());

		// One word of 1,048,576 bytes without a space, the hardest case for word steps. Deleting
		// the selection from 1000 to 900000 removes 899,000 bytes and leaves 149,576.
		std::string big(1 << 20, 'w');
		field->SetText(big.c_str());
		window->UpdateIfNeeded();
		PressKey(field, "\x01");
		PressKey(field, "\x04");
		field->Select(1000, 900000);
		window->UpdateIfNeeded();
		PressKey(field, "\x7f");
		EXPECT_EQ((1 << 20) - 899000, field->TextLength());
	}));
}

TEST_F(ControlsWindowTest, MenuItemsBelongToOneMenuAndSayTheirIndex)
{
	ShownWindow window;
	BPopUpMenu menu("menu");
	BMenuItem* first = new BMenuItem("First", new BMessage(kInvoked));
	BMenuItem* second = new BMenuItem("Second", new BMessage(kInvoked));
	EXPECT_TRUE(menu.AddItem(first));
	// The separator takes index 1, which is why the second item later reports index 2 in its
	// message.
	EXPECT_TRUE(menu.AddSeparatorItem());
	EXPECT_TRUE(menu.AddItem(second));
	EXPECT_FALSE(menu.AddItem(first)) << "already in a menu";
	EXPECT_FALSE(menu.AddItem(NULL));
	EXPECT_EQ(3, menu.CountItems());
	EXPECT_TRUE(menu.ItemAt(1)->IsSeparator());
	EXPECT_EQ(B_NOT_ALLOWED, menu.ItemAt(1)->Invoke());
	EXPECT_EQ(second, menu.FindItem("Second"));
	EXPECT_EQ(&menu, second->Menu());

	EXPECT_EQ(B_OK, menu.SetTargetForItems(window.window));
	EXPECT_EQ(B_OK, second->Invoke());
	second->SetEnabled(false);
	EXPECT_EQ(B_NOT_ALLOWED, second->Invoke());
	ASSERT_TRUE(window->WaitForInvocations(1));
	int32 index = -1;
	EXPECT_EQ(B_OK, window->Received()[0].FindInt32("index", &index));
	EXPECT_EQ(2, index);

	// The cast picks the overload that takes an index, since a plain 0 could also be a null
	// pointer. A removed item belongs to the caller again, hence the delete below.
	EXPECT_EQ(first, menu.RemoveItem((int32)0));
	EXPECT_EQ(NULL, first->Menu());
	EXPECT_EQ(1, menu.IndexOf(second));
	delete first;

	BPopUpMenu empty("empty");
	EXPECT_EQ(NULL, empty.Go(BPoint(10, 10), true, true, false)) << "nothing to open";
}

TEST_F(ControlsWindowTest, AlertButtonsAreSizedAsAsked)
{
	// "equal" asks for three widths alike and "minimum" is their lower bound. With B_WIDTH_FIXED
	// even the long label must not widen its button beyond 75.
	const struct {
		button_width width;
		bool equal;
		float minimum;
	} cases[] = {
		{B_WIDTH_AS_USUAL, false, 75},
		{B_WIDTH_FIXED, true, 75},
		{B_WIDTH_FROM_WIDEST, true, 0},
		{B_WIDTH_FROM_LABEL, false, 0},
	};
	for (const auto& c : cases) {
		BAlert* alert = new BAlert("title", "text", "OK", "A much longer label", "Go", c.width,
			B_STOP_ALERT);
		ASSERT_EQ(3, alert->CountButtons());
		EXPECT_TRUE(alert->ButtonAt(2)->IsDefault());
		EXPECT_EQ(NULL, alert->ButtonAt(3));
		// The default button's frame aside, widths as the mode says.
		float widths[3];
		// The default button is 6 wider for its frame; taking that off makes the three widths
		// comparable.
		for (int32 i = 0; i < 3; i++)
			widths[i] = alert->ButtonAt(i)->Bounds().Width() - (i == 2 ? 6 : 0);
		if (c.equal) {
			EXPECT_EQ(widths[0], widths[1]) << c.width;
			EXPECT_EQ(widths[1], widths[2]) << c.width;
		}
		if (c.width == B_WIDTH_FIXED) {
			EXPECT_EQ(75, widths[0]);
		}
		// In these two modes the long label sets the width of its own button: the text width
		// rounded up, plus 20.
		if (c.width == B_WIDTH_FROM_LABEL || c.width == B_WIDTH_FROM_WIDEST) {
			EXPECT_EQ(ceilf(be_plain_font->StringWidth("A much longer label")) + 20, widths[1])
				<< c.width;
		}
		for (float width : widths)
			EXPECT_GE(width, c.minimum) << c.width;
		// Left to right in the order given, inside the window.
		EXPECT_LT(alert->ButtonAt(0)->Frame().right, alert->ButtonAt(1)->Frame().left);
		EXPECT_LT(alert->ButtonAt(1)->Frame().right, alert->ButtonAt(2)->Frame().left);
		EXPECT_LE(alert->ButtonAt(2)->Frame().right, alert->Bounds().right);
		alert->Quit();
	}
}

TEST_F(ControlsWindowTest, AlertTextWrapsAtWordsAndNeverInsideACharacter)
{
	BFont font;
	// The limit is exactly the width of the first three words, so a line that just fits must not
	// be broken. The space at the break is dropped, and the newline starts "six" on a line of its
	// own.
	float width = font.StringWidth("one two three");
	std::vector<std::string> lines;
	AlertView::Wrap(font, "one two three four five\nsix", width, 10, lines);
	ASSERT_EQ(3u, lines.size());
	EXPECT_EQ("one two three", lines[0]);
	EXPECT_EQ("four five", lines[1]);
	EXPECT_EQ("six", lines[2]);

	// A word wider than the line is cut, between characters.
	std::string word;
	for (int i = 0; i < 40; i++)
		word += "\xc3\xa9";
	AlertView::Wrap(font, word.c_str(), font.StringWidth("\xc3\xa9\xc3\xa9\xc3\xa9"), 100,
		lines);
	ASSERT_GT(lines.size(), 1u);
	std::string joined;
	for (const std::string& line : lines) {
		EXPECT_FALSE(line.empty());
		// Each character here is two bytes, so an odd length would mean one was cut in half.
		// Joining the lines must give the word back, with nothing lost or added.
		EXPECT_EQ(0u, line.size() % 2) << "a character split: " << line;
		joined += line;
	}
	EXPECT_EQ(word, joined);

	// Too many lines: the last shown ends in an ellipsis.
	AlertView::Wrap(font, "a\nb\nc\nd", 100, 2, lines);
	// Wrap() replaces what the vector held, so the many lines of the call before are gone. Of the
	// four lines two are kept, and "b" carries the ellipsis.
	ASSERT_EQ(2u, lines.size());
	EXPECT_EQ("b\xe2\x80\xa6", lines[1]);
}

TEST_F(ControlsWindowTest, ADraggerNamesItselfAndFindsItsTarget)
{
	ShownWindow window;
	BView* target = new BView(BRect(10, 10, 109, 59), "target", B_FOLLOW_NONE, 0);
	// Made outside its parent's bounds: it moves into the bottom-right corner.
	BDragger* dragger = new BDragger(BRect(-8, -8, -1, -1), target);
	ASSERT_TRUE(window->Call([&] {
		target->AddChild(dragger);
		window->AddChild(target);
		EXPECT_STREQ("_dragger_", dragger->Name());
		EXPECT_EQ(target, dragger->Target());
		EXPECT_EQ(BDragger::TARGET_IS_PARENT, dragger->Relation());
		// The target's bounds end at (99, 49) and the dragger is 8 by 8 pixels, so its corner
		// moves to 99 - 7 = 92 and 49 - 7 = 42.
		EXPECT_EQ(BRect(92, 42, 99, 49), dragger->Frame());
		EXPECT_FALSE(dragger->InShelf());
		EXPECT_EQ(B_TRANSPARENT_COLOR, dragger->ViewColor());

		BMessage archive;
		EXPECT_EQ(B_OK, dragger->Archive(&archive));
		int32 relation = -1;
		EXPECT_EQ(B_OK, archive.FindInt32("_rel", &relation));
		EXPECT_EQ(BDragger::TARGET_IS_PARENT, relation);
		BArchivable* object = BDragger::Instantiate(&archive);
		BDragger* copy = dynamic_cast<BDragger*>(object);
		// A failed ASSERT leaves just this lambda, not the test, but that is enough to keep the
		// lines below from using a null copy.
		ASSERT_NE(nullptr, copy);
		EXPECT_STREQ("_dragger_", copy->Name());
		EXPECT_EQ(BDragger::TARGET_IS_PARENT, copy->Relation());
		// The copy was never added to a view, so it is deleted here.
		delete copy;
		// An archive that names another class must give NULL, not a dragger built from the wrong
		// data.
		BMessage other;
		other.AddString("class", "BView");
		EXPECT_EQ(nullptr, BDragger::Instantiate(&other));
	}));
}
