// BMessageRunner: every runner of the team in one table, one thread that
// sleeps until the earliest is due.

#include <MessageRunner.h>

#include <Application.h>
#include <Message.h>
#include <OS.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Runner {
	BMessenger target;
	BMessenger replyTo;
	BMessage message;
	bigtime_t interval;
	int32 count;  // still to send; -1 for ever
	bigtime_t due;  // system_time() of the next message
	bool kept;  // deleted when done (StartSending)
};

// The runners and their thread. Made once and never destroyed, so that
// the thread may still sleep on it while the process exits.
class RunnerTable {
public:
	static RunnerTable& Default()
	{
		static RunnerTable* table = new RunnerTable;
		return *table;
	}

	int32 Add(Runner runner, status_t* status)
	{
		std::lock_guard<std::mutex> guard(fLock);
		*status = _StartThread();
		if (*status != B_OK)
			return -1;
		int32 token = fNextToken++;
		fRunners[token] = std::move(runner);
		fWake.notify_all();
		return token;
	}

	void Remove(int32 token)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fRunners.erase(token);
	}

	// Calls change on the runner; wakes the thread only when the change
	// may move its next message.
	template<typename Function>
	status_t Change(int32 token, Function change, bool reschedules = true)
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto found = fRunners.find(token);
		if (found == fRunners.end())
			return B_NO_INIT;
		change(found->second);
		if (reschedules)
			fWake.notify_all();
		return B_OK;
	}

private:
	status_t _StartThread()
	{
		if (fThread >= 0)
			return B_OK;
		thread_id thread = spawn_thread(&RunnerTable::_Entry, "message runner",
			B_NORMAL_PRIORITY, this);
		if (thread < 0)
			return B_NO_MORE_THREADS;
		resume_thread(thread);
		fThread = thread;
		return B_OK;
	}

	static int32 _Entry(void* data)
	{
		static_cast<RunnerTable*>(data)->_Run();
		return 0;
	}

	// Messages are sent with the lock held, without waiting, so that a
	// runner once removed sends nothing more.
	void _Run()
	{
		std::unique_lock<std::mutex> lock(fLock);
		for (;;) {
			bigtime_t next = B_INFINITE_TIMEOUT;
			for (const auto& [token, runner] : fRunners) {
				if (runner.count != 0 && runner.due < next)
					next = runner.due;
			}
			bigtime_t now = system_time();
			if (next == B_INFINITE_TIMEOUT) {
				fWake.wait(lock);
				continue;
			}
			if (next > now) {
				fWake.wait_for(lock, std::chrono::microseconds(next - now));
				continue;
			}
			for (auto entry = fRunners.begin(); entry != fRunners.end();) {
				Runner& runner = entry->second;
				if (runner.count == 0 || runner.due > now) {
					entry++;
					continue;
				}
				status_t status = runner.target.SendMessage(&runner.message, runner.replyTo, 0);
				if (status == B_BAD_PORT_ID || status == B_BAD_HANDLER)
					runner.count = 0;
				else if (runner.count > 0)
					runner.count--;
				// The next one an interval after this one was due, or after
				// now when the thread is that far behind.
				runner.due += runner.interval;
				if (runner.due <= now)
					runner.due = now + runner.interval;
				if (runner.count == 0 && !runner.kept)
					entry = fRunners.erase(entry);
				else
					entry++;
			}
		}
	}

	std::mutex fLock;
	std::condition_variable fWake;
	std::map<int32, Runner> fRunners;
	int32 fNextToken = 1;
	thread_id fThread = -1;
};

bool ValidRequest(const BMessage* message, bigtime_t interval, int32 count)
{
	return message != NULL && interval > 0 && (count > 0 || count == -1);
}

}  // namespace

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
	int32 count)
{
	_Init(target, message, interval, count, be_app_messenger);
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
	int32 count, BMessenger replyTo)
{
	_Init(target, message, interval, count, replyTo);
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
	int32 count)
{
	_Init(target, &message, interval, count, be_app_messenger);
}

BMessageRunner::~BMessageRunner()
{
	if (fToken >= 0)
		RunnerTable::Default().Remove(fToken);
}

void BMessageRunner::_Init(BMessenger target, const BMessage* message, bigtime_t interval,
	int32 count, BMessenger replyTo)
{
	fToken = -1;
	if (!ValidRequest(message, interval, count)) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	Runner runner = {target, replyTo, *message, interval, count, system_time() + interval,
		true};
	fToken = RunnerTable::Default().Add(std::move(runner), &fInitStatus);
}

status_t BMessageRunner::InitCheck() const
{
	return fInitStatus;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
	if (fToken < 0)
		return B_NO_INIT;
	if (interval <= 0)
		return B_BAD_VALUE;
	return RunnerTable::Default().Change(fToken, [interval](Runner& runner) {
		runner.interval = interval;
		runner.due = system_time() + interval;
	});
}

status_t BMessageRunner::SetCount(int32 count)
{
	if (fToken < 0)
		return B_NO_INIT;
	if (count == 0 || count < -1)
		return B_BAD_VALUE;
	return RunnerTable::Default().Change(fToken, [count](Runner& runner) {
		if (runner.count == 0)
			runner.due = system_time() + runner.interval;
		runner.count = count;
	});
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	if (fToken < 0)
		return B_NO_INIT;
	return RunnerTable::Default().Change(
		fToken,
		[interval, count](Runner& runner) {
		if (interval != NULL)
			*interval = runner.interval;
		if (count != NULL)
			*count = runner.count;
		},
		false);
}

status_t BMessageRunner::StartSending(BMessenger target, const BMessage* message,
	bigtime_t interval, int32 count)
{
	if (!ValidRequest(message, interval, count) || count == -1)
		return B_BAD_VALUE;
	Runner runner = {target, be_app_messenger, *message, interval, count,
		system_time() + interval, false};
	status_t status;
	RunnerTable::Default().Add(std::move(runner), &status);
	return status;
}
