// The pixels of one surface of the x11 backend, kept whole between frames:
// the server draws into them, and the window shows the parts that changed
// (and whatever X asks to be drawn again: exposures) from here. Where the X
// server is local and has MIT-SHM 1.2 the memory is a memfd the X server
// maps too (no copy through the socket), and a part put on the window keeps
// the image busy until the X server says it read it (ShmCompletion);
// otherwise the parts travel in PutImage requests, copied at once.
//
// Ownership: owned by its X11Window; owns its memory and its segment.
// Threading: the server's main thread.
#ifndef X11_IMAGE_H
#define X11_IMAGE_H

#include "Region.h"
#include "Surface.h"

#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <pixman.h>

class X11Image {
public:
	~X11Image();

	// An image of width x height pixels, a8r8g8b8 with alpha (for a 32-bit
	// visual) or x8r8g8b8. shm: share it with the X server. B_OK,
	// B_BAD_VALUE for a bad size, or why the memory could not be had.
	static status_t Create(xcb_connection_t* connection, int32 width, int32 height, bool alpha,
		bool shm, X11Image** image);

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	bool HasAlpha() const { return fAlpha; }
	SurfaceTarget Target() const;
	// The MIT-SHM segment, 0 without one.
	uint32 Segment() const { return fSegment; }

	// The X server still reads the pixels of the last Put.
	bool IsBusy() const { return fBusy; }
	void PutDone() { fBusy = false; }

	// Shows the pixels of area on the drawable (of the image's depth), at
	// the same place.
	void Put(xcb_drawable_t drawable, xcb_gcontext_t gc, uint8 depth, const Region& area);

private:
	X11Image();

	xcb_connection_t* fConnection;
	int32 fWidth;
	int32 fHeight;
	bool fAlpha;
	bool fBusy;
	uint32* fBits;
	size_t fSize;
	uint32 fSegment;
	pixman_image_t* fImage;
};

#endif  // X11_IMAGE_H
