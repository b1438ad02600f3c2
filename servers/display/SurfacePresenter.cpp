#include "SurfacePresenter.h"

#include "Compositor.h"
#include "DragImage.h"
#include "DragSession.h"

#include <Message.h>

#include <ServerProtocol.h>

#include <stdio.h>
#include <string.h>

#include <set>

static bool SameRegion(const Region& one, const Region& other)
{
	Region difference(one);
	difference.Exclude(other);
	Region reverse(other);
	reverse.Exclude(one);
	return difference.IsEmpty() && reverse.IsEmpty();
}

bool SurfaceSpec::operator==(const SurfaceSpec& other) const
{
	if (role != other.role || !(frame == other.frame) || opaque != other.opaque
		|| title != other.title || parent != other.parent || !(resizeArea == other.resizeArea)
		|| window != other.window || desktopColor != other.desktopColor)
		return false;
	return SameRegion(moveArea, other.moveArea) && SameRegion(input, other.input)
		&& SameRegion(shape, other.shape);
}

static DecoratorLayout OffsetLayout(DecoratorLayout layout, int32 dx, int32 dy)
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

SurfacePresenter::SurfacePresenter(Desktop& desktop, Backend& backend, presentation_mode mode) :
	fDesktop(desktop),
	fBackend(backend),
	fMode(mode),
	fNextNoteSurface(kFirstNoteSurface),
	fDragSession(0),
	fFramesDrawn(0),
	fPixelsDrawn(0),
	fDirectFrames(0)
{
	fDesktop.SetDamageListener(this);
	status_t status = fDesktop.PresentNatively(mode);
	if (status != B_OK) {
		fprintf(stderr, "display_server: no screen for captures: %s\n", strerror(status));
	}
}

SurfacePresenter::~SurfacePresenter()
{
	fDesktop.SetDamageListener(NULL);
}

// The window a modal or floating window of an application belongs to: the
// topmost normal window of the same client shown on the workspace; -1 when
// it is no such window or there is none.
static int32 OwnerOf(const ServerWindow* window, const WindowStack& windows, int32 workspace)
{
	switch (window->Feel()) {
		case DS_MODAL_SUBSET_WINDOW_FEEL:
		case DS_MODAL_APP_WINDOW_FEEL:
		case DS_FLOATING_SUBSET_WINDOW_FEEL:
		case DS_FLOATING_APP_WINDOW_FEEL:
			break;
		default:
			return -1;
	}
	for (int32 i = windows.CountWindows() - 1; i >= 0; i--) {
		const ServerWindow* other = windows.WindowAt(i);
		if (other != window && other->Client() == window->Client()
			&& other->Feel() == DS_NORMAL_WINDOW_FEEL
			&& WindowStack::IsVisibleOn(other, workspace))
			return other->ID();
	}
	return -1;
}

bool SurfacePresenter::SpecFor(const ServerWindow* window, SurfaceSpec* spec) const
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
	spec->window = window->ID();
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
	// An alert or a floating window of an application names the window it
	// belongs to, which the compositor keeps it over.
	spec->parent = OwnerOf(window, fDesktop.Windows(), fDesktop.CurrentWorkspace());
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

int32 SurfacePresenter::NoteSurface(int32 window, int32 note) const
{
	auto found = fNoteSurfaces.find(std::make_pair(window, note));
	return found != fNoteSurfaces.end() ? found->second : -1;
}

void SurfacePresenter::WindowDamaged(const ServerWindow* window, const Region& damage)
{
	// The window's own surface, or the notes cut from it.
	for (auto& entry : fSurfaces) {
		Shown& shown = entry.second;
		if (shown.spec.window != window->ID())
			continue;
		Region local(damage);
		const IntRect& frame = shown.spec.frame;
		local.OffsetBy(-frame.left, -frame.top);
		local.IntersectWith(IntRect{0, 0, frame.Width(), frame.Height()});
		shown.pending.Include(local);
	}
}

void SurfacePresenter::Present()
{
	// The server's own screen is composed only when a capture asks for it.
	_Follow();
	std::vector<int32> lost;
	fBackend.TakeLostSurfaces(&lost);
	for (int32 id : lost) {
		auto found = fSurfaces.find(id);
		if (found == fSurfaces.end())
			continue;
		Shown& shown = found->second;
		shown.attached = 0;
		shown.pending = Region(
			IntRect{0, 0, shown.spec.frame.Width(), shown.spec.frame.Height()});
	}
	for (auto& entry : fSurfaces) {
		Shown& shown = entry.second;
		if (shown.spec.role == SURFACE_DRAG_IMAGE) {
			if (!shown.pending.IsEmpty())
				_Draw(NULL, entry.first, shown);
			continue;
		}
		ServerWindow* window = fDesktop.FindWindow(shown.spec.window);
		if (window == NULL)
			continue;
		// A surface that shows a client's buffer shows the one handed over
		// last, even when no pixel changed: the answer to the hand-over
		// waits for the outer desktop to let go of the other.
		bool handedOver = shown.attached != 0 && window->Buffer() != NULL
			&& window->Buffer()->Key() != shown.attached;
		if (!shown.pending.IsEmpty() || handedOver)
			_Draw(window, entry.first, shown);
	}
}

void SurfacePresenter::WindowBuffersGoing(const ServerWindow* window)
{
	for (int32 i = 0; i < 2; i++) {
		PixelBuffer* buffer = window->BufferAt(i);
		if (buffer != NULL && buffer->ClientFD() >= 0)
			fBackend.ForgetClientBuffer(buffer->Key());
	}
	for (auto& entry : fSurfaces) {
		Shown& shown = entry.second;
		if (shown.spec.window != window->ID())
			continue;
		// The new buffers hold what the old ones did; the surface shows the
		// new one at its next frame.
		shown.attached = 0;
		shown.pending = Region(
			IntRect{0, 0, shown.spec.frame.Width(), shown.spec.frame.Height()});
	}
}

// What other programs get as text of a dragged message: its text/plain
// data, else the text a replicant's archive keeps (a note's).
static std::string TextOf(const SharedData& message)
{
	BMessage unflattened;
	if (unflattened.Unflatten((const char*)message.Bytes(), message.Size()) != B_OK)
		return "";
	const void* data = NULL;
	ssize_t size = 0;
	if (unflattened.FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK && size > 0)
		return std::string((const char*)data, (size_t)size);
	const char* text = NULL;
	if (unflattened.FindString("text", &text) == B_OK)
		return text;
	return "";
}

bool SurfacePresenter::CarryDrag(const DragSession& drag)
{
	// Dropped on the bare desktop, it lands on the Desktop window (notes
	// mode); in desktop mode the background surface takes it itself.
	int32 dropWindow = -1;
	const WindowStack& windows = fDesktop.Windows();
	for (int32 i = 0; i < windows.CountWindows() && fMode == PRESENT_NOTES; i++) {
		ServerWindow* window = windows.WindowAt(i);
		if (window->IsDesktop()
			&& WindowStack::IsVisibleOn(window, fDesktop.CurrentWorkspace())) {
			dropWindow = window->ID();
			break;
		}
	}
	return fBackend.StartDrag(drag.Image(), drag.Message(), TextOf(drag.Message()), dropWindow)
		== B_OK;
}

// Whether the surface can show the window's buffer itself: a desktop
// window's pair of buffers, whose descriptors the Desktop kept, as the
// background (the surface is the content) or as a note lying inside it.
bool SurfacePresenter::_CanShowDirectly(const ServerWindow* window, const Shown& shown,
	IntRect* area) const
{
	PixelBuffer* buffer = window->Buffer();
	if (!shown.direct || buffer == NULL || buffer->ClientFD() < 0)
		return false;
	int32 width = shown.spec.frame.Width();
	int32 height = shown.spec.frame.Height();
	if (shown.note)
		*area = IntRect{shown.sourceX, shown.sourceY, shown.sourceX + width,
			shown.sourceY + height};
	else if (shown.spec.role == SURFACE_BACKGROUND && window->Content() == shown.spec.frame)
		*area = IntRect{0, 0, width, height};
	else
		return false;
	return area->left >= 0 && area->top >= 0 && area->right <= buffer->Width()
		&& area->bottom <= buffer->Height();
}

// True when the surface shows (or will show, once the backend can take it)
// the client's buffer directly; false to draw its frame instead.
bool SurfacePresenter::_ShowDirectly(const ServerWindow* window, int32 surface, Shown& shown)
{
	IntRect area;
	if (!_CanShowDirectly(window, shown, &area)) {
		shown.attached = 0;
		return false;
	}
	PixelBuffer* buffer = window->Buffer();
	ClientBuffer client;
	client.fd = buffer->ClientFD();
	client.width = buffer->Width();
	client.height = buffer->Height();
	client.stride = buffer->Stride();
	client.alpha = buffer->HasAlpha();
	client.key = buffer->Key();
	// The first buffer shown this way replaces whatever was drawn.
	Region damage(shown.pending);
	if (shown.attached == 0)
		damage = Region(IntRect{0, 0, area.Width(), area.Height()});
	status_t status = fBackend.ShowClientPixels(surface, client, area, damage);
	if (status == B_UNSUPPORTED) {
		shown.direct = false;
		shown.attached = 0;
		return false;
	}
	if (status == B_OK) {
		shown.attached = buffer->Key();
		shown.pending.MakeEmpty();
		fDirectFrames++;
	}
	return true;
}

void SurfacePresenter::_Show(int32 surface, const SurfaceSpec& spec, bool active, bool note,
	int32 sourceX, int32 sourceY, std::set<int32>& shown)
{
	IntRect whole{0, 0, spec.frame.Width(), spec.frame.Height()};
	auto found = fSurfaces.find(surface);
	if (found == fSurfaces.end()) {
		status_t status = fBackend.MapSurface(surface, spec);
		if (status != B_OK) {
			fprintf(stderr, "display_server: cannot show %s %d (\"%s\"): %s\n",
				note ? "the note of window" : "window", (int)spec.window, spec.title.c_str(),
				strerror(status));
			return;
		}
		Shown& added = fSurfaces[surface];
		added.spec = spec;
		added.pending = Region(whole);
		added.active = active;
		added.note = note;
		added.sourceX = sourceX;
		added.sourceY = sourceY;
		shown.insert(surface);
		return;
	}
	shown.insert(surface);
	Shown& existing = found->second;
	if (existing.spec != spec) {
		bool resized = spec.frame.Width() != existing.spec.frame.Width()
			|| spec.frame.Height() != existing.spec.frame.Height();
		fBackend.ConfigureSurface(surface, spec);
		if (resized || spec.title != existing.spec.title || spec.role != existing.spec.role)
			existing.pending = Region(whole);
		existing.spec = spec;
	}
	if (existing.sourceX != sourceX || existing.sourceY != sourceY) {
		// A note that moved shows other pixels of the Desktop.
		existing.sourceX = sourceX;
		existing.sourceY = sourceY;
		existing.pending = Region(whole);
	}
	if (existing.active != active) {
		// The tab shows whether the window is active, and the keyboard goes
		// where it is.
		existing.active = active;
		existing.pending = Region(whole);
		if (active)
			fBackend.ActivateSurface(surface);
	}
}

void SurfacePresenter::_FollowNotes(const ServerWindow* window, std::set<int32>& shown)
{
	const IntRect& content = window->Content();
	for (const DesktopNote& note : fDesktop.NotesOf(window->ID())) {
		if (note.frame.IsEmpty())
			continue;
		SurfaceSpec spec;
		spec.role = SURFACE_NOTE;
		spec.frame = note.frame.OffsetBy(content.left, content.top);
		spec.opaque = false;
		spec.title = window->Title();
		spec.window = window->ID();
		rgb_color color = fDesktop.DesktopColor(fDesktop.CurrentWorkspace());
		spec.desktopColor = ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
		Region local(note.shape);
		local.OffsetBy(-note.frame.left, -note.frame.top);
		if (local.Area() != (int64)note.frame.Width() * note.frame.Height())
			spec.input = local;
		auto key = std::make_pair(window->ID(), note.id);
		auto found = fNoteSurfaces.find(key);
		int32 surface;
		if (found != fNoteSurfaces.end())
			surface = found->second;
		else {
			surface = fNextNoteSurface++;
			if (fNextNoteSurface < kFirstNoteSurface)
				fNextNoteSurface = kFirstNoteSurface;
			fNoteSurfaces[key] = surface;
		}
		_Show(surface, spec, false, true, note.frame.left, note.frame.top, shown);
	}
}

void SurfacePresenter::_FollowDragImage(std::set<int32>& shown)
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
	_Show(kDragImageSurface, spec, false, false, 0, 0, shown);
	// A new session may bring another image of the same size.
	int32 session = fDesktop.Router().DragSessionID();
	auto found = fSurfaces.find(kDragImageSurface);
	if (found != fSurfaces.end() && (!mapped || fDragSession != session)) {
		fDragSession = session;
		found->second.pending = Region(IntRect{0, 0, spec.frame.Width(), spec.frame.Height()});
	}
}

void SurfacePresenter::_Follow()
{
	std::set<int32> shown;
	const WindowStack& windows = fDesktop.Windows();
	for (int32 i = 0; i < windows.CountWindows(); i++) {
		ServerWindow* window = windows.WindowAt(i);
		if (fMode == PRESENT_NOTES && window->IsDesktop()) {
			if (WindowStack::IsVisibleOn(window, fDesktop.CurrentWorkspace()))
				_FollowNotes(window, shown);
			continue;
		}
		SurfaceSpec spec;
		if (!SpecFor(window, &spec))
			continue;
		_Show(window->ID(), spec, window->ID() == fDesktop.ActiveWindow(), false, 0, 0, shown);
	}
	_FollowDragImage(shown);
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

void SurfacePresenter::_Draw(const ServerWindow* window, int32 surface, Shown& shown)
{
	if (window != NULL && _ShowDirectly(window, surface, shown))
		return;
	SurfaceTarget target;
	Region stale;
	if (!fBackend.BeginSurfaceFrame(surface, &target, &stale))
		return;
	Region area(shown.pending);
	area.Include(stale);
	area.IntersectWith(IntRect{0, 0, target.width, target.height});
	if (shown.spec.role == SURFACE_DRAG_IMAGE) {
		pixman_color_t none = {0, 0, 0, 0};
		pixman_box32_t box = {0, 0, target.width, target.height};
		pixman_image_fill_boxes(PIXMAN_OP_SRC, target.image, &none, 1, &box);
		const DragImage* image = fDesktop.Router().ShownDragImage();
		if (image != NULL)
			image->DrawAlone(target.image);
	} else if (shown.note)
		_DrawNoteInto(window, shown, target, area);
	else
		_DrawInto(window, shown, target, area);
	fBackend.EndSurfaceFrame(surface, shown.pending);
	fFramesDrawn++;
	fPixelsDrawn += area.Area();
	shown.pending.MakeEmpty();
}

void SurfacePresenter::_DrawInto(const ServerWindow* window, const Shown& shown,
	const SurfaceTarget& target, const Region& area) const
{
	const IntRect& frame = shown.spec.frame;
	DecoratorLayout layout = OffsetLayout(window->Layout(fDesktop.GetDecorator()), -frame.left,
		-frame.top);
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
					(const uint8*)buffer->Bits()
						+ (size_t)(sourceY + y - rect.top) * buffer->Stride()
						+ (size_t)sourceX * 4,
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

void SurfacePresenter::_DrawNoteInto(const ServerWindow* window, const Shown& shown,
	const SurfaceTarget& target, const Region& area) const
{
	// The note's pixels of the Desktop's content; clear past its buffer.
	PixelBuffer* buffer = window->Buffer();
	Region copied(area);
	if (buffer != NULL) {
		copied.IntersectWith(IntRect{-shown.sourceX, -shown.sourceY,
			buffer->Width() - shown.sourceX, buffer->Height() - shown.sourceY});
	} else
		copied.MakeEmpty();
	for (int32 i = 0; i < copied.CountRects(); i++) {
		IntRect rect = copied.RectAt(i);
		int32 sourceX = shown.sourceX + rect.left;
		int32 sourceY = shown.sourceY + rect.top;
		if (buffer->HasAlpha()) {
			// Premultiplied both: rows are plain copies.
			size_t bytes = (size_t)rect.Width() * 4;
			for (int32 y = rect.top; y < rect.bottom; y++) {
				memcpy((uint8*)target.bits + (size_t)y * target.stride + (size_t)rect.left * 4,
					(const uint8*)buffer->Bits()
						+ (size_t)(sourceY + y - rect.top) * buffer->Stride()
						+ (size_t)sourceX * 4,
					bytes);
			}
		} else {
			pixman_image_composite32(PIXMAN_OP_SRC, buffer->Image(), NULL, target.image,
				sourceX, sourceY, 0, 0, rect.left, rect.top, rect.Width(), rect.Height());
		}
	}
	Region clear(area);
	clear.Exclude(copied);
	if (clear.IsEmpty())
		return;
	pixman_color_t none = {0, 0, 0, 0};
	pixman_image_t* fill = pixman_image_create_solid_fill(&none);
	for (int32 i = 0; i < clear.CountRects(); i++) {
		IntRect rect = clear.RectAt(i);
		pixman_image_composite32(PIXMAN_OP_SRC, fill, NULL, target.image, 0, 0, 0, 0, rect.left,
			rect.top, rect.Width(), rect.Height());
	}
	pixman_image_unref(fill);
}
