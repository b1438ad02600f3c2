#include "SurfacePresenter.h"

#include "Compositor.h"

#include <ServerProtocol.h>

#include <stdio.h>
#include <string.h>

#include <set>


static bool
SameRegion(const Region& one, const Region& other)
{
	Region difference(one);
	difference.Exclude(other);
	Region reverse(other);
	reverse.Exclude(one);
	return difference.IsEmpty() && reverse.IsEmpty();
}


bool
SurfaceSpec::operator==(const SurfaceSpec& other) const
{
	if (!SameRegion(shape, other.shape))
		return false;
	if (role != other.role || !(frame == other.frame) || opaque != other.opaque
		|| title != other.title || parent != other.parent
		|| !(resizeArea == other.resizeArea))
		return false;
	return SameRegion(moveArea, other.moveArea);
}


static DecoratorLayout
OffsetLayout(DecoratorLayout layout, int32 dx, int32 dy)
{
	layout.content = layout.content.OffsetBy(dx, dy);
	layout.outer = layout.outer.OffsetBy(dx, dy);
	if (!layout.tab.IsEmpty())
		layout.tab = layout.tab.OffsetBy(dx, dy);
	if (!layout.closeBox.IsEmpty())
		layout.closeBox = layout.closeBox.OffsetBy(dx, dy);
	if (!layout.resize.IsEmpty())
		layout.resize = layout.resize.OffsetBy(dx, dy);
	layout.titleLeft += dx;
	layout.titleBaseline += dy;
	return layout;
}


SurfacePresenter::SurfacePresenter(Desktop& desktop, Backend& backend,
	presentation_mode mode)
	:
	fDesktop(desktop),
	fBackend(backend),
	fMode(mode),
	fFramesDrawn(0),
	fPixelsDrawn(0)
{
	fDesktop.SetDamageListener(this);
}


SurfacePresenter::~SurfacePresenter()
{
	fDesktop.SetDamageListener(NULL);
}


bool
SurfacePresenter::SpecFor(const ServerWindow* window, SurfaceSpec* spec) const
{
	if (!WindowStack::IsVisibleOn(window, fDesktop.CurrentWorkspace()))
		return false;
	DecoratorLayout layout = window->Layout(fDesktop.GetDecorator());
	Region shape;
	Decorator::Shape(layout, &shape);
	IntRect frame = shape.Bounds();
	if (frame.IsEmpty())
		return false;

	*spec = SurfaceSpec();
	spec->frame = frame;
	spec->title = window->Title();
	if (window->IsDesktop()) {
		if (fMode == PRESENT_NOTES)
			return false;
		spec->role = SURFACE_BACKGROUND;
		return true;
	}
	if (window->Look() == DS_NO_BORDER_WINDOW_LOOK
		&& window->Feel() == DS_FLOATING_ALL_WINDOW_FEEL) {
		// A menu: it belongs to the window the press that opened it is in,
		// else to the active one.
		spec->role = SURFACE_POPUP;
		int32 parent = fDesktop.Router().CaptureWindow();
		if (parent < 0 || parent == window->ID())
			parent = fDesktop.ActiveWindow();
		spec->parent = parent != window->ID() ? parent : -1;
		return true;
	}
	spec->role = SURFACE_TOPLEVEL;
	// Pixels of the frame's bounds outside the shape (beside the tab) are
	// clear.
	Region outside(frame);
	outside.Exclude(shape);
	spec->opaque = outside.IsEmpty();
	if (!spec->opaque) {
		spec->shape = shape;
		spec->shape.OffsetBy(-frame.left, -frame.top);
	}
	if ((window->Flags() & DS_NOT_MOVABLE) == 0) {
		Decorator::FrameShape(layout, &spec->moveArea);
		if (!layout.closeBox.IsEmpty())
			spec->moveArea.Exclude(layout.closeBox);
		if (!layout.resize.IsEmpty())
			spec->moveArea.Exclude(layout.resize);
		spec->moveArea.OffsetBy(-frame.left, -frame.top);
	}
	if (!layout.resize.IsEmpty())
		spec->resizeArea = layout.resize.OffsetBy(-frame.left, -frame.top);
	return true;
}


void
SurfacePresenter::WindowDamaged(const ServerWindow* window, const Region& damage)
{
	auto found = fSurfaces.find(window->ID());
	if (found == fSurfaces.end())
		return;
	Region local(damage);
	const IntRect& frame = found->second.spec.frame;
	local.OffsetBy(-frame.left, -frame.top);
	local.IntersectWith(IntRect{0, 0, frame.Width(), frame.Height()});
	found->second.pending.Include(local);
}


void
SurfacePresenter::Present()
{
	// The server's own screen stays composed for captures.
	if (fDesktop.NeedsCompose())
		fDesktop.Compose(NULL);
	_Follow();
	for (auto& entry : fSurfaces) {
		if (entry.second.pending.IsEmpty())
			continue;
		ServerWindow* window = fDesktop.FindWindow(entry.first);
		if (window != NULL)
			_Draw(window, entry.second);
	}
}


void
SurfacePresenter::_Follow()
{
	std::set<int32> shown;
	const WindowStack& windows = fDesktop.Windows();
	for (int32 i = 0; i < windows.CountWindows(); i++) {
		ServerWindow* window = windows.WindowAt(i);
		SurfaceSpec spec;
		if (!SpecFor(window, &spec))
			continue;
		shown.insert(window->ID());
		IntRect whole{0, 0, spec.frame.Width(), spec.frame.Height()};
		bool active = window->ID() == fDesktop.ActiveWindow();
		auto found = fSurfaces.find(window->ID());
		if (found == fSurfaces.end()) {
			status_t status = fBackend.MapSurface(window->ID(), spec);
			if (status != B_OK) {
				fprintf(stderr, "display_server: cannot show window %d (\"%s\"): %s\n",
					(int)window->ID(), window->Title().c_str(), strerror(status));
				shown.erase(window->ID());
				continue;
			}
			Shown& added = fSurfaces[window->ID()];
			added.spec = spec;
			added.pending = Region(whole);
			added.active = active;
			continue;
		}
		Shown& surface = found->second;
		if (surface.spec != spec) {
			bool resized = spec.frame.Width() != surface.spec.frame.Width()
				|| spec.frame.Height() != surface.spec.frame.Height();
			fBackend.ConfigureSurface(window->ID(), spec);
			if (resized || spec.title != surface.spec.title || spec.role != surface.spec.role)
				surface.pending = Region(whole);
			surface.spec = spec;
		}
		if (surface.active != active) {
			// The tab shows whether the window is active.
			surface.active = active;
			surface.pending = Region(whole);
		}
	}
	for (auto it = fSurfaces.begin(); it != fSurfaces.end();) {
		if (shown.count(it->first) != 0) {
			++it;
			continue;
		}
		fBackend.UnmapSurface(it->first);
		it = fSurfaces.erase(it);
	}
}


void
SurfacePresenter::_Draw(const ServerWindow* window, Shown& shown)
{
	SurfaceTarget target;
	Region stale;
	if (!fBackend.BeginSurfaceFrame(window->ID(), &target, &stale))
		return;
	Region area(shown.pending);
	area.Include(stale);
	area.IntersectWith(IntRect{0, 0, target.width, target.height});
	_DrawInto(window, shown, target, area);
	fBackend.EndSurfaceFrame(window->ID(), shown.pending);
	fFramesDrawn++;
	fPixelsDrawn += area.Area();
	shown.pending.MakeEmpty();
}


void
SurfacePresenter::_DrawInto(const ServerWindow* window, const Shown& shown,
	const SurfaceTarget& target, const Region& area) const
{
	const IntRect& frame = shown.spec.frame;
	DecoratorLayout layout = OffsetLayout(window->Layout(fDesktop.GetDecorator()),
		-frame.left, -frame.top);
	Region shape;
	Decorator::Shape(layout, &shape);

	// What lies beside the frame's shape is clear.
	Region clear(area);
	clear.Exclude(shape);
	if (!clear.IsEmpty()) {
		pixman_color_t none = {0, 0, 0, 0};
		pixman_image_t* fill = pixman_image_create_solid_fill(&none);
		for (int32 i = 0; i < clear.CountRects(); i++) {
			IntRect rect = clear.RectAt(i);
			pixman_image_composite32(PIXMAN_OP_SRC, fill, NULL, target.image, 0, 0, 0, 0,
				rect.left, rect.top, rect.Width(), rect.Height());
		}
		pixman_image_unref(fill);
	}

	Region frameArea;
	Decorator::FrameShape(layout, &frameArea);
	frameArea.IntersectWith(area);
	if (!frameArea.IsEmpty()) {
		fDesktop.GetDecorator().Draw(target.image, layout, shown.active,
			window->Title().c_str(), frameArea);
	}

	Region contentArea(layout.content);
	contentArea.IntersectWith(area);
	if (contentArea.IsEmpty())
		return;
	PixelBuffer* buffer = window->Buffer();
	if (buffer == NULL) {
		FillRegion(target.image, contentArea, contentArea, Compositor::kEmptyContentColor);
		return;
	}
	IntRect covered{layout.content.left, layout.content.top,
		layout.content.left + std::min(buffer->Width(), layout.content.Width()),
		layout.content.top + std::min(buffer->Height(), layout.content.Height())};
	Region copied(covered);
	copied.IntersectWith(contentArea);
	for (int32 i = 0; i < copied.CountRects(); i++) {
		IntRect rect = copied.RectAt(i);
		int32 sourceX = rect.left - layout.content.left;
		int32 sourceY = rect.top - layout.content.top;
		if (shown.spec.opaque) {
			// Same format: rows are plain copies.
			size_t bytes = (size_t)rect.Width() * 4;
			for (int32 y = rect.top; y < rect.bottom; y++) {
				memcpy((uint8*)target.bits + (size_t)y * target.stride + (size_t)rect.left * 4,
					(const uint8*)buffer->Bits() + (size_t)(sourceY + y - rect.top)
						* buffer->Stride() + (size_t)sourceX * 4,
					bytes);
			}
		} else {
			// The client's pixels have no alpha: pixman makes them opaque.
			pixman_image_composite32(PIXMAN_OP_SRC, buffer->Image(), NULL, target.image,
				sourceX, sourceY, 0, 0, rect.left, rect.top, rect.Width(), rect.Height());
		}
	}
	Region uncovered(contentArea);
	uncovered.Exclude(covered);
	if (!uncovered.IsEmpty())
		FillRegion(target.image, uncovered, uncovered, Compositor::kUncoveredContentColor);
}
