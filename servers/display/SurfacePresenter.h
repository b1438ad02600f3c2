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
// notes mode: the Desktop window is not shown; each note its desktop host
// said lies on it (DS_SET_NOTES) is a surface of its own at the note's
// place, its pixels cut from the window's content, its input the window's.
//
// Ownership: neither the Desktop nor the backend is owned; both outlive it.
// Threading: main thread only.
#ifndef SURFACE_PRESENTER_H
#define SURFACE_PRESENTER_H

#include "Backend.h"
#include "Desktop.h"
#include "Surface.h"

#include <map>
#include <set>
#include <utility>

class SurfacePresenter : public WindowDamageListener {
public:
	SurfacePresenter(Desktop& desktop, Backend& backend, presentation_mode mode);
	~SurfacePresenter() override;

	// Composes the server's own screen if it needs it, makes the surfaces
	// follow the windows and draws what is due.
	void Present();

	void WindowDamaged(const ServerWindow* window, const Region& damage) override;

	// What a window is shown as; false when it is not shown at all (also a
	// desktop window in notes mode, whose notes are shown instead).
	bool SpecFor(const ServerWindow* window, SurfaceSpec* spec) const;

	// Input a backend said fell on a note's surface falls on the window the
	// note lies on.
	void TranslateInput(InputEvent* event) const;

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
	void _Show(int32 id, const SurfaceSpec& spec, bool active);
	void _FollowNotes(const ServerWindow* window, std::set<int32>* shown);
	void _FollowDragImage(std::set<int32>* shown);
	// Draws the surface id, which shows window.
	void _Draw(int32 id, const ServerWindow* window, Shown& shown);
	void _DrawNote(const ServerWindow* window, const Shown& shown,
		const SurfaceTarget& target, const Region& area) const;
	void _DrawInto(const ServerWindow* window, const Shown& shown,
		const SurfaceTarget& target, const Region& area) const;

	Desktop& fDesktop;
	Backend& fBackend;
	presentation_mode fMode;
	std::map<int32, Shown> fSurfaces;
	// The surface of each note, by its window and shelf ID: ids below
	// kFirstNoteSurface, which no window has.
	std::map<std::pair<int32, int32>, int32> fNoteSurfaces;
	int32 fNextNoteSurface;
	int32 fDragSession;  // the session whose image the drag surface shows
	static constexpr int32 kFirstNoteSurface = -1000;
	// The surface of a drag's image, which no window has.
	static constexpr int32 kDragImageSurface = -3;
	int64 fFramesDrawn;
	int64 fPixelsDrawn;
};

#endif  // SURFACE_PRESENTER_H
