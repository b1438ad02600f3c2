// window_test_client: a program with windows and views for the end-to-end
// tests, run against a display server. It prints what its views and windows
// are told, one line each, flushed at once:
//   ready <title>                     the window's first update is on the screen
//   down <view> <x> <y> <buttons> <clicks>, up <view> <x> <y>
//   key <view> <bytes>
//   hidden <view>                     a clicked view hid itself and the window
//                                     redrew what it covered
//   hook <title> <workspace> <active> current <current_workspace()>
//   filter <title> <workspace> <active>
//   quit <title>                      the window agreed to quit (close box)
//   resized <title> <width> <height>  the window's FrameResized
//
// usage: window_test_client shapes|input|hide|resize|workspaces [--frame L,T,R,B]
#include <AppDefs.h>
#include <Application.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <MessageFilter.h>
#include <View.h>
#include <Window.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

const uint32 kReady = 'redy';

void Say(const std::string& line)
{
	printf("%s\n", line.c_str());
	fflush(stdout);
}

std::string Number(float value)
{
	return std::to_string((int)value);
}

// Says "ready" once the window's first drawing is on the screen: after the
// first update has been sent, a Sync waits for the server to compose it.
class TestWindow : public BWindow {
public:
	TestWindow(BRect frame, const char* title, uint32 workspaces = B_CURRENT_WORKSPACE) :
		BWindow(frame, title, B_TITLED_WINDOW, B_NOT_ZOOMABLE, workspaces)
	{
		AddFilter(new BMessageFilter(B_WORKSPACE_ACTIVATED, &TestWindow::WorkspaceFilter));
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kReady) {
			Sync();
			Say(std::string("ready ") + Title());
			return;
		}
		BWindow::MessageReceived(message);
	}

	void WorkspaceActivated(int32 workspace, bool active) override
	{
		Say(std::string("hook ") + Title() + " " + std::to_string(workspace)
			+ (active ? " true" : " false") + " current "
			+ std::to_string(current_workspace()));
	}

	void FrameResized(float width, float height) override
	{
		Say(std::string("resized ") + Title() + " " + Number(width) + " " + Number(height));
	}

	bool QuitRequested() override
	{
		Say(std::string("quit ") + Title());
		return true;
	}

private:
	static filter_result WorkspaceFilter(BMessage* message, BHandler** target,
		BMessageFilter* filter)
	{
		BLooper* window = filter->Looper();
		Say(std::string("filter ") + (window != NULL ? window->Name() : "?") + " "
			+ std::to_string(message->FindInt32("workspace"))
			+ (message->FindBool("active") ? " true" : " false"));
		return B_DISPATCH_MESSAGE;
	}
};

// A view in one colour that reports the mouse and the keys it gets; with
// hideOnClick it hides itself when clicked and has its window redraw at once.
class ReportingView : public BView {
public:
	ReportingView(BRect frame, const char* name, rgb_color color, bool hideOnClick = false,
		uint32 resizingMode = B_FOLLOW_NONE) :
		BView(frame, name, resizingMode, B_WILL_DRAW),
		fHideOnClick(hideOnClick),
		fFirstDraw(true)
	{
		SetViewColor(color);
	}

	void Draw(BRect updateRect) override
	{
		if (fFirstDraw && Parent() != NULL && Parent()->Parent() == NULL) {
			fFirstDraw = false;
			Window()->PostMessage(kReady, Window());
		}
	}

	void MouseDown(BPoint where) override
	{
		BMessage* message = Window()->CurrentMessage();
		Say(std::string("down ") + Name() + " " + Number(where.x) + " " + Number(where.y) + " "
			+ std::to_string(message->FindInt32("buttons")) + " "
			+ std::to_string(message->FindInt32("clicks")));
		if (fHideOnClick) {
			Hide();
			Window()->UpdateIfNeeded();
			Window()->Sync();
			Say(std::string("hidden ") + Name());
		}
	}

	void MouseUp(BPoint where) override
	{
		Say(std::string("up ") + Name() + " " + Number(where.x) + " " + Number(where.y));
	}

	void KeyDown(const char* bytes, int32 numBytes) override
	{
		Say(std::string("key ") + Name() + " " + std::string(bytes, (size_t)numBytes));
	}

private:
	bool fHideOnClick;
	bool fFirstDraw;
};

// Known shapes and text: a red rectangle, a black frame, white at alpha 100
// over the view colour, and a line of text.
class ShapesView : public BView {
public:
	ShapesView(BRect frame) : BView(frame, "shapes", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
	{
		SetViewColor(make_color(51, 102, 152));
	}

	void Draw(BRect updateRect) override
	{
		SetDrawingMode(B_OP_COPY);
		SetHighColor(255, 0, 0);
		FillRect(BRect(10, 10, 49, 29));
		SetHighColor(0, 0, 0);
		StrokeRect(BRect(60, 10, 99, 29));
		SetDrawingMode(B_OP_ALPHA);
		SetHighColor(255, 255, 255, 100);
		FillRect(BRect(10, 40, 49, 59));
		SetDrawingMode(B_OP_COPY);
		SetHighColor(0, 0, 0);
		MovePenTo(60, 60);
		DrawString("Hi");
		Window()->PostMessage(kReady, Window());
	}
};

BRect ParseFrame(const char* text, BRect fallback)
{
	float left, top, right, bottom;
	if (text == NULL || sscanf(text, "%f,%f,%f,%f", &left, &top, &right, &bottom) != 4)
		return fallback;
	return BRect(left, top, right, bottom);
}

class TestApp : public BApplication {
public:
	TestApp(const char* scene, BRect frame) :
		BApplication("application/x-vnd.desknote-window-test")
	{
		BRect bounds = frame.OffsetToCopy(0, 0);
		if (strcmp(scene, "shapes") == 0) {
			TestWindow* window = new TestWindow(frame, "shapes");
			window->AddChild(new ShapesView(bounds));
			window->Show();
		} else if (strcmp(scene, "input") == 0) {
			TestWindow* window = new TestWindow(frame, "input");
			BView* right = new ReportingView(BRect(100, 0, 199, 149), "right",
				make_color(0, 160, 0));
			ReportingView* nested = new ReportingView(BRect(20, 20, 59, 59), "nested",
				make_color(0, 0, 160));
			right->AddChild(nested);
			window->AddChild(
				new ReportingView(BRect(0, 0, 99, 149), "left", make_color(160, 0, 0)));
			window->AddChild(right);
			nested->MakeFocus(true);
			window->Show();
		} else if (strcmp(scene, "hide") == 0) {
			TestWindow* window = new TestWindow(frame, "hide");
			BView* back = new ReportingView(bounds, "back", make_color(255, 128, 0));
			back->AddChild(new ReportingView(BRect(50, 20, 149, 99), "cover",
				make_color(128, 0, 128), true));
			window->AddChild(back);
			window->Show();
		} else if (strcmp(scene, "resize") == 0) {
			// Made at one size and resized before it is shown, as the
			// creator's replicant window is.
			TestWindow* window = new TestWindow(frame, "resize");
			window->AddChild(new ReportingView(bounds, "fill", make_color(0, 128, 128), false,
				B_FOLLOW_ALL_SIDES));
			window->ResizeTo(80, 40);
			window->Show();
		} else if (strcmp(scene, "workspaces") == 0) {
			const struct {
				const char* title;
				uint32 workspaces;
			} kWindows[] = {{"current", B_CURRENT_WORKSPACE}, {"all", B_ALL_WORKSPACES},
				{"third", 1u << 2}};
			float x = frame.left;
			for (const auto& spec : kWindows) {
				TestWindow* window = new TestWindow(BRect(x, frame.top, x + 99, frame.top + 59),
					spec.title, spec.workspaces);
				window->AddChild(new ReportingView(BRect(0, 0, 99, 59), spec.title,
					make_color(200, 200, 200)));
				window->Show();
				x += 120;
			}
		} else {
			fprintf(stderr, "window_test_client: unknown scene %s\n", scene);
			PostMessage(B_QUIT_REQUESTED);
		}
	}
};

}  // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr,
			"usage: window_test_client shapes|input|hide|resize|workspaces"
			" [--frame L,T,R,B]\n");
		return 2;
	}
	BRect frame = ParseFrame(argc > 3 && strcmp(argv[2], "--frame") == 0 ? argv[3] : NULL,
		BRect(100, 80, 299, 229));
	TestApp app(argv[1], frame);
	if (app.InitCheck() != B_OK) {
		fprintf(stderr, "window_test_client: %s\n", strerror(app.InitCheck()));
		return 1;
	}
	app.Run();
	return 0;
}
