// dnd_test_app: a window of views that drag and of views that take drops,
// or a text field, for the drag and drop and clipboard tests. It prints, one
// line each, flushed at once:
//   view <name> <l> <t> <r> <b>     a view's frame in screen coordinates
//   ready                           the window's first drawing is on the screen
//   drag <view> <status>            a view's DragMessage returned
//   dragover <view> transit=<n> what=<code>   a move with a dragged message
//   drop <view> what=<code> point=<x>,<y> offset=<x>,<y> buttons=<n>
//        dropped=<0|1> class=<name> actions=<code> reply=<team>
//   text length=<n> hash=<fnv-1a, hex> head=<the first bytes, escaped>
//                                   the field was invoked (Enter)
//
// usage: dnd_test_app source|receiver|text [--frame L,T,R,B] [--desktop]
//            [--text TEXT]
//   source:   "target" (orange, with a dragger), "imager" (drags a 20 x 12
//             blue image, the pointer at 5, 4), "outliner" (drags the outline
//             of its 30 x 20 left-top corner)
//   receiver: "sink" takes drops and reports them, "trash" also answers
//             B_TRASH_TARGET, "plain" is a view that knows nothing of drops;
//             --desktop: in a window of the desktop feel over the screen
//   text:     "field", a text control with the focus
#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Dragger.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Screen.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

const uint32 kReady = 'redy';
const uint32 kInvoked = 'TXTI';

void Say(const std::string& line)
{
	printf("%s\n", line.c_str());
	fflush(stdout);
}

std::string FourCC(uint32 what)
{
	char text[5] = {(char)(what >> 24), (char)(what >> 16), (char)(what >> 8), (char)what, 0};
	return text;
}

std::string Number(float value)
{
	char text[32];
	snprintf(text, sizeof(text), "%g", value);
	return text;
}

std::string FrameText(BRect rect)
{
	char text[64];
	snprintf(text, sizeof(text), "%d %d %d %d", (int)rect.left, (int)rect.top, (int)rect.right,
		(int)rect.bottom);
	return text;
}

// A view of one colour that says "ready" through its window once drawn.
class ColorView : public BView {
public:
	ColorView(BRect frame, const char* name, rgb_color color) :
		BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW)
	{
		SetViewColor(color);
	}

	void Draw(BRect updateRect) override
	{
		if (!fDrawn) {
			fDrawn = true;
			Window()->PostMessage(kReady, Window());
		}
	}

private:
	bool fDrawn = false;
};

// Starts a drag of its own on a press: an image or an outline.
class DragSource : public BView {
public:
	DragSource(BRect frame, const char* name, bool image) :
		BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW),
		fImage(image)
	{
		SetViewColor(image ? make_color(160, 0, 160) : make_color(0, 160, 160));
	}

	void MouseDown(BPoint where) override
	{
		BMessage message(fImage ? 'IMGE' : 'OUTL');
		message.AddString("text", Name());
		status_t status;
		if (fImage) {
			BBitmap* bitmap = new BBitmap(BRect(0, 0, 19, 11), B_RGBA32);
			uint32* bits = (uint32*)bitmap->Bits();
			for (int32 i = 0; i < bitmap->BitsLength() / 4; i++)
				bits[i] = 0xff0000ff;
			status = DragMessage(&message, bitmap, B_OP_ALPHA, BPoint(5, 4));
		} else
			status = DragMessage(&message, BRect(0, 0, 29, 19));
		Say(std::string("drag ") + Name() + " " + strerror(status));
	}

private:
	bool fImage;
};

// Reports the drags that pass over it and the drops it gets.
class Sink : public BView {
public:
	Sink(BRect frame, const char* name, bool trash) :
		BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW),
		fTrash(trash)
	{
		SetViewColor(trash ? make_color(90, 90, 90) : make_color(255, 255, 255));
	}

	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override
	{
		if (dragMessage != NULL) {
			Say(std::string("dragover ") + Name() + " transit=" + std::to_string(transit)
				+ " what=" + FourCC(dragMessage->what));
		}
	}

	void MessageReceived(BMessage* message) override
	{
		if (!message->WasDropped()) {
			BView::MessageReceived(message);
			return;
		}
		BPoint offset;
		BPoint point = message->DropPoint(&offset);
		const char* className = "-";
		message->FindString("class", &className);
		int32 actions = 0;
		message->FindInt32("be:actions", &actions);
		Say(std::string("drop ") + Name() + " what=" + FourCC(message->what) + " point="
			+ Number(point.x) + "," + Number(point.y) + " offset=" + Number(offset.x) + ","
			+ Number(offset.y) + " buttons=" + std::to_string(message->FindInt32("buttons"))
			+ " dropped=" + (message->WasDropped() ? "1" : "0") + " class=" + className
			+ " actions=" + (actions != 0 ? FourCC((uint32)actions) : "-")
			+ " reply=" + std::to_string(message->ReturnAddress().Team()));
		if (fTrash)
			message->SendReply(B_TRASH_TARGET);
	}

private:
	bool fTrash;
};

uint32 Fnv1a(const char* text, size_t length)
{
	uint32 hash = 2166136261u;
	for (size_t i = 0; i < length; i++)
		hash = (hash ^ (uint8)text[i]) * 16777619u;
	return hash;
}

std::string Escaped(const char* text, size_t length)
{
	std::string out;
	for (size_t i = 0; i < length; i++) {
		uint8 c = (uint8)text[i];
		if (c >= 0x20 && c < 0x7f && c != '\\') {
			out += (char)c;
			continue;
		}
		char escape[8];
		snprintf(escape, sizeof(escape), "\\x%02x", c);
		out += escape;
	}
	return out;
}

struct Options {
	std::string scene;
	BRect frame = BRect(20, 40, 259, 239);
	bool desktop = false;
	std::string text;
};

class TestWindow : public BWindow {
public:
	TestWindow(const Options& options) :
		BWindow(options.frame, options.desktop ? "Desktop" : options.scene.c_str(),
			options.desktop ? B_NO_BORDER_WINDOW_LOOK : B_TITLED_WINDOW_LOOK,
			options.desktop ? B_DESKTOP_WINDOW_FEEL : B_NORMAL_WINDOW_FEEL,
			B_NOT_ZOOMABLE | B_NOT_RESIZABLE)
	{
		BView* background = new ColorView(Bounds(), "background",
			ui_color(B_PANEL_BACKGROUND_COLOR));
		AddChild(background);
		if (options.scene == "source") {
			BView* target = new BView(BRect(10, 10, 89, 59), "target", B_FOLLOW_NONE,
				B_WILL_DRAW);
			target->SetViewColor(make_color(255, 160, 0));
			background->AddChild(target);
			target->AddChild(
				new BDragger(BRect(72, 42, 79, 49), target, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
			background->AddChild(new DragSource(BRect(110, 10, 159, 59), "imager", true));
			background->AddChild(new DragSource(BRect(110, 80, 159, 129), "outliner", false));
		} else if (options.scene == "receiver") {
			background->AddChild(new Sink(BRect(10, 10, 109, 109), "sink", false));
			background->AddChild(new Sink(BRect(120, 10, 169, 59), "trash", true));
			BView* plain = new BView(BRect(120, 70, 169, 119), "plain", B_FOLLOW_NONE, 0);
			plain->SetViewColor(make_color(0, 0, 120));
			background->AddChild(plain);
		} else {
			fField = new BTextControl(BRect(10, 10, Bounds().right - 10, 30), "field", NULL,
				options.text.c_str(), new BMessage(kInvoked));
			background->AddChild(fField);
			fField->MakeFocus(true);
		}
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kReady:
				Sync();
				_SayViews(ChildAt(0));
				Say("ready");
				return;
			case kInvoked:
			{
				const char* text = fField->Text();
				size_t length = strlen(text);
				char hash[16];
				snprintf(hash, sizeof(hash), "%08x", Fnv1a(text, length));
				Say("text length=" + std::to_string(length) + " hash=" + hash
					+ " head=" + Escaped(text, std::min<size_t>(length, 48)));
				return;
			}
		}
		BWindow::MessageReceived(message);
	}

private:
	void _SayViews(BView* parent)
	{
		for (BView* view = parent->ChildAt(0); view != NULL; view = view->NextSibling()) {
			Say(std::string("view ") + view->Name() + " "
				+ FrameText(view->ConvertToScreen(view->Bounds())));
			_SayViews(view);
		}
	}

	BTextControl* fField = NULL;
};

class TestApp : public BApplication {
public:
	TestApp(const Options& options) :
		BApplication("application/x-vnd.desknote-dnd-test"),
		fOptions(options)
	{
	}

	void ReadyToRun() override
	{
		if (fOptions.desktop)
			fOptions.frame = BScreen().Frame();
		(new TestWindow(fOptions))->Show();
	}

private:
	Options fOptions;
};

}  // namespace

int main(int argc, char** argv)
{
	Options options;
	options.scene = argc > 1 ? argv[1] : "";
	if (options.scene != "source" && options.scene != "receiver" && options.scene != "text") {
		fprintf(stderr,
			"usage: dnd_test_app source|receiver|text [--frame L,T,R,B] "
			"[--desktop] [--text TEXT]\n");
		return 1;
	}
	for (int i = 2; i < argc; i++) {
		std::string argument = argv[i];
		float l, t, r, b;
		if (argument == "--frame" && i + 1 < argc
			&& sscanf(argv[++i], "%f,%f,%f,%f", &l, &t, &r, &b) == 4)
			options.frame = BRect(l, t, r, b);
		else if (argument == "--desktop")
			options.desktop = true;
		else if (argument == "--text" && i + 1 < argc)
			options.text = argv[++i];
	}
	TestApp app(options);
	app.Run();
	return 0;
}
