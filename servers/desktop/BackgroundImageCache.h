// BackgroundImageCache: decoded background images, kept so that painting
// another workspace, or the same one again, does not decode again.
//
// An image is looked up by path and is reused while the file is the same
// one: same device, inode, size and modification time (to the nanosecond).
// A file that failed to load is remembered with its status in the same way,
// so a broken image is not decoded at every repaint, only once it changes.
// The least recently used images are dropped once the pixels held pass the
// budget; the image asked for last is always kept.
//
// Pixels are held premultiplied, as pixman composites them: an image is
// ready to paint, not a copy of the file's straight-alpha pixels.
//
// Threading: a cache is not locked; one thread (the painting one) uses it.
#ifndef BACKGROUND_IMAGE_CACHE_H
#define BACKGROUND_IMAGE_CACHE_H

#include <SupportDefs.h>

#include <pixman.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

class BBitmap;

struct CachedImage {
	pixman_image_t* image;  // x8r8g8b8 when opaque, else premultiplied a8r8g8b8
	int32 width;  // in pixels
	int32 height;
	bool opaque;  // every pixel has alpha 255
};

class BackgroundImageCache {
public:
	static const size_t kDefaultBudget = (size_t)192 * 1024 * 1024;

	// budget: bytes of pixels held before older images are dropped.
	explicit BackgroundImageCache(size_t budget = kDefaultBudget);
	~BackgroundImageCache();

	BackgroundImageCache(const BackgroundImageCache&) = delete;
	BackgroundImageCache& operator=(const BackgroundImageCache&) = delete;

	// The image of the file at path. B_OK with *_image (owned by the cache,
	// valid until the next call that changes the cache), or the status of
	// stat() or of ImageLoader::Load (B_BAD_DATA, B_UNSUPPORTED ...) with
	// *_image NULL. B_BAD_VALUE for NULL arguments.
	status_t Get(const char* path, const CachedImage** _image);

	void MakeEmpty();
	int32 CountEntries() const { return (int32)fEntries.size(); }
	// Bytes of pixels held now.
	size_t Size() const;

private:
	struct Entry;

	void Trim(const Entry* keep);

	std::vector<std::unique_ptr<Entry>> fEntries;
	size_t fBudget;
	uint64 fClock;  // stamps each use, for dropping the least recent
};

#endif  // BACKGROUND_IMAGE_CACHE_H
