#include "WindowStack.h"

size_t WindowStack::_InsertionIndex(int32 layer) const
{
	size_t index = 0;
	while (index < fWindows.size() && fWindows[index]->Layer() <= layer)
		index++;
	return index;
}

void WindowStack::Add(ServerWindow* window)
{
	size_t index = _InsertionIndex(window->Layer());
	fWindows.insert(fWindows.begin() + index, std::unique_ptr<ServerWindow>(window));
}

void WindowStack::Remove(int32 id)
{
	for (size_t i = 0; i < fWindows.size(); i++) {
		if (fWindows[i]->ID() == id) {
			fWindows.erase(fWindows.begin() + i);
			return;
		}
	}
}

ServerWindow* WindowStack::Find(int32 id) const
{
	for (const auto& window : fWindows) {
		if (window->ID() == id)
			return window.get();
	}
	return NULL;
}

bool WindowStack::Raise(int32 id)
{
	for (size_t i = 0; i < fWindows.size(); i++) {
		if (fWindows[i]->ID() != id)
			continue;
		int32 layer = fWindows[i]->Layer();
		if (i + 1 == fWindows.size() || fWindows[i + 1]->Layer() > layer)
			return false;
		std::unique_ptr<ServerWindow> window = std::move(fWindows[i]);
		fWindows.erase(fWindows.begin() + i);
		size_t index = _InsertionIndex(layer);
		fWindows.insert(fWindows.begin() + index, std::move(window));
		return true;
	}
	return false;
}

void WindowStack::Restack(int32 id)
{
	for (size_t i = 0; i < fWindows.size(); i++) {
		if (fWindows[i]->ID() != id)
			continue;
		std::unique_ptr<ServerWindow> window = std::move(fWindows[i]);
		fWindows.erase(fWindows.begin() + i);
		size_t index = _InsertionIndex(window->Layer());
		fWindows.insert(fWindows.begin() + index, std::move(window));
		return;
	}
}

ServerWindow* WindowStack::TopWindowAt(const Decorator& decorator, int32 workspace, int32 x,
	int32 y) const
{
	for (size_t i = fWindows.size(); i-- > 0;) {
		ServerWindow* window = fWindows[i].get();
		if (!IsVisibleOn(window, workspace))
			continue;
		DecoratorLayout layout = window->Layout(decorator);
		if (Decorator::HitTest(layout, x, y) != DECORATOR_NONE)
			return window;
	}
	return NULL;
}

ServerWindow* WindowStack::TopActivatable(int32 workspace) const
{
	ServerWindow* desktop = NULL;
	for (size_t i = fWindows.size(); i-- > 0;) {
		ServerWindow* window = fWindows[i].get();
		if (!IsVisibleOn(window, workspace) || !window->CanBeActivated())
			continue;
		if (!window->IsDesktop())
			return window;
		if (desktop == NULL)
			desktop = window;
	}
	return desktop;
}
