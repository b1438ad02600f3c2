// controls_test_app: windows with the interface kit's controls, for the
// end-to-end tests and the screenshots. It prints, one line each, flushed
// at once:
//   ready                          the window's first drawing is on the screen
//   view <name> <l> <t> <r> <b>    a view's frame in screen coordinates
//   invoked <what> <source> [text=<text>] [which=<n>] [when=<0|1>]
//   alert button <i> <l> <t> <r> <b>, alert shown
//   alert returned <n>
//   about target=<name>            the dragger's target got B_ABOUT_REQUESTED
//   delete <target|other>          the shelf got the dragger's delete command
//   draggers <shown|hidden>
//
// usage: controls_test_app text|buttons|alert|dragger [--focus NAME] [--async]
//            [--shelf] [--hide]
//        controls_test_app gallery --control box|text|button|default|dragger
//            --state normal|focused|pressed|disabled
#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <Dragger.h>
#include <InterfaceDefs.h>
#include <Invoker.h>
#include <Message.h>
#include <OS.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <ViewPrivate.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// TestWindow handles these codes before it looks for a "source" pointer. A click on "ask" carries
// one too and would otherwise print an "invoked" line instead of opening the alert.
const uint32 kReady = 'redy';
const uint32 kAsk = 'ASK_';
const uint32 kHide = 'hide';

struct Options {
	std::string scene;
	std::string focus;
	std::string control = "text";
	std::string state = "normal";
	bool async = false;
	bool shelf = false;
	bool hide = false;
};

// The line and its newline go out in one call because the thread that watches the alert prints
// too, and the tests match a line with its newline. Without the flush, output to a file would sit
// in stdio's buffer while a test waits for it.
void Say(const std::string& line)
{
	printf("%s\n", line.c_str());
	fflush(stdout);
}

// The casts drop fractions, and ControlsApp::Frame() reads the four numbers back with sscanf. Four
// ints of at most 11 characters, three spaces and the terminator take 48 bytes, so 64 are enough.
std::string FrameText(BRect rect)
{
	char text[64];
	snprintf(text, sizeof(text), "%d %d %d %d", (int)rect.left, (int)rect.top, (int)rect.right,
		(int)rect.bottom);
	return text;
}

std::string FourCC(uint32 what)
{
	char text[5] = {(char)(what >> 24), (char)(what >> 16), (char)(what >> 8), (char)what, 0};
	return text;
}

// Posts kReady on its first drawing, so that the window says "ready" once
// that drawing is on the screen.
class Background : public BView {
public:
	Background(BRect frame) : BView(frame, "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
	{
		SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	}

	void Draw(BRect updateRect) override
	{
		// Draw() may run many times, but "ready" must come once. The message is handled after this
		// Draw() has returned, so the window can sync with the drawing behind it.
		if (!fDrawn) {
			fDrawn = true;
			Window()->PostMessage(kReady, Window());
		}
	}

private:
	bool fDrawn = false;
};

// The dragger's target: it reports the About request.
class Target : public BView {
public:
	Target(BRect frame) : BView(frame, "target", B_FOLLOW_NONE, B_WILL_DRAW)
	{
		SetViewColor(make_color(255, 255, 255));
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_ABOUT_REQUESTED) {
			const char* name = "";
			message->FindString("target", &name);
			Say(std::string("about target=") + name);
			return;
		}
		BView::MessageReceived(message);
	}
};

// Stands in for a BShelf: it takes the delete command.
class FakeShelf : public BHandler {
public:
	FakeShelf(BView* target) : BHandler("shelf"), fTarget(target) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == BPrivate::kDeleteReplicant) {
			// The pointer is compared and never followed; a missing or foreign one prints "delete
			// other".
			void* pointer = NULL;
			message->FindPointer("_target", &pointer);
			Say(pointer == fTarget ? "delete target" : "delete other");
			return;
		}
		BHandler::MessageReceived(message);
	}

private:
	BView* fTarget;
};

class TestWindow : public BWindow {
public:
	TestWindow(BRect frame, const Options& options) :
		BWindow(frame, "controls", B_TITLED_WINDOW, B_NOT_ZOOMABLE),
		fOptions(options)
	{
		fBackground = new Background(Bounds());
		AddChild(fBackground);
	}

	void AddControl(BView* view) { fBackground->AddChild(view); }

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kReady:
				// Sync() comes first, since the server must have dealt with the drawing before
				// "ready" is printed. The view lines go before it too, because a test may read
				// frames as soon as it sees "ready".
				Sync();
				_SayViews(fBackground);
				Say("ready");
				if (fOptions.hide)
					PostMessage(kHide);
				return;
			case kHide:
				BDragger::HideAllDraggers();
				UpdateIfNeeded();
				Sync();
				Say(BDragger::AreDraggersDrawn() ? "draggers shown" : "draggers hidden");
				return;
			case kAsk:
				_Ask();
				return;
		}
		// Whatever else carries a "source" pointer counts as an invocation, whether from a control
		// or from the alert's invoker.
		void* source = NULL;
		if (message->FindPointer("source", &source) == B_OK) {
			_SayInvoked(message, source);
			return;
		}
		BWindow::MessageReceived(message);
	}

private:
	void _SayViews(BView* parent)
	{
		for (BView* view = parent->ChildAt(0); view != NULL; view = view->NextSibling()) {
			if (view->Name() != NULL)
				Say(std::string("view ") + view->Name() + " "
					+ FrameText(view->ConvertToScreen(view->Bounds())));
			_SayViews(view);
		}
	}

	void _SayInvoked(BMessage* message, void* source)
	{
		std::string line = "invoked " + FourCC(message->what);
		// The source is looked up among the tracked controls and not followed as a raw pointer.
		// The alert's invoker is not one of them, so its answer reads "invoked ALRT ? which=0
		// when=1".
		BView* view = NULL;
		for (BView* candidate : fControls) {
			if (candidate == source)
				view = candidate;
		}
		line += " " + std::string(view != NULL && view->Name() != NULL ? view->Name() : "?");
		if (BTextControl* field = dynamic_cast<BTextControl*>(view))
			line += std::string(" text=") + field->Text();
		int32 which;
		if (message->FindInt32("which", &which) == B_OK)
			line += " which=" + std::to_string(which);
		line += message->HasData("when", B_INT64_TYPE) ? " when=1" : " when=0";
		Say(line);
	}

	// Marks the window (the marker turns red) and asks with an alert; the
	// mark must reach the screen while the alert waits.
	void _Ask()
	{
		// This runs on the window's thread, and Invalidate() merely asks for a redraw. With the
		// synchronous Go() below, this method has not returned yet, so the red shows only if Go()
		// lets the window update while it waits.
		BView* marker = FindView("marker");
		marker->SetViewColor(make_color(255, 0, 0));
		marker->Invalidate();
		BAlert* alert = new BAlert("Question",
			"Which one do you choose? The text of an "
			"alert is wrapped to its width, over as many lines as it takes.",
			"One", "Two", "Three", B_WIDTH_AS_USUAL, B_WARNING_ALERT);
		// The watcher starts before Go(), because the synchronous Go() comes back only with the
		// answer, too late to report the buttons. It needs the alert's lock to look at its views
		// from another thread.
		std::thread([alert] {
			// The alert stays until one of its buttons is pressed, which the
			// test does only after these lines.
			for (int i = 0; i < 500; i++) {
				if (alert->Lock()) {
					bool shown = !alert->IsHidden();
					if (shown) {
						// The frames are printed before "alert shown", so a test that has seen
						// that line can read them at once.
						for (int32 b = 0; b < alert->CountButtons(); b++) {
							BButton* button = alert->ButtonAt(b);
							Say("alert button " + std::to_string(b) + " "
								+ FrameText(button->ConvertToScreen(button->Bounds())));
						}
					}
					alert->Unlock();
					if (shown) {
						Say("alert shown");
						return;
					}
				}
				// Up to 500 tries, 10 ms apart, make about five seconds; after that the thread
				// ends without printing "alert shown".
				snooze(10000);
			}
		}).detach();
		if (fOptions.async) {
			// With an invoker, Go() does not wait: the answer comes later as an 'ALRT' message to
			// this window, and _SayInvoked() prints it. The marker stays red in this mode.
			alert->Go(new BInvoker(new BMessage('ALRT'), this));
			Say("alert started");
			return;
		}
		int32 result = alert->Go();
		Say("alert returned " + std::to_string(result));
		marker->SetViewColor(make_color(0, 160, 0));
		marker->Invalidate();
	}

public:
	std::vector<BView*> fControls;

private:
	Options fOptions;
	Background* fBackground;
};

// Use this for controls whose invocations must be printed by name. A view given to AddControl()
// alone still gets its "view" line, but as a source it would read "?".
void Track(TestWindow* window, BView* view)
{
	window->fControls.push_back(view);
	window->AddControl(view);
}

void BuildText(TestWindow* window, const Options& options)
{
	BTextControl* field = new BTextControl(BRect(10, 10, 280, 30), "field", "Name:", "",
		new BMessage('TXTI'));
	Track(window, field);
	BButton* button = new BButton(BRect(10, 50, 100, 70), "button", "Press me",
		new BMessage('BTNI'));
	button->ResizeToPreferred();
	Track(window, button);
	field->MakeFocus(true);
}

void BuildButtons(TestWindow* window, const Options& options)
{
	BButton* first = new BButton(BRect(10, 10, 100, 30), "first", "First",
		new BMessage('FRST'));
	first->ResizeToPreferred();
	Track(window, first);
	BButton* last = new BButton(BRect(120, 10, 220, 30), "default", "Default",
		new BMessage('DFLT'));
	// This comes before the resize, so that the preferred size is that of a default button.
	last->MakeDefault(true);
	last->ResizeToPreferred();
	Track(window, last);
	if (!options.focus.empty())
		window->FindView(options.focus.c_str())->MakeFocus(true);
}

void BuildAlert(TestWindow* window, const Options& options)
{
	BButton* ask = new BButton(BRect(10, 10, 100, 30), "ask", "Ask", new BMessage(kAsk));
	ask->ResizeToPreferred();
	Track(window, ask);
	// Without drawing flags the view shows just its view colour, so _Ask() needs only to change
	// that and invalidate. It is blue at first, red while the alert waits and green after a
	// synchronous answer.
	BView* marker = new BView(BRect(10, 50, 49, 89), "marker", B_FOLLOW_NONE, 0);
	marker->SetViewColor(make_color(0, 0, 255));
	window->AddControl(marker);
}

// A margin of the window's background stays uncovered by the container: its
// drawing says "ready".
void BuildDragger(TestWindow* window, const Options& options,
	BRect containerFrame = BRect(0, 0, 299, 139), BRect targetFrame = BRect(50, 50, 199, 99))
{
	// In the "dragger" scene the window is 150 rows high and the container 140, so rows 140 to 149
	// show the background. The gallery's smaller frames leave 10 rows as well.
	BView* container = new BView(containerFrame, "container", B_FOLLOW_ALL_SIDES, 0);
	container->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	window->AddControl(container);
	Target* target = new Target(targetFrame);
	container->AddChild(target);
	// The default target's bounds end at (149, 49), so the handle runs from (142, 42) to (149,
	// 49): 8 by 8 pixels, with a Width() of 7.
	BRect bounds = target->Bounds();
	target->AddChild(
		new BDragger(BRect(bounds.right - 7, bounds.bottom - 7, bounds.right, bounds.bottom),
			target, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW));
	if (options.shelf) {
		// The handler joins the window so that messages can reach it, but the shelf is set on the
		// container, the target's parent.
		FakeShelf* shelf = new FakeShelf(target);
		window->AddHandler(shelf);
		BView::Private(container).SetShelf(shelf);
	}
}

// One control in one state, for the screenshots.
void BuildGallery(TestWindow* window, const Options& options)
{
	bool disabled = options.state == "disabled";
	bool focused = options.state == "focused";
	bool pressed = options.state == "pressed";
	if (options.control == "box") {
		BBox* box = new BBox(BRect(10, 10, 160, 60), "box");
		box->SetLabel("Type text here ...");
		window->AddControl(box);
	} else if (options.control == "text") {
		BTextControl* field = new BTextControl(BRect(10, 10, 160, 30), "field",
			"Text:", "h\xc3\xa9llo world", NULL);
		window->AddControl(field);
		field->SetEnabled(!disabled);
		if (focused || pressed) {
			field->MakeFocus(true);
			if (pressed)
				field->Select(6, 11);
		}
	} else if (options.control == "button" || options.control == "default") {
		BButton* button = new BButton(BRect(10, 10, 100, 30), "button", "Create replicant...",
			NULL);
		button->MakeDefault(options.control == "default");
		button->ResizeToPreferred();
		window->AddControl(button);
		button->SetEnabled(!disabled);
		if (focused)
			button->MakeFocus(true);
		if (pressed)
			button->SetValue(B_CONTROL_ON);
	} else if (options.control == "dragger") {
		BuildDragger(window, options, BRect(0, 0, 179, 69), BRect(40, 15, 139, 54));
	}
}

Options ParseOptions(int argc, char** argv)
{
	// An option that takes a value but comes last matches no branch and is ignored, just like an
	// unknown one.
	Options options;
	options.scene = argc > 1 ? argv[1] : "";
	for (int i = 2; i < argc; i++) {
		std::string argument = argv[i];
		if (argument == "--focus" && i + 1 < argc)
			options.focus = argv[++i];
		else if (argument == "--control" && i + 1 < argc)
			options.control = argv[++i];
		else if (argument == "--state" && i + 1 < argc)
			options.state = argv[++i];
		else if (argument == "--async")
			options.async = true;
		else if (argument == "--shelf")
			options.shelf = true;
		else if (argument == "--hide")
			options.hide = true;
	}
	return options;
}

class TestApp : public BApplication {
public:
	TestApp(const Options& options) :
		BApplication("application/x-vnd.desknote-controls-test"),
		fOptions(options)
	{
	}

	void ReadyToRun() override
	{
		BRect frame(100, 100, 399, 249);
		if (fOptions.scene == "gallery")
			frame = BRect(100, 100, 279, 179);
		TestWindow* window = new TestWindow(frame, fOptions);
		if (fOptions.scene == "text")
			BuildText(window, fOptions);
		else if (fOptions.scene == "buttons")
			BuildButtons(window, fOptions);
		else if (fOptions.scene == "alert")
			BuildAlert(window, fOptions);
		else if (fOptions.scene == "dragger")
			BuildDragger(window, fOptions);
		else
			BuildGallery(window, fOptions);
		// Show() starts the window's thread, so it comes last: until then the builders can add
		// views from this thread, and the first drawing finds them all in place.
		window->Show();
	}

private:
	Options fOptions;
};

}  // namespace

int main(int argc, char** argv)
{
	Options options = ParseOptions(argc, argv);
	const char* scenes[] = {"text", "buttons", "alert", "dragger", "gallery"};
	bool known = false;
	for (const char* scene : scenes)
		known = known || options.scene == scene;
	// This check comes before the application object is made, so a wrong scene exits with 2
	// without needing a server. It also lets ReadyToRun() take any scene it does not name for the
	// gallery.
	if (!known) {
		fprintf(stderr,
			"usage: controls_test_app text|buttons|alert|dragger|gallery "
			"[--focus NAME] [--async] [--shelf] [--hide] [--control C] [--state S]\n");
		return 2;
	}
	TestApp app(options);
	if (app.InitCheck() != B_OK) {
		fprintf(stderr, "controls_test_app: %s\n", strerror(app.InitCheck()));
		return 1;
	}
	app.Run();
	return 0;
}
