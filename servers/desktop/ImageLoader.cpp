// ImageLoader: opens only regular files, recognises the format by its magic
// bytes and hands the file to its decoder.

#include "ImageLoader.h"

#include "ImageDecoders.h"

#include <Bitmap.h>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <new>

using namespace desktop_private;

namespace {

const uint8 kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
const uint8 kJpegSignature[] = {0xff, 0xd8, 0xff};

status_t CheckRegularFile(const struct stat& info)
{
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(info.st_mode))
		return B_BAD_TYPE;
	return B_OK;
}

}  // namespace

status_t ImageLoader::Load(const char* path, BBitmap** _bitmap, struct stat* info)
{
	if (_bitmap != NULL)
		*_bitmap = NULL;
	if (path == NULL || _bitmap == NULL)
		return B_BAD_VALUE;

	// Looking first spares devices the side effects of being opened; the
	// descriptor is checked again below, as the entry may change meanwhile.
	struct stat before;
	if (stat(path, &before) != 0)
		return status_from_errno(errno);
	if (info != NULL)
		*info = before;
	status_t status = CheckRegularFile(before);
	if (status != B_OK)
		return status;

	int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0)
		return status_from_errno(errno);
	status = Load(fd, _bitmap, info);
	close(fd);
	return status;
}

status_t ImageLoader::Load(int fd, BBitmap** _bitmap, struct stat* info)
{
	if (_bitmap != NULL)
		*_bitmap = NULL;
	if (fd < 0 || _bitmap == NULL)
		return B_BAD_VALUE;

	struct stat current;
	if (fstat(fd, &current) != 0)
		return status_from_errno(errno);
	if (info != NULL)
		*info = current;
	status_t status = CheckRegularFile(current);
	if (status != B_OK)
		return status;

	off_t start = lseek(fd, 0, SEEK_CUR);
	if (start < 0)
		return status_from_errno(errno);
	uint8 magic[sizeof(kPngSignature)];
	ssize_t length = pread(fd, magic, sizeof(magic), start);
	if (length < 0)
		return status_from_errno(errno);

	status_t (*decode)(FILE*, BBitmap**) = NULL;
	if (length >= (ssize_t)sizeof(kPngSignature)
		&& memcmp(magic, kPngSignature, sizeof(kPngSignature)) == 0)
		decode = DecodePng;
	else if (length >= (ssize_t)sizeof(kJpegSignature)
		&& memcmp(magic, kJpegSignature, sizeof(kJpegSignature)) == 0)
		decode = DecodeJpeg;
	else
		return B_UNSUPPORTED;

	int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
	if (copy < 0)
		return status_from_errno(errno);
	// The duplicate shares the position, so the stream starts where the
	// caller left the descriptor.
	FILE* file = fdopen(copy, "rb");
	if (file == NULL) {
		status = status_from_errno(errno);
		close(copy);
		return status;
	}
	status = decode(file, _bitmap);
	fclose(file);
	return status;
}

namespace desktop_private {

status_t CreateImageBitmap(uint32 width, uint32 height, BBitmap** _bitmap)
{
	*_bitmap = NULL;
	if (width == 0 || height == 0)
		return B_BAD_DATA;
	if (width > (uint32)ImageLoader::kMaxDimension
		|| height > (uint32)ImageLoader::kMaxDimension
		|| (uint64)width * height * 4 > ImageLoader::kMaxPixelBytes)
		return ImageLoader::kImageTooLarge;

	BBitmap* bitmap = new (std::nothrow) BBitmap(BRect(0, 0, width - 1, height - 1), B_RGBA32);
	if (bitmap == NULL)
		return B_NO_MEMORY;
	status_t status = bitmap->InitCheck();
	if (status != B_OK) {
		delete bitmap;
		return status;
	}
	*_bitmap = bitmap;
	return B_OK;
}

}  // namespace desktop_private
