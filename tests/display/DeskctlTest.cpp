// The control tool: its command line against a real server, and its key
// names.
#include "PngImage.h"
#include "ServerFixture.h"

#include <ServerProtocol.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

// Runs the built deskctl program against a real server and judges it by its exit status, its
// output and the events a test client prints. Run returns 0 for success, 1 when a well-formed
// request fails and 2 for a bad command line. Each call is a separate process, so whatever must
// last from one command to the next, such as a held button, has to live in the server. The key
// name test at the end calls the parser directly and needs no server.
class DeskctlTest : public ServerFixture {
protected:
	// The search resumes one character after each match, so overlapping matches count too: "aa" is
	// found twice in "aaa".
	static int Count(const std::string& text, const std::string& part)
	{
		int count = 0;
		for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
			count++;
		return count;
	}

	static bool WriteFile(const std::string& path, const std::string& content)
	{
		FILE* file = fopen(path.c_str(), "w");
		if (file == NULL)
			return false;
		bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
		// fclose comes first so that the file is closed even after a short write. Its result
		// matters because buffered data may fail to reach the disk only then. Empty content
		// succeeds, as 0 bytes written equals 0 wanted.
		return fclose(file) == 0 && written;
	}

	// Runs deskctl; its exit status (-1 when it did not end in 10 s).
	int Run(const std::vector<std::string>& arguments, std::string* output = NULL)
	{
		std::string out = Session().Root() + "/deskctl.out";
		std::string err = Session().Root() + "/deskctl.err";
		ChildProcess process;
		if (!process.Start(BuiltProgram("deskctl"), arguments, out, err))
			return -1;
		int status = process.Wait();
		// Standard output comes before standard error, so an error message starts the text only if
		// nothing went to standard output.
		if (output != NULL)
			*output = ReadFile(out) + ReadFile(err);
		// A process ended by a signal also gives -1, since it has no exit status.
		return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
};

TEST_F(DeskctlTest, ScreenshotsAreThePngOfTheCapture)
{
	OpenClient("100,100,199,149", 0x3080c0);
	std::string path = Session().Root() + "/shot.png";
	ASSERT_EQ(0, Run({"screenshot", path}));
	PngImage image;
	ASSERT_EQ(B_OK, ReadPng(path, &image));
	// Taken after the screenshot, so the comparison relies on the screen not changing in between.
	Capture screen = Screen();
	ASSERT_EQ(screen.width, image.width);
	ASSERT_EQ(screen.height, image.height);
	EXPECT_TRUE(image.pixels == screen.pixels);

	ASSERT_EQ(0, Run({"screenshot", path, "--rect", "98,98,101,101"}));
	ASSERT_EQ(B_OK, ReadPng(path, &image));
	EXPECT_EQ(4, image.width);
	// Inclusive edges 98 to 101 give 4 pixels, and image point (2, 2) is screen point (100, 100).
	// There the client draws its marker in the inverse colour: 0xffffff - 0x3080c0 = 0xcf7f3f.
	EXPECT_EQ(0xcf7f3fu, image.PixelAt(2, 2));
	std::string output;
	// The command line is well formed and the rectangle is what fails, hence 1 and not 2.
	EXPECT_EQ(1, Run({"screenshot", path, "--rect", "0,0,640,10"}, &output));
	EXPECT_NE(std::string::npos, output.find("does not lie inside the screen")) << output;
}

TEST_F(DeskctlTest, ListsWindowsAndSwitchesWorkspacesAndColours)
{
	TestClient& client = OpenClient("100,100,199,149", 0x3080c0, {"--title", "Notes"});
	std::string output;
	ASSERT_EQ(0, Run({"windows"}, &output));
	// The client asked for workspace mask 0 and the window was given the first workspace, so bit 0
	// is set.
	EXPECT_NE(std::string::npos,
		output.find("team " + std::to_string(client.process->Pid())
			+ "\t(100, 100, 199, 149)\tworkspaces 0x00000001\t-a\tNotes"))
		<< output;

	ASSERT_EQ(0, Run({"workspace", "2"}));
	ASSERT_EQ(0, Run({"workspace"}, &output));
	EXPECT_EQ("2\n", output);
	// The client is told that its own workspace, 0, is no longer the active one.
	EXPECT_TRUE(client.WaitFor("workspace=0 active=0"));

	// Without --workspace the colour goes to the current workspace, now 2, which the next command
	// reads back in decimal: 0x10, 0x20, 0x30 are 16, 32, 48.
	ASSERT_EQ(0, Run({"desktop-color", "#102030"}));
	ASSERT_EQ(0, Run({"desktop-color", "--workspace", "2"}, &output));
	EXPECT_EQ("16 32 48\n", output);
	EXPECT_EQ(0x102030u, Screen().PixelAt(5, 5));
	EXPECT_EQ(2, Run({"desktop-color", "300", "0", "0"}));
	// Workspaces are bits of a 32-bit mask, so 31 is the highest index.
	EXPECT_EQ(2, Run({"workspace", "32"}));
}

TEST_F(DeskctlTest, DrivesThePointerAndTheKeyboard)
{
	TestClient& client = OpenClient("100,100,199,149", 0x3080c0);
	ASSERT_EQ(0, Run({"click", "110", "120", "--clicks", "2"}));
	// The client sees content coordinates: (110, 120) less the content origin (100, 100).
	EXPECT_TRUE(client.WaitFor("where=10,20 buttons=1 clicks=2")) << client.Output();
	ASSERT_EQ(0, Run({"press", "150", "120", "--button", "secondary"}));
	ASSERT_EQ(0, Run({"move", "160", "125"}));
	ASSERT_EQ(0, Run({"release", "160", "125", "--button", "secondary"}));
	// The button pressed by an earlier run is still down during the move, and the release then
	// reports buttons=0.
	EXPECT_TRUE(client.WaitFor("_MMV window=1 where=60,25 buttons=2"));
	EXPECT_TRUE(client.WaitFor("_MUP window=1 where=60,25 buttons=0"));
	// Starts on the tab, above the content, and goes 100 pixels to the right, so the window moves
	// from (100, 100) to (200, 100).
	ASSERT_EQ(0, Run({"drag", "130", "85", "230", "85", "--steps", "3"}));
	EXPECT_TRUE(client.WaitFor("_WMV window=1 where=200,100"));

	ASSERT_EQ(0, Run({"type", "a\xc3\xa9"}));
	ASSERT_EQ(0, Run({"key", "ctrl+c"}));
	ASSERT_EQ(0, Run({"key", "Backspace"}));
	// Backspace is sent last, so once it has arrived the output holds the earlier keys as well.
	EXPECT_TRUE(client.WaitFor("bytes=08")) << client.Output();
	std::string output = client.Output();
	EXPECT_NE(std::string::npos, output.find("key=60 bytes=61 modifiers=0"));
	// The two UTF-8 bytes of one character arrive in a single key event.
	EXPECT_NE(std::string::npos, output.find("bytes=c3a9"));
	EXPECT_NE(std::string::npos, output.find("key=78 bytes=03 modifiers=4100"));
}

// A key pressed with modifiers leaves none held: what is typed next carries
// no modifiers (a text view drops a key that carries Ctrl or Alt).
TEST_F(DeskctlTest, AKeyWithModifiersLeavesNoneHeld)
{
	TestClient& client = OpenClient("100,100,199,149", 0x3080c0);
	// Each case types a different letter, so a wait cannot be satisfied by the line of an earlier
	// case.
	struct {
		const char* combination;
		const char* typed;
		const char* seen;  // the typed key as the client prints it
	} cases[] = {
		{"ctrl+c", "x", "_KYD window=1 key=77 bytes=78 modifiers=0\n"},
		{"alt+Left", "y", "_KYD window=1 key=44 bytes=79 modifiers=0\n"},
		{"ctrl+alt+shift+super+menu+F2", "z", "_KYD window=1 key=76 bytes=7a modifiers=0\n"},
	};
	for (const auto& test : cases) {
		ASSERT_EQ(0, Run({"key", test.combination})) << test.combination;
		ASSERT_EQ(0, Run({"type", test.typed})) << test.combination;
		EXPECT_TRUE(client.WaitFor(test.seen)) << test.combination << "\n" << client.Output();
	}
	std::string output = client.Output();
	EXPECT_NE(std::string::npos, output.find("_KYD window=1 key=78 bytes=03 modifiers=4100\n"))
		<< output;
	EXPECT_NE(std::string::npos, output.find("_MCH window=1 modifiers=0\n")) << output;

	// The workspace keys too, which the server takes for itself.
	ASSERT_EQ(0, Run({"key", "ctrl+alt+Right"}));
	// The key combination has switched to another workspace. Going back and waiting for the
	// window's workspace to be active ensures that the next letter reaches this client.
	ASSERT_EQ(0, Run({"workspace", "0"}));
	EXPECT_TRUE(client.WaitFor("workspace=0 active=1")) << client.Output();
	ASSERT_EQ(0, Run({"type", "w"}));
	EXPECT_TRUE(client.WaitFor("_KYD window=1 key=40 bytes=77 modifiers=0\n"))
		<< client.Output();
}

TEST_F(DeskctlTest, FailsClearlyWithoutAServerOrWithABadCommandLine)
{
	std::string output;
	EXPECT_EQ(2, Run({}, &output));
	EXPECT_EQ(2, Run({"frobnicate"}, &output));
	EXPECT_NE(std::string::npos, output.find("unknown command")) << output;
	EXPECT_EQ(2, Run({"click", "1"}, &output));
	EXPECT_EQ(2, Run({"key", "NoSuchKey"}, &output));
	EXPECT_EQ(0, Run({"--help"}, &output));
	EXPECT_NE(std::string::npos, output.find("screenshot FILE.png"));

	Server().Kill();
	// The command line is valid, so the missing server is what fails and the status is 1.
	EXPECT_EQ(1, Run({"windows"}, &output));
	EXPECT_NE(std::string::npos, output.find("no display server is running")) << output;
	// A bad command line is one, server or not.
	EXPECT_EQ(2, Run({"click", "1"}, &output));
}

// An error says what is wrong in one line, then how to call that command,
// not every command.
TEST_F(DeskctlTest, ABadCommandLineShowsTheUsageOfItsCommand)
{
	struct {
		std::vector<std::string> arguments;
		const char* problem;
		const char* usage;
	} cases[] = {
		{{"click", "1"}, "deskctl: click takes X Y\n",
			"usage: deskctl click X Y [--button B] [--clicks N]\n"},
		{{"click", "1", "2", "--button", "fourth"}, "deskctl: --button takes primary,",
			"usage: deskctl click X Y"},
		{{"windows", "--rect", "1,2,3,4"}, "deskctl: windows takes no option --rect\n",
			"usage: deskctl windows\n"},
		{{"move", "1", "2", "--clicks", "2"}, "deskctl: move takes no option --clicks\n",
			"usage: deskctl move X Y\n"},
		{{"screenshot", "a.png", "--rect"}, "deskctl: --rect needs a value\n",
			"usage: deskctl screenshot FILE.png [--rect L,T,R,B]\n"},
		{{"key", "hyper+a"}, "deskctl: unknown key \"hyper+a\"\n", "usage: deskctl key KEY\n"},
		{{"background", "a.png", "--mode", "sideways"},
			"deskctl: --mode takes origin, centered, scaled or tiled\n",
			"usage: deskctl background [--workspace N]"},
		{{"desktop-color", "1", "2"}, "deskctl: desktop-color takes R G B",
			"usage: deskctl desktop-color"},
		{{"frobnicate"}, "deskctl: unknown command \"frobnicate\"\n",
			"usage: deskctl COMMAND [ARGUMENTS] (deskctl --help lists the commands)\n"},
		{{}, "deskctl: no command given\n", "usage: deskctl COMMAND [ARGUMENTS]"},
	};
	for (const auto& test : cases) {
		std::string output;
		EXPECT_EQ(2, Run(test.arguments, &output)) << output;
		// Position 0 means that nothing is printed before the problem.
		EXPECT_EQ(0u, output.find(test.problem)) << output;
		size_t usage = output.find("usage:");
		// The count below uses this position as an offset into the output, which would run past
		// its end for npos, so the case is given up here.
		if (usage == std::string::npos) {
			ADD_FAILURE() << "no usage:\n" << output;
			continue;
		}
		// One newline before the usage means that the problem takes exactly one line.
		EXPECT_EQ(1, std::count(output.begin(), output.begin() + usage, '\n'))
			<< "one line before the usage:\n"
			<< output;
		EXPECT_NE(std::string::npos, output.find(test.usage)) << output;
		EXPECT_EQ(1, Count(output, "usage: ")) << output;
		// The text looked for belongs to the usage of screenshot, so that case is left out. The
		// test for an empty list has to come first, as there is no first argument to read then.
		if (test.arguments.empty() || test.arguments[0] != "screenshot") {
			EXPECT_EQ(std::string::npos, output.find("screenshot FILE.png")) << output;
		}
	}
}

// deskctl background looks at the file before it records it: what the host
// could not show is refused, with the reason, and nothing changes.
TEST_F(DeskctlTest, BackgroundRefusesWhatIsNotAnImage)
{
	std::string image = Session().Root() + "/picture.png";
	uint32 pixels[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
	// The last argument is the row length in bytes: 2 pixels of 4 bytes.
	ASSERT_EQ(B_OK, WritePng(image, 2, 2, pixels, 8));
	std::string png = ReadFile(image);
	std::string text = Session().Root() + "/notes.txt";
	std::string truncated = Session().Root() + "/truncated.png";
	std::string empty = Session().Root() + "/empty.png";
	ASSERT_TRUE(WriteFile(text, "not a picture\n"));
	// Half of a real PNG still has the signature at its start, so it is reported as damaged and
	// not as another kind of file.
	ASSERT_TRUE(WriteFile(truncated, png.substr(0, png.size() / 2)));
	ASSERT_TRUE(WriteFile(empty, ""));
	std::string directory = Session().Root() + "/pictures";
	ASSERT_EQ(0, mkdir(directory.c_str(), 0700));

	// The reason follows the file name directly, so each one brings its own leading space or
	// colon.
	struct {
		std::string file;
		const char* reason;
	} cases[] = {
		{text, " is not a PNG or JPEG image\n"},
		{empty, " is not a PNG or JPEG image\n"},
		{directory, " is a directory, not an image\n"},
		{truncated, " is a damaged or truncated image\n"},
		{Session().Root() + "/missing.png", ": No such file or directory\n"},
		{"/dev/null", " is not a regular file\n"},
	};
	std::string output;
	for (const auto& test : cases) {
		EXPECT_EQ(1, Run({"background", test.file}, &output)) << test.file;
		EXPECT_EQ("deskctl: " + test.file + test.reason, output);
		// Without a file the command prints the current background; "none" shows that the refused
		// file was not recorded.
		EXPECT_EQ(0, Run({"background"}, &output));
		EXPECT_EQ("none\n", output) << test.file;
	}

	EXPECT_EQ(0, Run({"background", "--workspace", "3", image, "--mode", "scaled"}, &output))
		<< output;
	EXPECT_EQ(0, Run({"background", "--workspace", "3"}, &output));
	EXPECT_EQ(image + " scaled 0,0\n", output);
	// A refused file leaves the earlier picture of that workspace in place, along with its mode
	// and offset.
	EXPECT_EQ(1, Run({"background", "--workspace", "3", text}, &output));
	EXPECT_EQ(0, Run({"background", "--workspace", "3"}, &output));
	EXPECT_EQ(image + " scaled 0,0\n", output);
}

TEST(DeskctlKeyTest, ReadsKeyNamesAndModifiers)
{
	// Named keys give a key code, while single characters leave it 0 and are told by their bytes.
	// Shift turns "a" into "A" and ctrl turns it into 0x01, but alt leaves "c" as it is. A final
	// plus is the key itself in "ctrl++", whereas "ctrl+" names no key and is refused.
	struct {
		const char* text;
		status_t status;
		int32 key;
		const char* bytes;
		int32 modifiers;
	} cases[] = {
		{"Enter", B_OK, 0x47, "\n", 0},
		{"enter", B_OK, 0x47, "\n", 0},
		{"ctrl+alt+Right", B_OK, 0x63, "\x1d",
			DS_CONTROL_KEY | DS_LEFT_CONTROL_KEY | DS_COMMAND_KEY | DS_LEFT_COMMAND_KEY},
		{"Shift+Tab", B_OK, 0x26, "\t", DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY},
		{"shift+a", B_OK, 0, "A", DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY},
		{"ctrl+a", B_OK, 0, "\x01", DS_CONTROL_KEY | DS_LEFT_CONTROL_KEY},
		{"alt+c", B_OK, 0, "c", DS_COMMAND_KEY | DS_LEFT_COMMAND_KEY},
		{"+", B_OK, 0, "+", 0},
		{"ctrl++", B_OK, 0, "+", DS_CONTROL_KEY | DS_LEFT_CONTROL_KEY},
		{"F12", B_OK, 0x0d, "\x10", 0},
		{"hyper+a", B_BAD_VALUE, 0, "", 0},
		{"Tabb", B_BAD_VALUE, 0, "", 0},
		{"", B_BAD_VALUE, 0, "", 0},
		{"ctrl+", B_BAD_VALUE, 0, "", 0},
	};
	for (const auto& test : cases) {
		// The -1 values make it visible if a successful parse leaves the key or the modifiers
		// unset.
		int32 key = -1, rawChar = -1, modifiers = -1;
		std::string bytes;
		ASSERT_EQ(test.status,
			DeskControl::ParseKey(test.text, &key, &bytes, &rawChar, &modifiers))
			<< test.text;
		// After a refusal the outputs are not compared, so the key, bytes and modifiers in those
		// cases are placeholders.
		if (test.status != B_OK)
			continue;
		EXPECT_EQ(test.key, key) << test.text;
		EXPECT_EQ(test.bytes, bytes) << test.text;
		EXPECT_EQ(test.modifiers, modifiers) << test.text;
	}
}
