// The launch flags of an executable's resources, with real processes: test
// applications built with single, exclusive and multiple launch and without
// resources (LaunchTestApp.cpp), each in a private runtime directory.

#include <List.h>
#include <Roster.h>

#include "TestSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using testing_support::ChildProcess;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

namespace {

// Starts the test programs as real child processes and judges the launch rules by what they print,
// how they exit and what the roster lists. Start() sends a child's output and errors to files,
// WaitFor() polls the output file until a text shows up, and ExitStatus() waits for the child to
// end. A test has to wait for "running" before it starts a rival, or the order of the two launches
// would be open. The fixture owns the children until the test ends.
const std::string kPrograms = std::string(DESKNOTE_BINARY_DIR) + "/bin/";
const char kSignature[] = "application/x-vnd.desknote-launch-test";
// The limit for one wait, 20 seconds. Each wait gets it anew, so a failing test with several waits
// can take a multiple of it.
const std::chrono::milliseconds kWatchdog(20000);

class LaunchTest : public testing::Test {
protected:
	struct Instance {
		ChildProcess process;
		std::string output;
		std::string errors;

		std::string Output() const { return ReadFile(output); }
		std::string Errors() const { return ReadFile(errors); }
		// Counts matches of the text anywhere in the output, not whole lines, so "running" also
		// finds "running application/...". The file is read again on each call, which is what lets
		// WaitFor() see new output.
		int Count(const std::string& line) const
		{
			std::string text = Output();
			int count = 0;
			for (size_t at = text.find(line); at != std::string::npos;
				 at = text.find(line, at + 1))
				count++;
			return count;
		}
		bool WaitFor(const std::string& line, int times = 1) const
		{
			return WaitUntil([&] { return Count(line) >= times; }, kWatchdog);
		}
		// The exit status once it ends by itself; -1 if it had to be killed.
		int ExitStatus()
		{
			int status = process.Wait(kWatchdog);
			// A negative status is sorted out first, because the wait macros are only meant for a
			// real one. A child ended by a signal gives -1 too, so no expected exit status can
			// match it.
			return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		}
	};

	// Starts a test program (a name in the build's bin folder, or a path).
	Instance& Start(const std::string& program, const char* signature = kSignature)
	{
		auto instance = std::make_unique<Instance>();
		// Numbered by the instances stored so far: the first child writes 0.out and 0.err, the
		// second 1.out and 1.err. The list only grows during a test, so no two children share a
		// file.
		std::string name = fSession.Root() + "/" + std::to_string(fInstances.size());
		instance->output = name + ".out";
		instance->errors = name + ".err";
		std::string path = program.find('/') == std::string::npos ? kPrograms + program
																  : program;
		// EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT. A failed
		// start is recorded and the instance is still stored and returned.
		EXPECT_TRUE(
			instance->process.Start(path, {signature}, instance->output, instance->errors))
			<< path;
		// The vector moves only the pointers when it grows, so a reference returned by an earlier
		// Start() stays valid after later ones.
		fInstances.push_back(std::move(instance));
		return *fInstances.back();
	}

	// A copy of a test program: another file with the same resources.
	std::string Copy(const std::string& program)
	{
		std::string copy = fSession.Root() + "/copy-of-" + program;
		// Throws if the target exists, so a test can copy the same program only once.
		std::filesystem::copy_file(kPrograms + program, copy);
		chmod(copy.c_str(), 0700);
		return copy;
	}

	int32 RunningCount(const char* signature = kSignature)
	{
		BList teams;
		BRoster().GetAppList(signature, &teams);
		return teams.CountItems();
	}

	// Declared before fInstances and therefore destroyed after it: the children go first, then the
	// session they run in.
	PrivateSession fSession;
	std::vector<std::unique_ptr<Instance>> fInstances;  // killed, if still running, at the end
};

TEST_F(LaunchTest, SingleLaunchRefusesASecondInstanceAndRelaunchesTheFirst)
{
	Instance& first = Start("launch_single_app");
	ASSERT_TRUE(first.WaitFor("running")) << first.Errors();

	Instance& second = Start("launch_single_app");
	EXPECT_EQ(second.ExitStatus(), 3);
	// The child has ended by now, so its output is complete and can be compared as a whole.
	EXPECT_EQ(second.Output(), "refused Already running\n");
	EXPECT_TRUE(first.WaitFor("relaunched")) << first.Output();
	EXPECT_TRUE(first.process.Running());
	EXPECT_EQ(RunningCount(), 1);
	// The signatures agree: no warning.
	EXPECT_EQ(first.Errors(), "");
}

TEST_F(LaunchTest, MultipleLaunchAndNoResourcesLetEveryInstanceRun)
{
	for (const char* program : {"launch_multiple_app", "launch_plain_app"}) {
		SCOPED_TRACE(program);
		Instance& first = Start(program);
		Instance& second = Start(program);
		ASSERT_TRUE(first.WaitFor("running")) << first.Errors();
		ASSERT_TRUE(second.WaitFor("running")) << second.Errors();
		EXPECT_EQ(RunningCount(), 2);
		EXPECT_EQ(first.Count("relaunched"), 0);
		// Both programs run under the same signature. Instances left over from the first pass
		// would be counted by RunningCount() in the second.
		first.process.Kill();
		second.process.Kill();
	}
}

TEST_F(LaunchTest, SingleLaunchIsPerFileAndExclusiveLaunchPerSignature)
{
	Instance& single = Start("launch_single_app");
	// The same signature and launch flags from another file: single launch lets both run, while
	// the exclusive copy further down is refused.
	Instance& singleCopy = Start(Copy("launch_single_app"));
	ASSERT_TRUE(single.WaitFor("running")) << single.Errors();
	ASSERT_TRUE(singleCopy.WaitFor("running")) << singleCopy.Errors();
	// These have to go before the exclusive part, since any instance running under the signature
	// makes an exclusive launch fail.
	single.process.Kill();
	singleCopy.process.Kill();

	Instance& exclusive = Start("launch_exclusive_app");
	ASSERT_TRUE(exclusive.WaitFor("running")) << exclusive.Errors();
	Instance& exclusiveCopy = Start(Copy("launch_exclusive_app"));
	EXPECT_EQ(exclusiveCopy.ExitStatus(), 3);
	EXPECT_TRUE(exclusive.WaitFor("relaunched"));
	exclusive.process.Kill();

	// An instance that runs under the signature without a claim counts too.
	Instance& multiple = Start("launch_multiple_app");
	ASSERT_TRUE(multiple.WaitFor("running")) << multiple.Errors();
	Instance& late = Start("launch_exclusive_app");
	EXPECT_EQ(late.ExitStatus(), 3);
	EXPECT_TRUE(multiple.WaitFor("relaunched"));
}

TEST_F(LaunchTest, InstancesStartedAtOnceLetExactlyOneRun)
{
	const int kCount = 6;
	// Nothing waits between the starts, so which of the six wins is open. The loop below finds the
	// runner from the outputs.
	for (int i = 0; i < kCount; i++)
		Start("launch_single_app");
	int refused = 0;
	Instance* runner = NULL;
	for (auto& instance : fInstances) {
		// The runner may be relaunched before its loop runs (it is
		// reachable from its constructor on): "relaunched" can come first.
		auto decided = [&] {
			std::string output = instance->Output();
			return output.find("running ") != std::string::npos
				|| output.rfind("refused ", 0) == 0;
		};
		ASSERT_TRUE(WaitUntil(decided, kWatchdog)) << instance->Output() << instance->Errors();
		if (instance->Output().find("running ") != std::string::npos) {
			EXPECT_EQ(runner, nullptr) << "two instances run";
			runner = instance.get();
		} else {
			EXPECT_EQ(instance->ExitStatus(), 3);
			refused++;
		}
	}
	ASSERT_NE(runner, nullptr);
	EXPECT_EQ(refused, kCount - 1);
	// Each refused instance relaunches the runner once, so six starts give five "relaunched"
	// lines.
	EXPECT_TRUE(runner->WaitFor("relaunched", kCount - 1)) << runner->Output();
}

TEST_F(LaunchTest, AClaimEndsWithTheInstanceThatHeldIt)
{
	Instance& first = Start("launch_single_app");
	ASSERT_TRUE(first.WaitFor("running"));
	first.process.Kill();

	// The same file and signature again: a claim that outlived the killed process would refuse
	// this start.
	Instance& second = Start("launch_single_app");
	EXPECT_TRUE(second.WaitFor("running")) << second.Output() << second.Errors();
}

TEST_F(LaunchTest, ASignatureOtherThanTheResourcesIsReportedAndKept)
{
	const char* other = "application/x-vnd.desknote-other";
	Instance& instance = Start("launch_multiple_app", other);
	ASSERT_TRUE(instance.WaitFor("running"));
	EXPECT_EQ(instance.Output(), std::string("running ") + other + "\n");
	EXPECT_EQ(instance.Errors(),
		std::string("launch_multiple_app: Signature in rsrc doesn't match "
					"constructor arg. (")
			+ other + ", " + kSignature + ")\n");
	// The roster lists the instance under the constructor's signature, and not under the one in
	// the resources.
	EXPECT_EQ(RunningCount(other), 1);
	EXPECT_EQ(RunningCount(), 0);
}

}  // namespace
