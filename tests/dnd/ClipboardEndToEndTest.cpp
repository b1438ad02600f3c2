// End to end: the clipboard between the text fields of dnd_test_app
// processes and this test's own BClipboard, on a headless server; and the
// system clipboard of an X display (Xvfb, xclip) under the sdl backend.
#include "DndSession.h"

#include <Clipboard.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const char* kFirstFrame = "20,40,319,99";
const char* kSecondFrame = "20,200,319,259";

uint32 Fnv1a(const std::string& text)
{
	uint32 hash = 2166136261u;
	for (char c : text)
		hash = (hash ^ (uint8)c) * 16777619u;
	return hash;
}

// What dnd_test_app prints for a field holding text (valid UTF-8 of
// printable ASCII and multi-byte characters).
std::string TextLine(const std::string& text)
{
	char hash[16];
	snprintf(hash, sizeof(hash), "%08x", Fnv1a(text));
	std::string head;
	for (size_t i = 0; i < text.size() && i < 48; i++) {
		uint8 c = (uint8)text[i];
		char escape[8];
		snprintf(escape, sizeof(escape), "\\x%02x", c);
		head += c >= 0x20 && c < 0x7f && c != '\\' ? std::string(1, (char)c) : escape;
	}
	return "length=" + std::to_string(text.size()) + " hash=" + hash + " head=" + head;
}

status_t CommitText(const std::string& text)
{
	BClipboard clipboard("system");
	if (!clipboard.Lock())
		return B_ERROR;
	clipboard.Clear();
	clipboard.Data()->AddData("text/plain", B_MIME_TYPE, text.data(), (ssize_t)text.size());
	status_t status = clipboard.Commit();
	clipboard.Unlock();
	return status;
}

std::string ClipboardText(BMessenger* source = NULL)
{
	if (!be_clipboard->Lock())
		return "<not locked>";
	const void* data = NULL;
	ssize_t size = 0;
	std::string text = "<none>";
	if (be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK)
		text.assign((const char*)data, size);
	if (source != NULL)
		*source = be_clipboard->DataSource();
	be_clipboard->Unlock();
	return text;
}

// Sets environment variables for the life of the object, then puts back
// what was there.
class Environment {
public:
	~Environment()
	{
		for (const auto& saved : fSaved) {
			if (saved.second.first)
				setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
			else
				unsetenv(saved.first.c_str());
		}
	}

	void Set(const char* name, const char* value)
	{
		const char* old = getenv(name);
		fSaved.push_back({name, {old != NULL, old != NULL ? old : ""}});
		if (value != NULL)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}

private:
	std::vector<std::pair<std::string, std::pair<bool, std::string>>> fSaved;
};

class ClipboardSessionTest : public DndSessionTest {
protected:
	// Clicks into the app's field (a single click, however soon after the
	// last), goes to the end, presses the keys, then Enter, and gives the
	// line the field printed.
	std::string Keys(DndApp& app, const std::vector<const char*>& keys)
	{
		size_t before = app.Output().size();
		BRect field = app.View("field");
		BPoint where(field.right - 4, Center(field).y);
		EXPECT_EQ(B_OK, control.PressButtons(where, B_PRIMARY_MOUSE_BUTTON, 1));
		EXPECT_EQ(B_OK, control.ReleaseButtons(where, B_PRIMARY_MOUSE_BUTTON));
		EXPECT_TRUE(WaitForActiveWindow("text", app.Team()));
		EXPECT_EQ(B_OK, control.PressKey("End"));
		for (const char* key : keys)
			EXPECT_EQ(B_OK, control.PressKey(key)) << key;
		EXPECT_EQ(B_OK, control.PressKey("Enter"));
		EXPECT_TRUE(WaitUntil([&] {
			return app.Output().find("text ", before) != std::string::npos;
		})) << app.Output();
		return app.Line("text ");
	}
};

}  // namespace

TEST_F(ClipboardSessionTest, CopiedInOneTeamPastedInAnother)
{
	DndApp& first = Start({"text", "--frame", kFirstFrame, "--text", "h\xc3\xa9llo world"});
	DndApp& second = Start({"text", "--frame", kSecondFrame, "--text", "Say: "});
	EXPECT_EQ(TextLine("h\xc3\xa9llo world"), Keys(first, {"ctrl+a", "ctrl+c"}));
	BMessenger source;
	EXPECT_EQ("h\xc3\xa9llo world", ClipboardText(&source));
	EXPECT_EQ(first.Team(), source.Team());

	// Alt is the Command key: Alt+V pastes as Ctrl+V does, at the caret.
	EXPECT_EQ(TextLine("Say: h\xc3\xa9llo world"), Keys(second, {"alt+v"}));
	EXPECT_EQ(TextLine("Say: h\xc3\xa9llo worldh\xc3\xa9llo world"), Keys(second, {"ctrl+v"}));
	EXPECT_EQ(0, Quit(first)) << first.Output();
	EXPECT_EQ(0, Quit(second)) << second.Output();
}

TEST_F(ClipboardSessionTest, CutTakesTheSelectionOutOnceItIsOnTheClipboard)
{
	DndApp& first = Start({"text", "--frame", kFirstFrame, "--text", "keep cut"});
	DndApp& second = Start({"text", "--frame", kSecondFrame});
	// Shift+Left three times selects "cut".
	EXPECT_EQ(TextLine("keep "),
		Keys(first, {"shift+Left", "shift+Left", "shift+Left", "alt+x"}));
	EXPECT_EQ("cut", ClipboardText());
	EXPECT_EQ(TextLine("cut"), Keys(second, {"ctrl+v"}));

	// With nothing selected, a cut or a copy leaves the clipboard alone.
	EXPECT_EQ(TextLine("keep "), Keys(first, {"ctrl+x", "ctrl+c"}));
	EXPECT_EQ("cut", ClipboardText());
}

// A megabyte, and bytes that are no UTF-8, reach a field whole and made
// valid: ill-formed sequences become U+FFFD, line breaks and tabs spaces,
// NUL and other control characters are left out, as when typed.
TEST_F(ClipboardSessionTest, AMegabyteAndIllFormedTextPasteIntoAField)
{
	DndApp& field = Start({"text", "--frame", kFirstFrame});
	std::string megabyte;
	for (int i = 0; megabyte.size() < 1024 * 1024; i++)
		megabyte += "line " + std::to_string(i) + "; ";
	megabyte.resize(1024 * 1024);
	ASSERT_EQ(B_OK, CommitText(megabyte));
	EXPECT_EQ(TextLine(megabyte), Keys(field, {"ctrl+v"}));
	EXPECT_EQ(TextLine(megabyte + "!"), Keys(field, {"!"})) << "the field still edits";

	std::string illFormed("ab\xff\xc3(cd\0ef\n\tgh\xe2\x82", 16);
	ASSERT_EQ(B_OK, CommitText(illFormed));
	EXPECT_EQ(TextLine("ab\xef\xbf\xbd\xef\xbf\xbd(cdef  gh\xef\xbf\xbd"),
		Keys(field, {"ctrl+a", "ctrl+v"}));
	EXPECT_EQ(0, Quit(field)) << field.Output();
}

// Under the sdl backend the system clipboard is the X display's: text that
// xclip puts there pastes into a field, and text copied from a field is what
// xclip reads back.
TEST_F(ClipboardSessionTest, TheSystemClipboardIsTheOuterDesktops)
{
	std::string xvfb = testing_support::FindProgram("Xvfb");
	std::string xclip = testing_support::FindProgram("xclip");
	if (xvfb.empty() || xclip.empty())
		GTEST_SKIP() << "needs Xvfb and xclip (scripts/setup.sh installs xvfb and xclip)";
	fDesktop.Stop();
	control.Link().Disconnect();

	ChildProcess display;
	std::string displayFile = fSession.Root() + "/display-number";
	ASSERT_TRUE(display.Start(xvfb,
		{"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"},
		displayFile, fSession.Root() + "/xvfb.log"));
	ASSERT_TRUE(WaitUntil([&] {
		return ReadFile(displayFile).find('\n') != std::string::npos;
	})) << ReadFile(fSession.Root() + "/xvfb.log");
	std::string number = ReadFile(displayFile);
	Environment environment;
	environment.Set("DISPLAY", (":" + number.substr(0, number.find('\n'))).c_str());
	environment.Set("WAYLAND_DISPLAY", NULL);
	environment.Set("SDL_VIDEODRIVER", "x11");
	testing_support::DesktopOptions options;
	options.backend = "sdl";
	options.width = 400;
	options.height = 300;
	ASSERT_TRUE(fDesktop.Start(options));
	BMessage info;
	ASSERT_EQ(B_OK, control.Info(&info));
	ASSERT_STREQ("sdl", info.FindString(DS_BACKEND)) << fDesktop.ServerErrors();

	DndApp& field = Start({"text", "--frame", "20,40,319,99", "--text", "from the field"});
	// xclip stays to serve the selection until another program takes it;
	// each read of it gives up after 5 s.
	ChildProcess setter;
	std::string input = fSession.Root() + "/xclip-input";
	FILE* file = fopen(input.c_str(), "w");
	ASSERT_NE(nullptr, file);
	fputs("from xclip", file);
	fclose(file);
	ASSERT_TRUE(setter.Start(xclip, {"-selection", "clipboard", "-quiet", input},
		fSession.Root() + "/xclip.log", fSession.Root() + "/xclip.err"));
	ASSERT_TRUE(WaitUntil([&] {
		return system(("timeout 5 " + xclip + " -selection clipboard -o > " + fSession.Root()
				   + "/xclip-output 2>/dev/null")
						  .c_str())
			== 0
			&& ReadFile(fSession.Root() + "/xclip-output") == "from xclip";
	}));
	EXPECT_EQ(TextLine("from the fieldfrom xclip"), Keys(field, {"ctrl+v"}));

	EXPECT_EQ(TextLine("from the fieldfrom xclip"), Keys(field, {"ctrl+a", "ctrl+c"}));
	std::string output = fSession.Root() + "/xclip-output";
	EXPECT_TRUE(WaitUntil([&] {
		return system(("timeout 5 " + xclip + " -selection clipboard -o > " + output
				   + " 2>/dev/null")
						  .c_str())
			== 0
			&& ReadFile(output) == "from the fieldfrom xclip";
	})) << ReadFile(output);
	EXPECT_EQ(0, Quit(field)) << field.Output();
	fDesktop.Stop();
}
