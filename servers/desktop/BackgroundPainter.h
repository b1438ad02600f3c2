// BackgroundPainter: paints a workspace's Desktop background into a surface
// the size of the screen: the desktop colour, then the entry's image over
// it, placed by the entry's mode:
//
//   B_BACKGROUND_MODE_USE_ORIGIN  top-left corner at the offset (rounded to
//                                 whole pixels); also any unknown mode
//   B_BACKGROUND_MODE_CENTERED    centred; an image larger than the screen
//                                 is cut evenly on both sides
//   B_BACKGROUND_MODE_SCALED      stretched to cover the screen exactly,
//                                 width and height scaled separately, so
//                                 all of the image shows and no colour
//                                 does (the aspect ratio is not kept);
//                                 bilinear
//   B_BACKGROUND_MODE_TILED       repeated across the screen from (0, 0)
//
// The offset counts only in the first mode. The image's alpha is laid over
// the colour; the colour itself is painted opaque (its alpha is ignored), so
// a B_RGBA32 target ends fully opaque. Images come from a cache
// (BackgroundImageCache.h), so switching back and forth between workspaces
// decodes nothing again.
//
// Threading: a painter and its cache belong to one thread (the Desktop
// window's).
#ifndef BACKGROUND_PAINTER_H
#define BACKGROUND_PAINTER_H

#include "BackgroundImageCache.h"
#include "BackgroundSettings.h"

#include <GraphicsDefs.h>

#include "geometry/Region.h"
#include "render/Surface.h"

class BackgroundPainter {
public:
	explicit BackgroundPainter(size_t cacheBudget = BackgroundImageCache::kDefaultBudget);

	// Paints the background of entry (NULL or an empty path: the colour
	// only) into target. clip, in target pixels, limits what changes (NULL:
	// the whole target). Returns B_OK; B_BAD_VALUE for an invalid target or
	// an image path that is not absolute; or the status of loading the
	// image (see BackgroundImageCache::Get), in which case the colour alone
	// was painted.
	status_t Paint(const BPrivate::Surface& target, rgb_color color,
		const BackgroundEntry* entry, const BPrivate::Region* clip = NULL);
	// The same for the entry that settings choose for workspace.
	status_t Paint(const BPrivate::Surface& target, rgb_color color,
		const BackgroundSettings& settings, int32 workspace,
		const BPrivate::Region* clip = NULL);

	BackgroundImageCache& Cache() { return fCache; }

private:
	BackgroundImageCache fCache;
};

#endif  // BACKGROUND_PAINTER_H
