// Windows for tests without a display server: a test whose session has no
// server at its socket path, and a window that runs code on its own thread
// (Call), the way its hooks run there. Every wait is bounded.
#ifndef CALLING_WINDOW_H
#define CALLING_WINDOW_H

#include <Message.h>
#include <Window.h>

#include <TestSession.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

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

class CallingWindow : public BWindow {
public:
	static const uint32 kCall = 'call';

	CallingWindow(BRect frame, const char* title) : BWindow(frame, title, B_TITLED_WINDOW, 0) {}

	// Runs call on the window's thread and waits for it (at most 10 s);
	// false when it did not run in time.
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
		BWindow::MessageReceived(message);
	}
};

#endif  // CALLING_WINDOW_H
