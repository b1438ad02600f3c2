// Kernel kit threads on POSIX threads.
//
// spawn_thread() starts a pthread at once, so that its Linux thread id is
// known, and holds it at a gate until resume_thread() opens it. A record per
// thread, shared by the registry and the thread itself, holds everything
// both sides touch; its lock guards it.

#include <OS.h>

#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct ThreadRecord {
	thread_func function = nullptr;
	void* data = nullptr;
	char name[B_OS_NAME_LENGTH] = {};
	int32 priority = B_NORMAL_PRIORITY;
	pthread_t handle{};
	thread_id id = -1;
	bool resumed = false;
	bool waited = false;
	bool finished = false;
	status_t exitValue = B_OK;
	std::mutex lock;
	// Signalled when id is known, and when the thread may run.
	std::condition_variable gate;
};

// Threads that ended with nobody waiting, oldest first: their exit values
// stay for a later wait_for_thread(), for the last kKeptEndedThreads only.
constexpr size_t kKeptEndedThreads = 256;

std::mutex sRegistryLock;
std::map<thread_id, std::shared_ptr<ThreadRecord>>& Registry()
{
	static auto* registry = new std::map<thread_id, std::shared_ptr<ThreadRecord>>;
	return *registry;
}

std::deque<std::weak_ptr<ThreadRecord>>& EndedThreads()
{
	static auto* ended = new std::deque<std::weak_ptr<ThreadRecord>>;
	return *ended;
}

// A thread that runs or waits to run; nullptr for an unknown or ended one.
std::shared_ptr<ThreadRecord> Lookup(thread_id id)
{
	std::lock_guard<std::mutex> guard(sRegistryLock);
	auto found = Registry().find(id);
	if (found == Registry().end())
		return nullptr;
	std::lock_guard<std::mutex> recordGuard(found->second->lock);
	return found->second->finished ? nullptr : found->second;
}

thread_id CurrentThreadId()
{
	// Asked on every lock and every dispatch: one system call per thread.
	static thread_local thread_id sId = (thread_id)syscall(SYS_gettid);
	return sId;
}

// What the calling thread ends with: its function's result, or the value
// given to exit_thread().
thread_local status_t sExitValue = B_OK;

void SetSystemName(pthread_t handle, const char* name)
{
	// Linux keeps at most 15 bytes of a thread's name.
	char shortName[16];
	strncpy(shortName, name, sizeof(shortName) - 1);
	shortName[sizeof(shortName) - 1] = '\0';
	pthread_setname_np(handle, shortName);
}

// With the registry lock held: forgets the oldest ended threads beyond the
// number kept. An entry whose thread was waited for since, or whose id a new
// thread took, is skipped.
void TrimEndedThreads()
{
	auto& ended = EndedThreads();
	while (ended.size() > kKeptEndedThreads) {
		std::shared_ptr<ThreadRecord> record = ended.front().lock();
		ended.pop_front();
		if (record == nullptr)
			continue;
		auto found = Registry().find(record->id);
		if (found != Registry().end() && found->second == record)
			Registry().erase(found);
	}
}

void* ThreadEntry(void* argument)
{
	// The record is shared with spawn_thread(), which waits on its gate for
	// the id; nothing of spawn_thread()'s own is touched after it returns.
	std::shared_ptr<ThreadRecord> record;
	{
		std::unique_ptr<std::shared_ptr<ThreadRecord>> owned(
			static_cast<std::shared_ptr<ThreadRecord>*>(argument));
		record = *owned;
	}
	{
		std::lock_guard<std::mutex> guard(record->lock);
		record->id = CurrentThreadId();
		record->gate.notify_all();
	}

	// Threads need not be waited for: one that ends with nobody waiting
	// releases its system thread at once and keeps only its exit value for a
	// late wait_for_thread(). This also runs when exit_thread() unwinds the
	// thread.
	struct Finisher {
		std::shared_ptr<ThreadRecord> record;
		~Finisher()
		{
			std::lock_guard<std::mutex> registryGuard(sRegistryLock);
			std::lock_guard<std::mutex> guard(record->lock);
			record->finished = true;
			record->exitValue = sExitValue;
			if (!record->waited) {
				pthread_detach(pthread_self());
				EndedThreads().push_back(record);
				TrimEndedThreads();
			}
		}
	} finisher{record};

	{
		std::unique_lock<std::mutex> guard(record->lock);
		record->gate.wait(guard, [&] { return record->resumed; });
	}
	sExitValue = record->function(record->data);
	return reinterpret_cast<void*>((intptr_t)sExitValue);
}

}  // namespace

extern "C" thread_id spawn_thread(thread_func function, const char* name, int32 priority,
	void* data)
{
	if (function == nullptr)
		return B_BAD_VALUE;

	auto record = std::make_shared<ThreadRecord>();
	record->function = function;
	record->data = data;
	record->priority = priority;
	strncpy(record->name, name != nullptr ? name : "unnamed thread", B_OS_NAME_LENGTH - 1);

	auto* argument = new std::shared_ptr<ThreadRecord>(record);
	if (pthread_create(&record->handle, nullptr, ThreadEntry, argument) != 0) {
		delete argument;
		return B_NO_MORE_THREADS;
	}
	{
		std::unique_lock<std::mutex> guard(record->lock);
		record->gate.wait(guard, [&] { return record->id >= 0; });
	}
	SetSystemName(record->handle, record->name);

	// A thread that ended before may have had the same id.
	std::lock_guard<std::mutex> guard(sRegistryLock);
	Registry()[record->id] = record;
	return record->id;
}

extern "C" status_t resume_thread(thread_id thread)
{
	std::shared_ptr<ThreadRecord> record;
	{
		// An ended thread whose value is kept was started: a state error,
		// as for one still running.
		std::lock_guard<std::mutex> guard(sRegistryLock);
		auto found = Registry().find(thread);
		if (found == Registry().end())
			return B_BAD_THREAD_ID;
		record = found->second;
	}
	{
		std::lock_guard<std::mutex> guard(record->lock);
		if (record->resumed)
			return B_BAD_THREAD_STATE;
		record->resumed = true;
	}
	record->gate.notify_all();
	return B_OK;
}

extern "C" status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
	if (thread == CurrentThreadId())
		return B_BAD_THREAD_ID;
	std::shared_ptr<ThreadRecord> record;
	{
		// Under the registry lock, so that a thread ending now either sees
		// the waiter or has already kept its exit value.
		std::lock_guard<std::mutex> registryGuard(sRegistryLock);
		auto found = Registry().find(thread);
		if (found == Registry().end())
			return B_BAD_THREAD_ID;
		record = found->second;
		std::lock_guard<std::mutex> guard(record->lock);
		if (record->waited)
			return B_BAD_THREAD_ID;
		record->waited = true;
		if (record->finished) {
			// It ended unwaited and released itself; only the value is left.
			Registry().erase(found);
			if (exitValue != nullptr)
				*exitValue = record->exitValue;
			return B_OK;
		}
		if (!record->resumed) {
			record->resumed = true;
			record->gate.notify_all();
		}
	}
	void* result = nullptr;
	int error = pthread_join(record->handle, &result);
	{
		std::lock_guard<std::mutex> guard(sRegistryLock);
		auto found = Registry().find(thread);
		if (found != Registry().end() && found->second == record)
			Registry().erase(found);
	}
	if (error != 0)
		return B_BAD_THREAD_ID;
	if (exitValue != nullptr)
		*exitValue = (status_t)(intptr_t)result;
	return B_OK;
}

extern "C" thread_id find_thread(const char* name)
{
	if (name == nullptr)
		return CurrentThreadId();
	std::lock_guard<std::mutex> guard(sRegistryLock);
	for (auto& entry : Registry()) {
		std::lock_guard<std::mutex> recordGuard(entry.second->lock);
		if (!entry.second->finished && strcmp(entry.second->name, name) == 0)
			return entry.first;
	}
	return B_NAME_NOT_FOUND;
}

extern "C" void exit_thread(status_t status)
{
	sExitValue = status;
	pthread_exit(reinterpret_cast<void*>((intptr_t)status));
}

extern "C" status_t rename_thread(thread_id thread, const char* newName)
{
	if (newName == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<ThreadRecord> record = Lookup(thread);
	if (record == nullptr)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	if (record->finished)
		return B_BAD_THREAD_ID;
	strncpy(record->name, newName, B_OS_NAME_LENGTH - 1);
	SetSystemName(record->handle, record->name);
	return B_OK;
}

extern "C" status_t get_thread_name(thread_id thread, char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<ThreadRecord> record = Lookup(thread);
	if (record == nullptr)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	memcpy(name, record->name, B_OS_NAME_LENGTH);
	return B_OK;
}

extern "C" status_t set_thread_priority(thread_id thread, int32 priority)
{
	std::shared_ptr<ThreadRecord> record = Lookup(thread);
	if (record == nullptr)
		return B_BAD_THREAD_ID;
	std::lock_guard<std::mutex> guard(record->lock);
	int32 old = record->priority;
	record->priority = priority;
	return old;
}

extern "C" status_t snooze(bigtime_t microseconds)
{
	if (microseconds < 0)
		return B_BAD_VALUE;
	struct timespec remaining;
	remaining.tv_sec = (time_t)(microseconds / 1000000);
	remaining.tv_nsec = (long)(microseconds % 1000000) * 1000;
	while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
	}
	return B_OK;
}

extern "C" status_t snooze_until(bigtime_t time, int timeBase)
{
	if (timeBase != B_SYSTEM_TIMEBASE)
		return B_BAD_VALUE;
	struct timespec until;
	until.tv_sec = (time_t)(time / 1000000);
	until.tv_nsec = (long)(time % 1000000) * 1000;
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
	}
	return B_OK;
}

extern "C" bigtime_t system_time(void)
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}
