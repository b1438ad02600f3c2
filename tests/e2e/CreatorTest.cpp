// The creator as a user meets it: a headless display server and the real
// desknote program in a private session, driven through the server's input
// and checked on the composed screen; and how it ends.

#include <Button.h>
#include <Font.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include <Decorator.h>
#include <DeskControl.h>
#include <HeadlessDesktop.h>
#include <ScreenExpectation.h>
#include <TestSession.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <math.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::DesktopOptions;
using testing_support::HeadlessDesktop;
using testing_support::PixelNear;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

namespace {

class CreatorTest : public testing::Test {
protected:
	void SetUp() override
	{
		DesktopOptions options;
		options.width = 1024;
		options.height = 768;
		ASSERT_TRUE(fDesktop.Start(options));
		ASSERT_TRUE(fCreator.Start(BuiltProgram("desknote"), {},
			fSession.Root() + "/desknote.out", fSession.Root() + "/desknote.err"));
		ASSERT_TRUE(WaitUntil([&] { return Windows("desknote").size() == 1; }))
			<< ReadFile(fSession.Root() + "/desknote.err");
	}

	std::vector<WindowInfo> Windows(const std::string& title)
	{
		return fDesktop.ShownWindows(title);
	}

	uint32 PixelAt(int32 x, int32 y)
	{
		Capture capture;
		BRect rect(x, y, x, y);
		fControl.Sync();
		if (fControl.CaptureScreen(&rect, &capture) != B_OK)
			return 0xffffffff;
		return capture.PixelAt(0, 0) & 0x00ffffff;
	}

	// The text control's height and the button's preferred size, as the
	// creator's controls take them with the default font.
	static void ControlSizes(float* fieldHeight, float* buttonWidth, float* buttonHeight)
	{
		BTextControl field(BRect(10, 20, 140, 90), "text_view", "", "", NULL);
		*fieldHeight = field.Bounds().Height();
		BButton button(BRect(0, 0, 10, 10), "create", "Create replicant...", NULL);
		button.GetPreferredSize(buttonWidth, buttonHeight);
	}

	HeadlessDesktop fDesktop;
	PrivateSession& fSession = fDesktop.Session();
	ChildProcess& fServer = fDesktop.Server();
	ChildProcess fCreator;
	DeskControl& fControl = fDesktop.Control();
};

}  // namespace

TEST_F(CreatorTest, MakesAReplicantWindowOfTheTypedLine)
{
	std::vector<WindowInfo> main = Windows("desknote");
	EXPECT_EQ(main[0].frame, BRect(70, 70, 240, 180));
	EXPECT_NE(main[0].flags & B_NOT_RESIZABLE, 0u);
	EXPECT_NE(main[0].flags & B_NOT_ZOOMABLE, 0u);

	// The layout fits the window: field and button within 55 pixels.
	float fieldHeight, buttonWidth, buttonHeight;
	ControlSizes(&fieldHeight, &buttonWidth, &buttonHeight);
	EXPECT_LE(fieldHeight + buttonHeight, 55);

	// The field has the focus: typing and Enter make a replicant window.
	ASSERT_EQ(fControl.TypeText("call the bank"), B_OK);
	ASSERT_EQ(fControl.PressKey("Enter"), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return Windows("Replicant!").size() == 1; }));

	font_height height;
	be_plain_font->GetHeight(&height);
	float width = be_plain_font->StringWidth("call the bank") + 10;
	float boxHeight = ceilf(height.ascent) + ceilf(height.descent) + 4;
	BRect frame = Windows("Replicant!")[0].frame;
	EXPECT_EQ(frame.LeftTop(), BPoint(70, 70));
	EXPECT_NEAR(frame.Width(), width + 20, 1);
	EXPECT_NEAR(frame.Height(), boxHeight + 20, 1);

	// The note at (10, 10) in its window: a dark border over the panel grey,
	// the translucent white box inside, the text dark on the baseline.
	EXPECT_TRUE(WaitUntil([&] { return PixelNear(PixelAt(80, 80), 50, 50, 50, 3); }))
		<< std::hex << PixelAt(80, 80);
	EXPECT_TRUE(PixelNear(PixelAt(82, 81), 231, 231, 231, 3)) << std::hex << PixelAt(82, 81);
	int32 dark = 0;
	for (int32 x = 86; x < 86 + 20; x++) {
		for (int32 y = 80; y < 80 + (int32)boxHeight; y++) {
			if ((PixelAt(x, y) & 0xff) < 120)
				dark++;
		}
	}
	EXPECT_GT(dark, 10) << "no text in the note";

	// The button makes another window, of the same text.
	float buttonTop = 55 + fieldHeight;
	ASSERT_EQ(fControl.Click(BPoint(70 + 20 + 6, 70 + buttonTop + buttonHeight / 2)), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return Windows("Replicant!").size() == 2; }));
}

TEST_F(CreatorTest, ClosingTheMainWindowEndsTheProgram)
{
	ASSERT_EQ(fControl.PressKey("Enter"), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return Windows("Replicant!").size() == 1; }));
	// An empty line still makes a note, the size of an empty box.
	font_height height;
	be_plain_font->GetHeight(&height);
	EXPECT_NEAR(Windows("Replicant!")[0].frame.Width(), 10 + 20, 1);

	// A replicant window closes alone.
	BRect note = Windows("Replicant!")[0].frame;
	DecoratorLayout noteLayout = Decorator().Layout(B_TITLED_WINDOW_LOOK, B_NOT_ZOOMABLE,
		IntRect{(int32)note.left, (int32)note.top, (int32)note.right + 1,
			(int32)note.bottom + 1},
		"Replicant!");
	ASSERT_EQ(fControl.Click(BPoint((noteLayout.closeBox.left + noteLayout.closeBox.right) / 2,
				  (noteLayout.closeBox.top + noteLayout.closeBox.bottom) / 2)),
		B_OK);
	EXPECT_TRUE(WaitUntil([&] { return Windows("Replicant!").empty(); }));
	EXPECT_EQ(Windows("desknote").size(), 1u);
	EXPECT_TRUE(fCreator.Running());

	// Another note, then the main window's close box ends everything. The
	// note's window opens over the main window's tab: a click on the main
	// window brings it to the front first.
	ASSERT_EQ(fControl.PressKey("Enter"), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return Windows("Replicant!").size() == 1; }));
	ASSERT_EQ(fControl.Click(BPoint(230, 175)), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return Windows("desknote")[0].active; }));
	DecoratorLayout layout = Decorator().Layout(B_TITLED_WINDOW_LOOK,
		B_NOT_ZOOMABLE | B_NOT_RESIZABLE, IntRect{70, 70, 241, 181}, "desknote");
	ASSERT_EQ(fControl.Click(BPoint((layout.closeBox.left + layout.closeBox.right) / 2,
				  (layout.closeBox.top + layout.closeBox.bottom) / 2)),
		B_OK);
	int status = fCreator.Wait();
	ASSERT_NE(status, -1) << "the program did not end";
	EXPECT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	EXPECT_TRUE(WaitUntil([&] {
		std::vector<WindowInfo> all;
		return fControl.ListWindows(&all) == B_OK && all.empty();
	}));
}

namespace {

// The entries that the team pid has in the runtime directory: its socket
// and its application entries.
std::vector<std::string> RuntimeEntriesOf(const std::string& runtime, pid_t pid)
{
	std::vector<std::string> found;
	std::string name = std::to_string(pid);
	if (access((runtime + "/teams/" + name).c_str(), F_OK) == 0)
		found.push_back("teams/" + name);
	DIR* apps = opendir((runtime + "/apps").c_str());
	while (struct dirent* entry = apps != NULL ? readdir(apps) : NULL) {
		std::string path = std::string("apps/") + entry->d_name + "/" + name;
		if (entry->d_name[0] != '.' && access((runtime + "/" + path).c_str(), F_OK) == 0)
			found.push_back(path);
	}
	if (apps != NULL)
		closedir(apps);
	return found;
}

}  // namespace

// SIGTERM and SIGINT (Ctrl+C) end the creator as closing its window does:
// every window goes, it exits with status 0, and it leaves nothing behind in
// the runtime directory.
TEST_F(CreatorTest, QuitsCleanlyOnSigtermAndSigint)
{
	for (int signal : {SIGTERM, SIGINT}) {
		SCOPED_TRACE(strsignal(signal));
		if (!fCreator.Running()) {
			ASSERT_TRUE(fCreator.Start(BuiltProgram("desknote"), {},
				fSession.Root() + "/desknote.out", fSession.Root() + "/desknote.err"));
			ASSERT_TRUE(WaitUntil([&] { return Windows("desknote").size() == 1; }));
		}
		ASSERT_EQ(fControl.PressKey("Enter"), B_OK);
		ASSERT_TRUE(WaitUntil([&] { return Windows("Replicant!").size() == 1; }));
		pid_t pid = fCreator.Pid();
		ASSERT_FALSE(RuntimeEntriesOf(fSession.RuntimeDir(), pid).empty());

		fCreator.Signal(signal);
		int status = fCreator.Wait();
		ASSERT_NE(status, -1) << "the program did not end";
		EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
		EXPECT_EQ(WEXITSTATUS(status), 0);
		EXPECT_EQ(RuntimeEntriesOf(fSession.RuntimeDir(), pid), std::vector<std::string>());
		EXPECT_TRUE(WaitUntil([&] {
			std::vector<WindowInfo> all;
			return fControl.ListWindows(&all) == B_OK && all.empty();
		}));
	}
}
