// Helpers for the window and view tests that run without a display server:
// a session whose server socket does not exist, a window that runs code on
// its own thread, views that log their hooks, and pixel reads from a
// window's content buffer.
#ifndef WINDOW_TEST_SUPPORT_H
#define WINDOW_TEST_SUPPORT_H

#include <Message.h>
#include <View.h>
#include <Window.h>

#include <CallingWindow.h>
#include <TestSession.h>
#include <WindowPrivate.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

// A window that runs a function on its own thread (Call) and logs its hooks.
class TestWindow : public CallingWindow {
public:
	TestWindow(BRect frame, const char* title = "test") : CallingWindow(frame, title) {}

	// Waits until everything queued before has been dispatched (including
	// pending updates).
	bool Settle()
	{
		return Call([] {});
	}

	// The window's hooks, logged as "window:<hook>" when log is set.
	void WindowActivated(bool active) override
	{
		Log(std::string("window:activated ") + (active ? "true" : "false"));
	}
	void WorkspaceActivated(int32 workspace, bool active) override
	{
		Log("window:workspace " + std::to_string(workspace) + (active ? " true" : " false"));
	}
	void FrameMoved(BPoint where) override
	{
		Log("window:moved " + std::to_string((int)where.x) + ","
			+ std::to_string((int)where.y));
	}
	void FrameResized(float width, float height) override
	{
		Log("window:resized " + std::to_string((int)width) + "x" + std::to_string((int)height));
	}
	void Log(const std::string& what)
	{
		if (log != NULL)
			log->push_back(what);
	}

	std::vector<std::string>* log = NULL;
};

// The pixel of the window's content at (x, y) as 0xRRGGBB; the window must
// be locked or idle.
inline uint32 ContentPixel(BWindow* window, int32 x, int32 y)
{
	BPrivate::Surface content = BWindow::Private(window).Content();
	if (!content.IsValid() || x < 0 || y < 0 || x >= content.width || y >= content.height)
		return 0xdeadbeef;
	return content.Row(y)[x] & 0x00ffffff;
}

inline uint32 RGB(rgb_color color)
{
	return ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
}

// A view that writes each hook into a shared log as "<name>:<hook>" and,
// with B_WILL_DRAW, fills its bounds in fillColor when it has one.
class LoggingView : public BView {
public:
	LoggingView(BRect frame, const char* name, std::vector<std::string>* log,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW) :
		BView(frame, name, resizingMode, flags),
		fLog(log)
	{
	}

	void AttachedToWindow() override { _Log("attached"); }
	void AllAttached() override { _Log("allAttached"); }
	void DetachedFromWindow() override { _Log("detached"); }
	void AllDetached() override { _Log("allDetached"); }
	void Draw(BRect updateRect) override
	{
		lastUpdate = updateRect;
		_Log("draw");
		if (fill)
			FillRect(Bounds(), B_SOLID_HIGH);
	}
	void DrawAfterChildren(BRect updateRect) override { _Log("drawAfter"); }
	void FrameMoved(BPoint where) override
	{
		_Log("moved " + std::to_string((int)where.x) + "," + std::to_string((int)where.y));
	}
	void FrameResized(float width, float height) override
	{
		_Log("resized " + std::to_string((int)width) + "x" + std::to_string((int)height));
	}
	void MakeFocus(bool focus = true) override
	{
		BView::MakeFocus(focus);
		_Log(focus ? "focus" : "unfocus");
	}

	bool fill = false;
	BRect lastUpdate;

protected:
	// Hooks of a view in a window run with its parent and window set;
	// "(no tree)" marks one that ran without.
	void _Log(const std::string& what)
	{
		bool inTree = Window() != NULL && Parent() != NULL;
		if (fLog != NULL)
			fLog->push_back(std::string(Name() != NULL ? Name() : "?") + ":" + what
				+ (inTree ? "" : " (no tree)"));
	}

	std::vector<std::string>* fLog;
};

#endif  // WINDOW_TEST_SUPPORT_H
