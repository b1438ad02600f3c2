// The windows in stacking order, bottom first. Layers keep the desktop
// window at the bottom and floating and modal windows above normal ones;
// within a layer the most recently raised window is on top.
//
// Ownership: the stack owns its windows.
// Threading: main thread only.
#ifndef WINDOW_STACK_H
#define WINDOW_STACK_H

#include "ServerWindow.h"

#include <memory>
#include <vector>

class WindowStack {
public:
	// Takes ownership; the window goes on top of its layer.
	void Add(ServerWindow* window);
	// Removes and deletes the window.
	void Remove(int32 id);
	ServerWindow* Find(int32 id) const;

	// Puts the window on top of its layer. False if it was there already.
	bool Raise(int32 id);
	// Moves the window to its proper place after its layer changed.
	void Restack(int32 id);

	int32 CountWindows() const { return (int32)fWindows.size(); }
	// Bottom first.
	ServerWindow* WindowAt(int32 index) const { return fWindows[index].get(); }

	// Whether the window shows on that workspace (not hidden, on it).
	static bool IsVisibleOn(const ServerWindow* window, int32 workspace)
	{
		return !window->IsHidden() && window->IsOnWorkspace(workspace);
	}

	// The topmost window of the workspace whose shape (frame or content)
	// covers the point, or NULL.
	ServerWindow* TopWindowAt(const Decorator& decorator, int32 workspace, int32 x,
		int32 y) const;
	// The topmost visible window of the workspace that can be activated,
	// desktop windows last; NULL if there is none.
	ServerWindow* TopActivatable(int32 workspace) const;

private:
	size_t _InsertionIndex(int32 layer) const;

	std::vector<std::unique_ptr<ServerWindow>> fWindows;
};

#endif  // WINDOW_STACK_H
