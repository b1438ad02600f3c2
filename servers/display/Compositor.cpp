/*
 * Damage gathers in one region, clipped to the screen, until Compose() spends it from the top
 * window down. Each visible window cuts its shape out of what remains, then draws its frame and
 * its content through that clip. Whatever is left at the end becomes background, and a drag image
 * goes over the result. Init() has to succeed first: without a screen, Compose() returns and keeps
 * the damage.
 */
#include "Compositor.h"

#include "Decorator.h"
#include "DragImage.h"
#include "WindowStack.h"

#include <algorithm>
#include <string.h>

const rgb_color Compositor::kEmptyContentColor = {255, 255, 255, 255};
const rgb_color Compositor::kUncoveredContentColor = {216, 216, 216, 255};

Compositor::Compositor() : fWidth(0), fHeight(0), fDesktopOnly(false), fFrames(0), fPixels(0)
{
}

status_t Compositor::Init(int32 width, int32 height, bool desktopOnly)
{
	PixelBuffer* screen = NULL;
	// The new buffer is made before any member changes, so a failure leaves the earlier screen,
	// size and damage as they were.
	status_t status = PixelBuffer::CreateInMemory(width, height, &screen, desktopOnly);
	if (status != B_OK)
		return status;
	fScreen.reset(screen);
	fWidth = width;
	fHeight = height;
	fDesktopOnly = desktopOnly;
	// Old damage refers to the old size. InvalidateAll() reads Bounds(), so the new width and
	// height must be set by now.
	fDamage.MakeEmpty();
	InvalidateAll();
	return B_OK;
}

void Compositor::Invalidate(const IntRect& rect)
{
	fDamage.Include(rect.Intersect(Bounds()));
}

void Compositor::Invalidate(const Region& region)
{
	Region clipped(region);
	clipped.IntersectWith(Bounds());
	fDamage.Include(clipped);
}

void Compositor::_ComposeContent(const ServerWindow* window, const IntRect& content,
	const Region& clip)
{
	pixman_image_t* screen = fScreen->Image();
	PixelBuffer* buffer = window->Buffer();
	if (buffer == NULL) {
		FillRegion(screen, Region(content), clip, kEmptyContentColor);
		return;
	}
	// The part of the content that the buffer can supply. A buffer 100 wide in content 120 wide
	// covers the left 100 columns, and the other 20 are filled at the end.
	IntRect covered{content.left, content.top,
		content.left + std::min(buffer->Width(), content.Width()),
		content.top + std::min(buffer->Height(), content.Height())};
	Region copied(covered);
	copied.IntersectWith(clip);
	int count = 0;
	const pixman_box32_t* boxes = pixman_region32_rectangles(copied.PixmanRegion(), &count);
	if (fScreen->HasAlpha() && !buffer->HasAlpha()) {
		// Opaque content on a screen with alpha: pixman sets the alpha.
		for (int i = 0; i < count; i++) {
			const pixman_box32_t& box = boxes[i];
			pixman_image_composite32(PIXMAN_OP_SRC, buffer->Image(), NULL, screen,
				box.x1 - content.left, box.y1 - content.top, 0, 0, box.x1, box.y1,
				box.x2 - box.x1, box.y2 - box.y1);
		}
		// With no boxes left, the row copy below does nothing.
		count = 0;
	}
	// Pixels of the same format: each row of each box is a plain copy.
	const uint8* source = (const uint8*)buffer->Bits();
	uint8* destination = (uint8*)fScreen->Bits();
	for (int i = 0; i < count; i++) {
		const pixman_box32_t& box = boxes[i];
		size_t bytes = (size_t)(box.x2 - box.x1) * 4;
		for (int32 y = box.y1; y < box.y2; y++) {
			// The clip lies inside the screen, so y and box.x1 are not negative even when the
			// window starts off the screen. With content.left at -30, screen column 0 reads buffer
			// column 30.
			memcpy(destination + (size_t)y * fScreen->Stride() + (size_t)box.x1 * 4,
				source + (size_t)(y - content.top) * buffer->Stride()
					+ (size_t)(box.x1 - content.left) * 4,
				bytes);
		}
	}
	if (!(covered == content)) {
		Region uncovered(content);
		uncovered.Exclude(covered);
		FillRegion(screen, uncovered, clip, kUncoveredContentColor);
	}
}

void Compositor::Compose(const WindowStack& stack, const Decorator& decorator, int32 workspace,
	rgb_color desktopColor, int32 activeWindow, Region* composed, const DragImage* dragImage)
{
	// Set before the early return, so the caller gets a valid region even when nothing is drawn.
	if (composed != NULL)
		*composed = fDamage;
	if (fDamage.IsEmpty() || fScreen == NULL)
		return;

	Region remaining(fDamage);
	Region shape;
	for (int32 i = stack.CountWindows(); i-- > 0 && !remaining.IsEmpty();) {
		ServerWindow* window = stack.WindowAt(i);
		if (!WindowStack::IsVisibleOn(window, workspace)
			|| (fDesktopOnly && !window->IsDesktop()))
			continue;
		DecoratorLayout layout = window->Layout(decorator);
		Decorator::Shape(layout, &shape);
		shape.IntersectWith(remaining);
		if (shape.IsEmpty())
			continue;
		decorator.Draw(fScreen->Image(), layout, window->ID() == activeWindow,
			window->Title().c_str(), shape);
		_ComposeContent(window, layout.content, shape);
		remaining.Exclude(shape);
	}
	if (fDesktopOnly) {
		// FillRegion() would force the alpha to opaque, so pixman writes the zero pixels itself,
		// replacing what was there.
		pixman_color_t none = {0, 0, 0, 0};
		int count = 0;
		const pixman_box32_t* boxes = pixman_region32_rectangles(remaining.PixmanRegion(),
			&count);
		if (count > 0)
			pixman_image_fill_boxes(PIXMAN_OP_SRC, fScreen->Image(), &none, count, boxes);
	} else
		FillRegion(fScreen->Image(), remaining, remaining, desktopColor);
	// Clipped to the whole damage, so it has to come before the damage is cleared.
	if (dragImage != NULL)
		dragImage->Draw(fScreen->Image(), fDamage);

	fFrames++;
	fPixels += fDamage.Area();
	fDamage.MakeEmpty();
}
