// One wl_shm buffer: a memfd the server draws into and the compositor reads,
// with a pixman image over it. Busy from the commit that attaches it until
// the compositor releases it; it must not be drawn into meanwhile.
//
// Ownership: owns the memfd, its mapping, the pool, the wl_buffer and the
// image. Threading: the server's main thread.
#ifndef SHM_BUFFER_H
#define SHM_BUFFER_H

#include "Region.h"
#include "Surface.h"

#include <SupportDefs.h>

struct wl_buffer;
struct wl_shm;

class ShmBuffer {
public:
	~ShmBuffer();

	ShmBuffer(const ShmBuffer&) = delete;
	ShmBuffer& operator=(const ShmBuffer&) = delete;

	// A buffer of width x height pixels, premultiplied ARGB or (opaque) XRGB.
	// B_BAD_VALUE for a bad size, B_NO_MEMORY, or the error of making the
	// memfd.
	static status_t Create(wl_shm* shm, int32 width, int32 height, bool opaque,
		ShmBuffer** buffer);

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	bool Opaque() const { return fOpaque; }
	wl_buffer* Buffer() const { return fBuffer; }
	SurfaceTarget Target() const;

	bool IsBusy() const { return fBusy; }
	void SetBusy() { fBusy = true; }

	// Pixels that changed in the surface since this buffer's content was
	// drawn: they must be drawn again before it is shown.
	Region& Stale() { return fStale; }

private:
	ShmBuffer();
	static void _Released(void* data, wl_buffer* buffer);

	int32 fWidth;
	int32 fHeight;
	int32 fStride;
	bool fOpaque;
	bool fBusy;
	void* fBits;
	size_t fSize;
	wl_buffer* fBuffer;
	pixman_image_t* fImage;
	Region fStale;
};

#endif  // SHM_BUFFER_H
