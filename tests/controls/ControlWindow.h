// A window for tests without a display server that keeps a copy of every
// message that an invocation sends it. Every wait is bounded.
#ifndef CONTROL_WINDOW_H
#define CONTROL_WINDOW_H

#include <Message.h>

#include <CallingWindow.h>

#include <condition_variable>
#include <mutex>
#include <vector>

class ControlWindow : public CallingWindow {
public:
	ControlWindow(BRect frame = BRect(50, 50, 349, 249)) : CallingWindow(frame, "controls") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kCall && message->HasPointer("source")) {
			std::lock_guard<std::mutex> lock(fLock);
			fReceived.push_back(*message);
			fArrived.notify_all();
			return;
		}
		CallingWindow::MessageReceived(message);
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
