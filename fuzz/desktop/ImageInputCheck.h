// The check that image_loader_fuzzer applies to every input, shared with
// the replay of its corpus and regressions in the normal build: the bytes,
// handed over as a memory file, decode to a B_RGBA32 bitmap within the
// limits, or give one of the documented statuses and no bitmap.
#ifndef IMAGE_INPUT_CHECK_H
#define IMAGE_INPUT_CHECK_H

#include <ImageLoader.h>

#include <Bitmap.h>

#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

namespace desktop_checks {

inline const char* CheckImageInput(const uint8_t* data, size_t size)
{
	int fd = memfd_create("image", MFD_CLOEXEC);
	if (fd < 0)
		return "no memory file for the input";
	if (write(fd, data, size) != (ssize_t)size || lseek(fd, 0, SEEK_SET) != 0) {
		close(fd);
		return "the input could not be written to a memory file";
	}
	BBitmap* bitmap = (BBitmap*)1;
	status_t status = ImageLoader::Load(fd, &bitmap);
	close(fd);

	if (status != B_OK) {
		if (bitmap != NULL)
			return "a bitmap was handed out with an error";
		if (status != B_UNSUPPORTED && status != B_BAD_DATA
			&& status != ImageLoader::kImageTooLarge && status != B_NO_MEMORY)
			return "an undocumented status";
		return NULL;
	}
	if (bitmap == NULL || !bitmap->IsValid() || bitmap->ColorSpace() != B_RGBA32)
		return "no valid B_RGBA32 bitmap for B_OK";
	int32 width = bitmap->Bounds().IntegerWidth() + 1;
	int32 height = bitmap->Bounds().IntegerHeight() + 1;
	delete bitmap;
	if (width > ImageLoader::kMaxDimension || height > ImageLoader::kMaxDimension
		|| (size_t)width * (size_t)height * 4 > ImageLoader::kMaxPixelBytes)
		return "an image over the limits";
	return NULL;
}

}  // namespace desktop_checks

#endif  // IMAGE_INPUT_CHECK_H
