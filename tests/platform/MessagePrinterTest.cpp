// msgprint, a message printer in the platform's usual style: the messages
// flattened one after another in a file, each printed as PrintToStream()
// shows it; a damaged message or a missing file said on the error stream.

#include <AppKit.h>
#include <StorageKit.h>

#include <TestSession.h>

#include <gtest/gtest.h>

#include <string>

using namespace testing_support;

namespace {

struct Printed {
	int status;
	std::string out;
	std::string err;
};

Printed Print(const PrivateSession& session, const std::vector<std::string>& files)
{
	ChildProcess printer;
	std::string out = session.Root() + "/msgprint.out";
	std::string err = session.Root() + "/msgprint.err";
	EXPECT_TRUE(printer.Start(BuiltProgram("platform_msgprint"), files, out, err));
	int status = printer.Wait(std::chrono::milliseconds(10000));
	EXPECT_TRUE(WIFEXITED(status)) << status;
	return {WEXITSTATUS(status), ReadFile(out), ReadFile(err)};
}

}  // namespace

TEST(MessagePrinterTest, PrintsEachMessageOfAFileAndSaysWhatItCouldNotRead)
{
	PrivateSession session;
	std::string path = session.Root() + "/messages";
	BMessage first('abcd');
	first.AddInt32("count", 2);
	first.AddString("name", "desknote");
	BMessage second(B_QUIT_REQUESTED);
	second.AddBool("shortcut", true);
	{
		BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
		ASSERT_EQ(B_OK, file.InitCheck());
		ASSERT_EQ(B_OK, first.Flatten(&file));
		ASSERT_EQ(B_OK, second.Flatten(&file));
	}
	const std::string kFirst =
		"BMessage: what = abcd (0x61626364, or 1633837924)\n"
		"    entry          count, type='LONG', c=1, size= 4, data[0]: 0x2 (2, '')\n"
		"    entry           name, type='CSTR', c=1, size= 9, data[0]: \"desknote\"\n";
	const std::string kSecond =
		"BMessage: what = _QRQ (0x5f515251, or 1599165009)\n"
		"    entry       shortcut, type='BOOL', c=1, size= 1, data[0]: TRUE\n";
	Printed printed = Print(session, {path});
	EXPECT_EQ(0, printed.status) << printed.err;
	EXPECT_EQ("", printed.err);
	EXPECT_EQ(kFirst + kSecond, printed.out);

	// A message cut short after the first, then a file that is not there:
	// the first is printed, each fault said, and the status says so.
	std::string cut = session.Root() + "/cut";
	{
		BMallocIO flat;
		ASSERT_EQ(B_OK, second.Flatten(&flat));
		BFile file(cut.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
		ASSERT_EQ(B_OK, first.Flatten(&file));
		ASSERT_EQ(10, file.Write(flat.Buffer(), 10));
	}
	printed = Print(session, {cut, session.Root() + "/absent", path});
	EXPECT_EQ(1, printed.status);
	EXPECT_EQ(kFirst + kFirst + kSecond, printed.out);
	EXPECT_EQ(0u, printed.err.find(cut + ": message 1: ")) << printed.err;
	EXPECT_NE(std::string::npos,
		printed.err.find(session.Root() + "/absent: No such file or directory\n"))
		<< printed.err;
}
