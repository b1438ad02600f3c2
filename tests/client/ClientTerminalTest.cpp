// What desknote --list shows of a note's text: on a terminal, control
// characters escaped as `ls -b` escapes them, so that a note cannot drive the
// user's terminal; into a pipe, the bytes as they are.

#include "ClientFixture.h"
#include "VisibleText.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace client_test;

namespace {

struct VisibleCase {
	const char* name;
	std::string text;
	std::string visible;
};

const VisibleCase kVisibleCases[] = {
	{"PlainText", "call the bank at 9", "call the bank at 9"},
	{"OtherLanguages", "gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82",
		"gr\xc3\xbc\xc3\x9f \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82"},
	{"NamedControls", "a\tb\nc\rd\ae\bf\vg\fh", "a\\tb\\nc\\rd\\ae\\bf\\vg\\fh"},
	{"Backslash", "C:\\notes\\033", "C:\\\\notes\\\\033"},
	// A window title and a screen clear: the escape character in octal.
	{"EscapeSequences", "\x1b]0;owned\x07\x1b[2J", "\\033]0;owned\\a\\033[2J"},
	{"OtherC0AndDelete", "\x01\x1f\x7f", "\\001\\037\\177"},
	// U+009B (CSI) and U+0085 in UTF-8, and a lone 0x9b byte.
	{"C1Controls",
		"a\xc2\x9b"
		"b\xc2\x85"
		"c\x9b"
		"d",
		"a\\302\\233b\\302\\205c\\233d"},
	// Not well-formed UTF-8: a cut sequence, an overlong form, a surrogate,
	// past U+10FFFF.
	{"IllFormedBytes", "\xe6\x97 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
		"\\346\\227 \\300\\257 \\355\\240\\200 \\364\\220\\200\\200"},
	// U+00A0 is not a control; the first code points past C1 stay.
	{"NoBreakSpace",
		"a\xc2\xa0"
		"b",
		"a\xc2\xa0"
		"b"},
	{"Empty", "", ""},
};

void PrintTo(const VisibleCase& test, std::ostream* out)
{
	*out << test.name;
}

class VisibleTextTest : public testing::TestWithParam<VisibleCase> {};

// A pseudo-terminal whose other end the client writes to: raw, so that the
// bytes read here are the bytes written there.
class Terminal {
public:
	Terminal()
	{
		fMaster = posix_openpt(O_RDWR | O_NOCTTY);
		if (fMaster < 0 || grantpt(fMaster) != 0 || unlockpt(fMaster) != 0)
			return;
		const char* name = ptsname(fMaster);
		if (name == NULL)
			return;
		fName = name;
		fSlave = open(name, O_RDWR | O_NOCTTY);
		struct termios settings;
		if (fSlave < 0 || tcgetattr(fSlave, &settings) != 0)
			return;
		cfmakeraw(&settings);
		tcsetattr(fSlave, TCSANOW, &settings);
	}

	~Terminal()
	{
		if (fSlave >= 0)
			close(fSlave);
		if (fMaster >= 0)
			close(fMaster);
	}

	bool IsValid() const { return fSlave >= 0 && !fName.empty(); }
	const std::string& Name() const { return fName; }

	// What has been written to the terminal so far.
	std::string Read()
	{
		std::string text;
		char buffer[4096];
		struct pollfd ready = {fMaster, POLLIN, 0};
		while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
			ssize_t count = read(fMaster, buffer, sizeof(buffer));
			if (count <= 0)
				break;
			text.append(buffer, (size_t)count);
		}
		return text;
	}

private:
	int fMaster = -1;
	int fSlave = -1;
	std::string fName;
};

}  // namespace

TEST_P(VisibleTextTest, EscapesWhatATerminalWouldActOn)
{
	EXPECT_EQ(std::string(VisibleText(GetParam().text.c_str()).String()), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Texts, VisibleTextTest, testing::ValuesIn(kVisibleCases),
	[](const testing::TestParamInfo<VisibleCase>& info) { return info.param.name; });

const char* const kHostileShelf[] = {
	"4 desknote title\x1b]0;owned\x07 clear\x1b[2J tab\there \\back",
	"9 desknote plain \xc3\xbc",
};

TEST_F(ClientTest, ListShowsControlCharactersEscapedOnATerminal)
{
	StartHost({kHostileShelf[0], kHostileShelf[1]});
	ASSERT_FALSE(HasFatalFailure());
	Terminal terminal;
	ASSERT_TRUE(terminal.IsValid());
	ChildProcess client;
	ASSERT_TRUE(client.Start(BuiltProgram("desknote"), {"--list"}, terminal.Name(),
		fSession.Root() + "/client.err"));
	int status = client.Wait();
	ASSERT_NE(status, -1) << "the client did not end";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_EQ(terminal.Read(),
		"4: title\\033]0;owned\\a clear\\033[2J tab\\there \\\\back\n"
		"9: plain \xc3\xbc\n"
		"There are 2 desknote replicants out of 2 replicants.\n");
}

TEST_F(ClientTest, ListPassesTextsThroughAPipeByteForByte)
{
	StartHost({kHostileShelf[0], kHostileShelf[1]});
	ASSERT_FALSE(HasFatalFailure());
	ClientRun run = RunClient({"--list"});
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.out,
		std::string("4: ") + (kHostileShelf[0] + strlen("4 desknote "))
			+ "\n"
			  "9: plain \xc3\xbc\n"
			  "There are 2 desknote replicants out of 2 replicants.\n");
}
