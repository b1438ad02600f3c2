// MessageTimer: a sleeping thread that posts a message now and then.

#include "MessageTimer.h"

#include <Errors.h>
#include <Message.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace BPrivate {

struct MessageTimer::State {
	std::mutex lock;
	std::condition_variable wake;
	bool stopped = false;
	bool pending = false;
	BMessenger target;
	uint32 what = 0;
	bigtime_t interval = 0;
};

namespace {

void Run(std::shared_ptr<MessageTimer::State> state)
{
	std::unique_lock<std::mutex> lock(state->lock);
	auto next = std::chrono::steady_clock::now()
		+ std::chrono::microseconds(state->interval);
	while (!state->stopped) {
		if (state->wake.wait_until(lock, next, [&] { return state->stopped; }))
			break;
		next += std::chrono::microseconds(state->interval);
		auto now = std::chrono::steady_clock::now();
		if (next < now)
			next = now + std::chrono::microseconds(state->interval);
		if (state->pending)
			continue;
		state->pending = true;
		BMessenger target = state->target;
		BMessage message(state->what);
		lock.unlock();
		status_t status = target.SendMessage(&message, (BHandler*)NULL, 0);
		lock.lock();
		if (status == B_BAD_PORT_ID || status == B_BAD_HANDLER)
			state->stopped = true;
		else if (status != B_OK)
			state->pending = false;
	}
}

}  // namespace

MessageTimer::MessageTimer()
{
}

MessageTimer::~MessageTimer()
{
	Stop();
}

status_t MessageTimer::Start(const BMessenger& target, uint32 what, bigtime_t interval)
{
	if (interval < 1000 || !target.IsValid())
		return B_BAD_VALUE;
	Stop();
	auto state = std::make_shared<State>();
	state->target = target;
	state->what = what;
	state->interval = interval;
	try {
		std::thread(Run, state).detach();
	} catch (const std::system_error&) {
		return B_NO_MORE_THREADS;
	}
	fState = state;
	return B_OK;
}

void MessageTimer::Stop()
{
	if (fState == nullptr)
		return;
	{
		std::lock_guard<std::mutex> lock(fState->lock);
		fState->stopped = true;
	}
	fState->wake.notify_all();
	fState.reset();
}

void MessageTimer::Acknowledge()
{
	std::shared_ptr<State> state = fState;
	if (state == nullptr)
		return;
	std::lock_guard<std::mutex> lock(state->lock);
	state->pending = false;
}

}  // namespace BPrivate
