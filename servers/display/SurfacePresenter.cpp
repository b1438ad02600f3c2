#include "SurfacePresenter.h"

#include "Compositor.h"
#include "DragImage.h"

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
		|| title != other.title || parent != other.parent || window != other.window
		|| desktopColor != other.desktopColor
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
	fNextNoteSurface(kFirstNoteSurface),
	fDragSession(0),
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
	auto add = [&](Shown& shown) {
		Region local(damage);
		const IntRect& frame = shown.spec.frame;
		local.OffsetBy(-frame.left, -frame.top);
		local.IntersectWith(IntRect{0, 0, frame.Width(), frame.Height()});
		shown.pending.Include(local);
	};
	auto found = fSurfaces.find(window->ID());
	if (found != fSurfaces.end())
		add(found->second);
	if (fMode != PRESENT_NOTES || !window->IsDesktop())
		return;
	for (auto& entry : fSurfaces) {
		if (entry.second.spec.window == window->ID())
			add(entry.second);
	}
}


void
SurfacePresenter::TranslateInput(InputEvent* event) const
{
	auto found = fSurfaces.find(event->window);
	if (found != fSurfaces.end() && found->second.spec.window >= 0)
		event->window = found->second.spec.window;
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
		int32 owner = entry.second.spec.window >= 0 ? entry.second.spec.window : entry.first;
		ServerWindow* window = fDesktop.FindWindow(owner);
		if (window != NULL || entry.second.spec.role == SURFACE_DRAG_IMAGE)
			_Draw(entry.first, window, entry.second);
	}
}


void
SurfacePresenter::_Show(int32 id, const SurfaceSpec& spec, bool active)
{
	IntRect whole{0, 0, spec.frame.Width(), spec.frame.Height()};
	auto found = fSurfaces.find(id);
	if (found == fSurfaces.end()) {
		status_t status = fBackend.MapSurface(id, spec);
		if (status != B_OK) {
			fprintf(stderr, "display_server: cannot show window %d (\"%s\"): %s\n",
				(int)(spec.window >= 0 ? spec.window : id), spec.title.c_str(),
				strerror(status));
			return;
		}
		Shown& added = fSurfaces[id];
		added.spec = spec;
		added.pending = Region(whole);
		added.active = active;
		return;
	}
	Shown& surface = found->second;
	if (surface.spec != spec) {
		bool resized = spec.frame.Width() != surface.spec.frame.Width()
			|| spec.frame.Height() != surface.spec.frame.Height();
		bool moved = spec.frame.left != surface.spec.frame.left
			|| spec.frame.top != surface.spec.frame.top;
		fBackend.ConfigureSurface(id, spec);
		// A note shows another part of its window when it moves.
		if (resized || spec.title != surface.spec.title || spec.role != surface.spec.role
			|| (moved && spec.window >= 0))
			surface.pending = Region(whole);
		surface.spec = spec;
	}
	if (surface.active != active) {
		// The tab shows whether the window is active, and the keyboard goes
		// where it is.
		surface.active = active;
		surface.pending = Region(whole);
		if (active)
			fBackend.ActivateSurface(id);
	}
}


void
SurfacePresenter::_FollowNotes(const ServerWindow* window, std::set<int32>* shown)
{
	if (!WindowStack::IsVisibleOn(window, fDesktop.CurrentWorkspace()))
		return;
	const std::vector<NoteRegion>* notes = fDesktop.NotesOf(window->ID());
	if (notes == NULL)
		return;
	const IntRect& content = window->Content();
	for (const NoteRegion& note : *notes) {
		std::pair<int32, int32> key(window->ID(), note.id);
		auto found = fNoteSurfaces.find(key);
		int32 id;
		if (found != fNoteSurfaces.end())
			id = found->second;
		else {
			id = fNextNoteSurface--;
			fNoteSurfaces[key] = id;
		}
		SurfaceSpec spec;
		spec.role = SURFACE_NOTE;
		spec.frame = note.frame.OffsetBy(content.left, content.top);
		spec.title = "Desktop note";
		spec.window = window->ID();
		rgb_color color = fDesktop.DesktopColor(fDesktop.CurrentWorkspace());
		spec.desktopColor = ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
		shown->insert(id);
		_Show(id, spec, false);
	}
}


void
SurfacePresenter::_FollowDragImage(std::set<int32>* shown)
{
	const DragImage* image = fDesktop.Router().ShownDragImage();
	if (image == NULL || !fBackend.ShowsDragImage())
		return;
	SurfaceSpec spec;
	spec.role = SURFACE_DRAG_IMAGE;
	spec.frame = image->Bounds();
	spec.opaque = false;
	spec.title = "drag";
	bool mapped = fSurfaces.count(kDragImageSurface) != 0;
	_Show(kDragImageSurface, spec, false);
	shown->insert(kDragImageSurface);
	// A new session may bring another image of the same size.
	int32 session = fDesktop.Router().DragSessionID();
	if (!mapped || fDragSession != session) {
		fDragSession = session;
		auto found = fSurfaces.find(kDragImageSurface);
		if (found != fSurfaces.end())
			found->second.pending = Region(IntRect{0, 0, spec.frame.Width(),
				spec.frame.Height()});
	}
}


void
SurfacePresenter::_Follow()
{
	std::set<int32> shown;
	const WindowStack& windows = fDesktop.Windows();
	for (int32 i = 0; i < windows.CountWindows(); i++) {
		ServerWindow* window = windows.WindowAt(i);
		if (fMode == PRESENT_NOTES && window->IsDesktop()) {
			_FollowNotes(window, &shown);
			continue;
		}
		SurfaceSpec spec;
		if (!SpecFor(window, &spec))
			continue;
		shown.insert(window->ID());
		_Show(window->ID(), spec, window->ID() == fDesktop.ActiveWindow());
	}
	_FollowDragImage(&shown);
	for (auto it = fSurfaces.begin(); it != fSurfaces.end();) {
		if (shown.count(it->first) != 0) {
			++it;
			continue;
		}
		fBackend.UnmapSurface(it->first);
		it = fSurfaces.erase(it);
	}
	for (auto it = fNoteSurfaces.begin(); it != fNoteSurfaces.end();) {
		if (fSurfaces.count(it->second) == 0)
			it = fNoteSurfaces.erase(it);
		else
			++it;
	}
}


void
SurfacePresenter::_Draw(int32 id, const ServerWindow* window, Shown& shown)
{
	SurfaceTarget target;
	Region stale;
	if (!fBackend.BeginSurfaceFrame(id, &target, &stale))
		return;
	Region area(shown.pending);
	area.Include(stale);
	area.IntersectWith(IntRect{0, 0, target.width, target.height});
	_DrawInto(window, shown, target, area);
	fBackend.EndSurfaceFrame(id, shown.pending);
	fFramesDrawn++;
	fPixelsDrawn += area.Area();
	shown.pending.MakeEmpty();
}


void
SurfacePresenter::_DrawNote(const ServerWindow* window, const Shown& shown,
	const SurfaceTarget& target, const Region& area) const
{
	// The window's content at the note's place.
	const IntRect& frame = shown.spec.frame;
	const IntRect& content = window->Content();
	int32 dx = frame.left - content.left;
	int32 dy = frame.top - content.top;
	PixelBuffer* buffer = window->Buffer();
	IntRect covered{0, 0, 0, 0};
	if (buffer != NULL) {
		covered = IntRect{-dx, -dy, -dx + std::min(buffer->Width(), content.Width()),
			-dy + std::min(buffer->Height(), content.Height())};
	}
	Region copied(covered);
	copied.IntersectWith(area);
	for (int32 i = 0; i < copied.CountRects(); i++) {
		IntRect rect = copied.RectAt(i);
		pixman_image_composite32(PIXMAN_OP_SRC, buffer->Image(), NULL, target.image,
			rect.left + dx, rect.top + dy, 0, 0, rect.left, rect.top, rect.Width(),
			rect.Height());
	}
	Region uncovered(area);
	uncovered.Exclude(covered);
	if (!uncovered.IsEmpty())
		FillRegion(target.image, uncovered, uncovered, Compositor::kUncoveredContentColor);
}


void
SurfacePresenter::_DrawInto(const ServerWindow* window, const Shown& shown,
	const SurfaceTarget& target, const Region& area) const
{
	if (shown.spec.role == SURFACE_NOTE) {
		_DrawNote(window, shown, target, area);
		return;
	}
	if (shown.spec.role == SURFACE_DRAG_IMAGE) {
		pixman_color_t none = {0, 0, 0, 0};
		pixman_box32_t box = {0, 0, target.width, target.height};
		pixman_image_fill_boxes(PIXMAN_OP_SRC, target.image, &none, 1, &box);
		if (fDesktop.Router().ShownDragImage() != NULL)
			fDesktop.Router().ShownDragImage()->DrawAlone(target.image);
		return;
	}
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
