// ImageLoader: decodes a PNG or JPEG file into a B_RGBA32 bitmap (bytes B, G,
// R, A; straight alpha; JPEG pixels are opaque).
//
// The format is recognised by the first bytes of the content, never by the
// file name. Files are hostile: only regular files are read (opened with
// O_NONBLOCK, so a FIFO or a device never blocks the caller), and an image
// wider or higher than kMaxDimension, or with more than kMaxPixelBytes of
// pixels, is refused from its header, before anything is allocated for it.
//
// Results of every Load:
//   B_OK                 *_bitmap is a new bitmap that the caller deletes
//   B_BAD_VALUE          NULL path or out pointer, or a negative descriptor
//   B_ENTRY_NOT_FOUND, B_PERMISSION_DENIED ...  the file cannot be opened
//   B_IS_A_DIRECTORY     the path is a directory
//   B_BAD_TYPE           another kind of file: FIFO, device, socket
//   B_UNSUPPORTED        neither PNG nor JPEG (an empty file included)
//   B_BAD_DATA           corrupt or truncated image data
//   kImageTooLarge       over the limits above ("File too large")
//   B_NO_MEMORY
// On error *_bitmap is NULL.
//
// Threading: Load may be called from any thread, also from several at once.
#ifndef IMAGE_LOADER_H
#define IMAGE_LOADER_H

#include <Errors.h>
#include <SupportDefs.h>

#include <errno.h>
#include <sys/stat.h>

class BBitmap;

class ImageLoader {
public:
	static const int32 kMaxDimension = 16384;
	static const size_t kMaxPixelBytes = (size_t)256 * 1024 * 1024;
	static const status_t kImageTooLarge = B_POSIX_ERROR_BASE + EFBIG;

	// Opens and decodes the file at path. info, when given, receives the
	// status of the file that was read (for cache keys), also on a
	// decoding error.
	static status_t Load(const char* path, BBitmap** _bitmap, struct stat* info = NULL);
	// Decodes from an open descriptor, read from its current position; the
	// descriptor stays the caller's.
	static status_t Load(int fd, BBitmap** _bitmap, struct stat* info = NULL);
};

#endif  // IMAGE_LOADER_H
