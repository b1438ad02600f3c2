// A rectangle of B_RGB32 pixels (bytes B, G, R, unused in memory; pixman's
// x8r8g8b8 on a little-endian machine), or of premultiplied ARGB pixels
// (a8r8g8b8: the fourth byte is alpha, the colours already weighed by it)
// where the outer desktop shows what lies under them (the screen composed
// for captures and the Desktop's content under a native presentation),
// held in one of three ways:
// - server memory (the screen),
// - a client's memfd mapped read-only (a window's content),
// - a new memfd that the server fills and hands to a client (a capture).
//
// Ownership: the buffer owns its memory or mapping and its pixman image.
// Threading: one thread at a time.
#ifndef PIXEL_BUFFER_H
#define PIXEL_BUFFER_H

#include <SupportDefs.h>

#include <pixman.h>

class PixelBuffer {
public:
	~PixelBuffer();

	PixelBuffer(const PixelBuffer&) = delete;
	PixelBuffer& operator=(const PixelBuffer&) = delete;

	// A buffer in server memory, cleared to black (with alpha: transparent).
	// B_BAD_VALUE for a size outside 1 .. maxDimension, B_NO_MEMORY.
	static status_t CreateInMemory(int32 width, int32 height, PixelBuffer** buffer,
		bool alpha = false);

	// Maps a client's buffer. Takes ownership of fd (kept as ClientFD(),
	// closed on failure).
	// The descriptor must be a regular file (a memfd) sealed against
	// shrinking, at least stride * height bytes long; width and height are
	// pixels (1 .. maxDimension), stride bytes (a multiple of 4, at least
	// width * 4). B_BAD_VALUE for bad sizes or a descriptor that is not a
	// file, B_MISMATCHED_VALUES when the file is too small, B_NOT_ALLOWED
	// when it is not sealed, B_NO_MEMORY when it cannot be mapped.
	static status_t MapClientBuffer(int fd, int32 width, int32 height, int32 stride,
		PixelBuffer** buffer);

	// A new memfd of width x height pixels (stride width * 4), sealed against
	// shrinking and growing, mapped writable. SharedFD() is its descriptor,
	// still owned by the buffer.
	static status_t CreateShared(int32 width, int32 height, PixelBuffer** buffer,
		bool alpha = false);

	// The client's memfd of a mapped client buffer (still owned here), so
	// that the outer desktop may read it directly; -1 for the others and
	// once forgotten (ForgetClientFD closes it: only a few buffers need it).
	int ClientFD() const { return fClientFD; }
	void ForgetClientFD();
	// Names the buffer for as long as it lives; never reused.
	uint64 Key() const { return fKey; }

	// Whether the pixels are premultiplied ARGB. SetAlpha changes how they
	// are read (a client's buffer whose window has alpha); B_NO_MEMORY.
	bool HasAlpha() const { return fAlpha; }
	status_t SetAlpha(bool alpha);

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	// Bytes from one row to the next.
	int32 Stride() const { return fStride; }
	// The first pixel; read-only for mapped client buffers.
	uint32* Bits() const { return fBits; }
	uint32 PixelAt(int32 x, int32 y) const
	{
		return *(const uint32*)((const uint8*)fBits + (size_t)y * fStride + (size_t)x * 4);
	}
	pixman_image_t* Image() const { return fImage; }
	// The memfd of a shared buffer, -1 for the others.
	int SharedFD() const { return fSharedFD; }

	static constexpr int32 kMaxDimension = 8192;

private:
	PixelBuffer();
	status_t _MakeImage();

	int32 fWidth;
	int32 fHeight;
	int32 fStride;
	uint32* fBits;
	size_t fMappedSize;  // bytes mapped with mmap, 0 for heap memory
	int fSharedFD;
	int fClientFD;
	uint64 fKey;
	bool fAlpha;
	pixman_image_t* fImage;
};

#endif  // PIXEL_BUFFER_H
