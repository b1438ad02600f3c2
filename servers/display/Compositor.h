// Composes the screen from the windows' buffers. Only damaged pixels are
// recomposed, and each of them is written once: windows are opaque, so the
// damage is walked from the top window down, every window taking the part
// it covers, and the desktop colour fills what no window covers.
//
// Ownership: the compositor owns the screen buffer.
// Threading: main thread only.
#ifndef COMPOSITOR_H
#define COMPOSITOR_H

#include "PixelBuffer.h"
#include "Region.h"

#include <GraphicsDefs.h>

#include <memory>

class Decorator;
class DragImage;
class ServerWindow;
class WindowStack;

class Compositor {
public:
	Compositor();

	// B_OK, B_BAD_VALUE for a size outside 1 .. 8192, B_NO_MEMORY.
	// desktopOnly: the screen is composed for captures under a native
	// presentation (the outer desktop shows every other window where it
	// likes): only desktop windows are drawn, in premultiplied ARGB, and
	// what none of them covers is transparent.
	status_t Init(int32 width, int32 height, bool desktopOnly = false);
	bool DesktopOnly() const { return fDesktopOnly; }

	PixelBuffer* Screen() const { return fScreen.get(); }
	IntRect Bounds() const { return IntRect{0, 0, fWidth, fHeight}; }

	// Marks pixels to recompose (clipped to the screen).
	void Invalidate(const IntRect& rect);
	void Invalidate(const Region& region);
	void InvalidateAll() { Invalidate(Bounds()); }
	bool HasDamage() const { return !fDamage.IsEmpty(); }
	const Region& Damage() const { return fDamage; }

	// Recomposes the damage for the workspace and clears it; composed (may be
	// NULL) receives the pixels that were redrawn. activeWindow is the id of
	// the window whose tab shows active (-1 for none). dragImage (may be
	// NULL) is drawn over everything in the damage: whoever moves it damages
	// where it was and where it goes.
	void Compose(const WindowStack& stack, const Decorator& decorator, int32 workspace,
		rgb_color desktopColor, int32 activeWindow, Region* composed = NULL,
		const DragImage* dragImage = NULL);

	// Totals since Init, for tests, benchmarks and the info request.
	int64 FramesComposed() const { return fFrames; }
	int64 PixelsWritten() const { return fPixels; }

	// Colour of content that a client has not supplied yet.
	static const rgb_color kEmptyContentColor;
	// Colour of content beyond a buffer smaller than the window.
	static const rgb_color kUncoveredContentColor;

private:
	void _ComposeContent(const ServerWindow* window, const IntRect& content,
		const Region& clip);

	std::unique_ptr<PixelBuffer> fScreen;
	int32 fWidth;
	int32 fHeight;
	bool fDesktopOnly;
	Region fDamage;
	int64 fFrames;
	int64 fPixels;
};

#endif  // COMPOSITOR_H
