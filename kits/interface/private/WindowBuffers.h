// WindowBuffers: a window's content, double-buffered so that the display
// server never reads an update that is only half drawn.
//
// Two shared buffers of the same size (ServerLink::CreateBuffer). The
// server shows one and reads it whenever it composes or captures; the
// window draws into the other, the drawing buffer, which always holds the
// newest pixels. Once an update is complete the window hands the drawing
// buffer over (DS_INVALIDATE naming it: see Hand-over in ServerProtocol.h)
// and HandedOver() records it. Before the window draws again it must wait
// for the server's answer to that request; Swap() then makes the other
// buffer the drawing one, after copying into it what the handed-over update
// changed, so that both hold the same content again.
//
// Ownership: owns both buffers (memfds and mappings).
// Threading: the window's, with the window locked.
#ifndef _WINDOW_BUFFERS_H
#define _WINDOW_BUFFERS_H

#include "ServerLink.h"
#include "geometry/Region.h"
#include "../render/Surface.h"

namespace BPrivate {

class WindowBuffers {
public:
	WindowBuffers();
	~WindowBuffers();

	WindowBuffers(const WindowBuffers&) = delete;
	WindowBuffers& operator=(const WindowBuffers&) = delete;

	// New buffers of width x height pixels (1 to 8192 each), both holding at
	// their left-top what the drawing buffer holds now (the rest black); the
	// server is to show the first, the window draws into the second. On
	// failure (B_BAD_VALUE, B_NO_MEMORY) the window has no buffers.
	status_t Resize(int32 width, int32 height);
	void Release();

	bool IsValid() const { return fBuffers[0].bits != NULL; }
	int32 Width() const { return fBuffers[0].width; }
	int32 Height() const { return fBuffers[0].height; }
	// The descriptors for the server, the one to show first (2 of them, or 0
	// without buffers); still owned here.
	const int* FDs() const { return fDescriptors; }
	int32 CountFDs() const { return IsValid() ? 2 : 0; }
	int32 Stride() const { return fBuffers[0].stride; }

	// The buffer the window draws into: the newest pixels. Invalid without
	// buffers.
	Surface Drawing() const;
	// Whether the pixels are premultiplied ARGB (Surface.h): the server
	// says so for a window that the outer desktop lays over what lies
	// under it. Kept across Resize; buffers start transparent.
	void SetPremultiplied(bool premultiplied) { fPremultiplied = premultiplied; }
	bool IsPremultiplied() const { return fPremultiplied; }
	int32 DrawingIndex() const { return fDrawing; }

	// The drawing buffer was handed over, with damage (window pixels) as
	// what changed since the last hand-over; serial is the request whose
	// answer says that the server no longer reads the other buffer.
	void HandedOver(const Region& damage, int32 serial);
	// The serial of the hand-over to wait for before drawing, 0 for none.
	int32 PendingHandOver() const { return fPendingSerial; }
	// Once that answer came (or will not): the other buffer becomes the
	// drawing one, brought up to date first.
	void Swap();

private:
	ServerLink::Buffer fBuffers[2];
	int fDescriptors[2];
	int32 fDrawing;
	// What the drawing buffer got in the last hand-over and the other lacks.
	Region fLacking;
	int32 fPendingSerial;
	bool fPremultiplied;
};

}  // namespace BPrivate

#endif  // _WINDOW_BUFFERS_H
