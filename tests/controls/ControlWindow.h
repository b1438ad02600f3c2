// A window for tests without a display server: it runs code on its own
// thread (Call), the way control hooks run there, and keeps a copy of every
// message that an invocation sends it. Every wait is bounded.
#ifndef CONTROL_WINDOW_H
#define CONTROL_WINDOW_H

#include <Message.h>
#include <Window.h>

#include <TestSession.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

// A session of its own, with no display server at its socket path.
class NoServerTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		setenv("DESKNOTE_DISPLAY", (fSession.Root() + "/no-display").c_str(), 1);
	}
	void TearDown() override { unsetenv("DESKNOTE_DISPLAY"); }

	testing_support::PrivateSession fSession;
};

class ControlWindow : public BWindow {
public:
	static const uint32 kCall = 'call';

	ControlWindow(BRect frame = BRect(50, 50, 349, 249))
		:
		BWindow(frame, "controls", B_TITLED_WINDOW, 0)
	{
	}

	// Runs call on the window's thread and waits for it (at most 10 s).
	bool Call(const std::function<void()>& call)
	{
		auto done = std::make_shared<std::promise<void>>();
		std::future<void> finished = done->get_future();
		auto* task = new std::function<void()>([call, done] {
			call();
			done->set_value();
		});
		BMessage message(kCall);
		message.AddPointer("task", task);
		if (PostMessage(&message) != B_OK) {
			delete task;
			return false;
		}
		return finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
	}

	void MessageReceived(BMessage* message) override
	{
		void* pointer;
		if (message->what == kCall && message->FindPointer("task", &pointer) == B_OK) {
			auto* task = static_cast<std::function<void()>*>(pointer);
			(*task)();
			delete task;
			return;
		}
		if (message->HasPointer("source")) {
			std::lock_guard<std::mutex> lock(fLock);
			fReceived.push_back(*message);
			fArrived.notify_all();
			return;
		}
		BWindow::MessageReceived(message);
	}

	// Waits (at most 10 s) until count invocations have arrived.
	bool WaitForInvocations(size_t count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fArrived.wait_for(lock, std::chrono::seconds(10),
			[&] { return fReceived.size() >= count; });
	}

	std::vector<BMessage> Received()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fReceived;
	}

private:
	std::mutex fLock;
	std::condition_variable fArrived;
	std::vector<BMessage> fReceived;
};

// Shows the window (starting its thread) and quits it at the end.
struct ShownWindow {
	ShownWindow() : window(new ControlWindow()) { window->Show(); }
	~ShownWindow()
	{
		if (window->Lock())
			window->Quit();
	}
	ControlWindow* operator->() const { return window; }

	ControlWindow* window;
};

#endif  // CONTROL_WINDOW_H
