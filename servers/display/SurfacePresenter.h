// Shows the Desktop's windows through a backend that presents each window
// as a surface of the outer desktop (wayland) instead of one composed frame.
// After every round of the server it makes the backend's surfaces follow the
// windows (map what shows on the current workspace, reconfigure what moved,
// resized or changed, unmap what went) and draws, into each surface the
// outer desktop is ready for, the damage the window collected meanwhile:
// its frame (tab, border) as the Decorator draws it and its content from the
// client's buffer, each damaged pixel once.
//
// desktop mode: the Desktop window is the outputs' background surface and
// every other window a toplevel (menus pop-ups). The server still composes
// its own screen as before, for captures.
//
// Ownership: neither the Desktop nor the backend is owned; both outlive it.
// Threading: main thread only.
#ifndef SURFACE_PRESENTER_H
#define SURFACE_PRESENTER_H

#include "Backend.h"
#include "Desktop.h"
#include "Surface.h"

#include <map>

class SurfacePresenter : public WindowDamageListener {
public:
	SurfacePresenter(Desktop& desktop, Backend& backend, presentation_mode mode);
	~SurfacePresenter() override;

	// Composes the server's own screen if it needs it, makes the surfaces
	// follow the windows and draws what is due.
	void Present();

	void WindowDamaged(const ServerWindow* window, const Region& damage) override;

	// What a window is shown as; false when it is not shown at all.
	bool SpecFor(const ServerWindow* window, SurfaceSpec* spec) const;

	// Surfaces shown, and surface frames drawn so far (tests, benchmarks).
	int32 CountSurfaces() const { return (int32)fSurfaces.size(); }
	int64 FramesDrawn() const { return fFramesDrawn; }
	int64 PixelsDrawn() const { return fPixelsDrawn; }

private:
	struct Shown {
		SurfaceSpec spec;
		Region pending;  // surface pixels to draw at the next frame
		bool active = false;
	};

	void _Follow();
	void _Draw(const ServerWindow* window, Shown& shown);
	void _DrawInto(const ServerWindow* window, const Shown& shown,
		const SurfaceTarget& target, const Region& area) const;

	Desktop& fDesktop;
	Backend& fBackend;
	presentation_mode fMode;
	std::map<int32, Shown> fSurfaces;
	int64 fFramesDrawn;
	int64 fPixelsDrawn;
};

#endif  // SURFACE_PRESENTER_H
