// BackgroundImageCache: images by path and file identity, least recently
// used dropped first.

#include "BackgroundImageCache.h"

#include "ImageLoader.h"

#include <Bitmap.h>
#include <Errors.h>

#include <errno.h>

#include <algorithm>
#include <new>

namespace {

// Failures are tiny, but should not pile up without end either.
const size_t kMaxEntries = 64;

bool SameFile(const struct stat& a, const struct stat& b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
		&& a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Turns straight alpha into premultiplied, in place; true when every pixel
// is opaque (nothing then changes).
bool Premultiply(BBitmap* bitmap)
{
	bool opaque = true;
	int32 width = bitmap->Bounds().IntegerWidth() + 1;
	int32 height = bitmap->Bounds().IntegerHeight() + 1;
	for (int32 y = 0; y < height; y++) {
		uint8* pixel = (uint8*)bitmap->Bits() + (size_t)y * (size_t)bitmap->BytesPerRow();
		for (int32 x = 0; x < width; x++, pixel += 4) {
			unsigned alpha = pixel[3];
			if (alpha == 255)
				continue;
			opaque = false;
			for (int i = 0; i < 3; i++)
				pixel[i] = (uint8)((pixel[i] * alpha + 127) / 255);
		}
	}
	return opaque;
}

}  // namespace

struct BackgroundImageCache::Entry {
	std::string path;
	struct stat file;
	status_t status;
	std::unique_ptr<BBitmap> bitmap;
	CachedImage image;
	uint64 lastUse;

	~Entry()
	{
		if (image.image != NULL)
			pixman_image_unref(image.image);
	}

	size_t Bytes() const { return bitmap != NULL ? (size_t)bitmap->BitsLength() : 0; }
};

BackgroundImageCache::BackgroundImageCache(size_t budget) : fBudget(budget), fClock(0)
{
}

BackgroundImageCache::~BackgroundImageCache()
{
}

status_t BackgroundImageCache::Get(const char* path, const CachedImage** _image)
{
	if (_image != NULL)
		*_image = NULL;
	if (path == NULL || _image == NULL)
		return B_BAD_VALUE;

	auto found = std::find_if(fEntries.begin(), fEntries.end(),
		[path](const std::unique_ptr<Entry>& entry) { return entry->path == path; });

	struct stat now;
	if (stat(path, &now) != 0) {
		status_t status = status_from_errno(errno);
		if (found != fEntries.end())
			fEntries.erase(found);
		return status;
	}

	Entry* entry = found != fEntries.end() ? found->get() : NULL;
	if (entry == NULL || !SameFile(entry->file, now)) {
		if (entry != NULL)
			fEntries.erase(found);
		std::unique_ptr<Entry> loaded(new (std::nothrow) Entry());
		if (loaded == NULL)
			return B_NO_MEMORY;
		loaded->path = path;
		loaded->file = now;
		loaded->image = CachedImage{NULL, 0, 0, false};

		BBitmap* bitmap = NULL;
		loaded->status = ImageLoader::Load(path, &bitmap, &loaded->file);
		loaded->bitmap.reset(bitmap);
		if (loaded->status == B_OK) {
			CachedImage& image = loaded->image;
			image.width = bitmap->Bounds().IntegerWidth() + 1;
			image.height = bitmap->Bounds().IntegerHeight() + 1;
			image.opaque = Premultiply(bitmap);
			image.image = pixman_image_create_bits(image.opaque ? PIXMAN_x8r8g8b8
																: PIXMAN_a8r8g8b8,
				image.width, image.height, (uint32_t*)bitmap->Bits(), bitmap->BytesPerRow());
			if (image.image == NULL) {
				loaded->status = B_NO_MEMORY;
				loaded->bitmap.reset();
			}
		}
		entry = loaded.get();
		fEntries.push_back(std::move(loaded));
		Trim(entry);
	}

	entry->lastUse = ++fClock;
	if (entry->status != B_OK)
		return entry->status;
	*_image = &entry->image;
	return B_OK;
}

void BackgroundImageCache::MakeEmpty()
{
	fEntries.clear();
}

size_t BackgroundImageCache::Size() const
{
	size_t size = 0;
	for (const std::unique_ptr<Entry>& entry : fEntries)
		size += entry->Bytes();
	return size;
}

void BackgroundImageCache::Trim(const Entry* keep)
{
	while (fEntries.size() > 1 && (Size() > fBudget || fEntries.size() > kMaxEntries)) {
		auto oldest = fEntries.end();
		for (auto i = fEntries.begin(); i != fEntries.end(); i++) {
			if (i->get() != keep
				&& (oldest == fEntries.end() || (*i)->lastUse < (*oldest)->lastUse))
				oldest = i;
		}
		fEntries.erase(oldest);
	}
}
