// WindowContent: what a window draws into. Its two shared buffers
// (WindowBuffers: one the display server shows, one the views draw into),
// the painter that draws into the drawing one, and the damage: what was
// drawn since the last hand-over, in window pixels.
//
// The hand-over: once an update is done the window posts the drawing buffer
// to the server (WindowServerProxy::HandOver) and records it here
// (HandedOver), which empties the damage; before it draws again it waits
// for the server's answer, then Swap() makes the other buffer the drawing
// one, brought up to date, and the painter follows it.
//
// Ownership: owned by its window (one each); owns the buffers (memfds and
// mappings) and the painter. The server's copies of the descriptors are
// the server's.
// Threading: the window's, with the window locked.
#ifndef _WINDOW_CONTENT_H
#define _WINDOW_CONTENT_H

#include "WindowBuffers.h"
#include "../render/Painter.h"
#include "geometry/Region.h"
#include "../render/Surface.h"

namespace BPrivate {

class WindowContent {
public:
	WindowContent() = default;
	~WindowContent();

	WindowContent(const WindowContent&) = delete;
	WindowContent& operator=(const WindowContent&) = delete;

	// New buffers of width x height pixels, holding at their left-top what
	// the old ones held; the painter draws into them from now on. A hand-over
	// of the old ones is forgotten. B_BAD_VALUE, B_NO_MEMORY (then there are
	// no buffers and the painter draws nowhere).
	status_t Resize(int32 width, int32 height);
	void Release();

	// The buffers, for the server (WindowBuffers.h).
	const WindowBuffers& Buffers() const { return fBuffers; }
	// Whether the pixels are premultiplied ARGB (WindowBuffers.h); the
	// painter follows.
	void SetPremultiplied(bool premultiplied);
	// The newest pixels; invalid without buffers.
	Surface Drawing() const { return fBuffers.Drawing(); }

	BPrivate::Painter& Painter() { return fPainter; }
	// Whether there is a buffer to draw into.
	bool CanDraw() const { return fPainter.HasTarget(); }

	const Region& Damage() const { return fDamage; }
	void AddDamage(const Region& region) { fDamage.Include(region); }
	// The damage was handed over as the request serial: the buffers record
	// it; the damage starts anew.
	void HandedOver(int32 serial);
	// Drops the damage (nobody is to be shown it).
	void ClearDamage() { fDamage.MakeEmpty(); }

	// The serial of the hand-over to wait for before drawing, 0 for none.
	int32 PendingHandOver() const { return fBuffers.PendingHandOver(); }
	// Nothing waits for that hand-over any more (the server is gone).
	void ForgetHandOver();
	// The answer came (or will not): the other buffer becomes the drawing
	// one, brought up to date.
	void Swap();

private:
	WindowBuffers fBuffers;
	BPrivate::Painter fPainter;
	Region fDamage;
};

}  // namespace BPrivate

#endif  // _WINDOW_CONTENT_H
