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
// every other window a toplevel (menus pop-ups).
// notes mode: the Desktop window is not shown; each note the desktop host
// told of (Desktop::NotesOf) is a surface of its own, cut from the Desktop
// window's pixels; the other windows as in desktop mode.
// A backend that shows a drag's image itself (ShowsDragImage) has it as a
// surface of its own while the server's pointer carries a drag.
// The server composes its own screen only for captures, of the desktop
// windows alone (Desktop::PresentNatively).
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
	void WindowBuffersGoing(const ServerWindow* window) override;
	bool CarryDrag(const DragSession& drag) override;
	bool ShowWorkspace(int32 workspace) override { return fBackend.ShowWorkspace(workspace); }

	// What a window is shown as; false when it is not shown as a surface
	// of its own (hidden, elsewhere, or the Desktop in notes mode).
	bool SpecFor(const ServerWindow* window, SurfaceSpec* spec) const;

	// Surfaces shown, and surface frames drawn so far (tests, benchmarks).
	int32 CountSurfaces() const { return (int32)fSurfaces.size(); }
	// The surface that shows a note of a desktop window, -1 for none.
	int32 NoteSurface(int32 window, int32 note) const;

	// Surface ids of notes start here, above any window id.
	static constexpr int32 kFirstNoteSurface = 0x40000000;
	int64 FramesDrawn() const { return fFramesDrawn; }
	int64 PixelsDrawn() const { return fPixelsDrawn; }
	// Frames that showed a client's buffer directly, without a copy.
	int64 FramesShownDirectly() const { return fDirectFrames; }

private:
	struct Shown {
		SurfaceSpec spec;
		Region pending;  // surface pixels to draw at the next frame
		bool active = false;
		bool note = false;
		// A note: its surface's top-left in the window's content.
		int32 sourceX = 0;
		int32 sourceY = 0;
		// The client's buffer the backend shows without a copy (its key),
		// 0 while frames are drawn; direct false once the backend refused.
		uint64 attached = 0;
		bool direct = true;
	};

	void _Follow();
	void _Show(int32 surface, const SurfaceSpec& spec, bool active, bool note, int32 sourceX,
		int32 sourceY, std::set<int32>& shown);
	void _FollowNotes(const ServerWindow* window, std::set<int32>& shown);
	// The image of a drag the server's pointer carries, for a backend that
	// shows it as a surface of its own.
	void _FollowDragImage(std::set<int32>& shown);
	void _Draw(const ServerWindow* window, int32 surface, Shown& shown);
	bool _CanShowDirectly(const ServerWindow* window, const Shown& shown, IntRect* area) const;
	bool _ShowDirectly(const ServerWindow* window, int32 surface, Shown& shown);
	void _DrawInto(const ServerWindow* window, const Shown& shown, const SurfaceTarget& target,
		const Region& area) const;
	void _DrawNoteInto(const ServerWindow* window, const Shown& shown,
		const SurfaceTarget& target, const Region& area) const;

	Desktop& fDesktop;
	Backend& fBackend;
	presentation_mode fMode;
	std::map<int32, Shown> fSurfaces;
	// The surfaces of notes, by desktop window and note ID.
	std::map<std::pair<int32, int32>, int32> fNoteSurfaces;
	int32 fNextNoteSurface;
	// The surface of a drag's image, which no window has, and the session
	// whose image it shows.
	static constexpr int32 kDragImageSurface = -3;
	int32 fDragSession;
	int64 fFramesDrawn;
	int64 fPixelsDrawn;
	int64 fDirectFrames;
};

#endif  // SURFACE_PRESENTER_H
