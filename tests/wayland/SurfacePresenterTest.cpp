// SurfacePresenter on a recording backend: which windows become surfaces of
// which role, that each surface draws only its own damage and only when its
// backend is ready, and that input on a surface reaches only its window.
#include "DesktopFixture.h"
#include "HeadlessBackend.h"
#include "SurfacePresenter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>

namespace {

// A backend that keeps each surface's pixels in memory and records what it
// is told; a surface takes a frame only while ready.
class RecordingSurfaces : public HeadlessBackend {
public:
	struct Shown {
		SurfaceSpec spec;
		std::unique_ptr<PixelBuffer> pixels;
		pixman_image_t* image = NULL;
		bool ready = true;
		int32 frames = 0;
		Region lastDamage;
		uint64 client = 0;  // the client buffer shown without a copy
		IntRect area = {0, 0, 0, 0};
	};

	~RecordingSurfaces() override
	{
		for (auto& entry : shown)
			_Release(entry.second);
	}

	bool PresentsSurfaces() const override { return true; }
	status_t MapSurface(int32 id, const SurfaceSpec& spec) override
	{
		Shown& surface = shown[id];
		surface.spec = spec;
		maps++;
		return B_OK;
	}
	void ConfigureSurface(int32 id, const SurfaceSpec& spec) override
	{
		shown[id].spec = spec;
		configures++;
	}
	void UnmapSurface(int32 id) override
	{
		_Release(shown[id]);
		shown.erase(id);
	}
	bool BeginSurfaceFrame(int32 id, SurfaceTarget* target, Region* stale) override
	{
		Shown& surface = shown[id];
		if (!surface.ready)
			return false;
		int32 width = surface.spec.frame.Width();
		int32 height = surface.spec.frame.Height();
		if (surface.pixels == NULL || surface.pixels->Width() != width
			|| surface.pixels->Height() != height) {
			_Release(surface);
			PixelBuffer* buffer = NULL;
			EXPECT_EQ(B_OK, PixelBuffer::CreateInMemory(width, height, &buffer));
			surface.pixels.reset(buffer);
			surface.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
				buffer->Bits(), buffer->Stride());
		}
		target->image = surface.image;
		target->bits = surface.pixels->Bits();
		target->width = width;
		target->height = height;
		target->stride = surface.pixels->Stride();
		// One buffer, always up to date: nothing stale.
		stale->MakeEmpty();
		return true;
	}
	void EndSurfaceFrame(int32 id, const Region& damage) override
	{
		shown[id].frames++;
		shown[id].lastDamage = damage;
	}

	uint32 PixelAt(int32 id, int32 x, int32 y) { return shown[id].pixels->PixelAt(x, y); }

	// Client buffers shown without a copy, when direct is true.
	status_t ShowClientPixels(int32 id, const ClientBuffer& buffer, const IntRect& area,
		const Region& damage) override
	{
		if (!direct)
			return B_UNSUPPORTED;
		shown[id].frames++;
		shown[id].lastDamage = damage;
		shown[id].client = buffer.key;
		shown[id].area = area;
		read.insert(buffer.key);
		return B_OK;
	}
	bool ReadsClientBuffer(uint64 key) const override { return read.count(key) != 0; }
	void ForgetClientBuffer(uint64 key) override
	{
		read.erase(key);
		forgotten.insert(key);
	}

	bool direct = false;
	std::set<uint64> read;
	std::set<uint64> forgotten;

	std::map<int32, Shown> shown;
	int32 maps = 0;
	int32 configures = 0;

private:
	void _Release(Shown& surface)
	{
		if (surface.image != NULL)
			pixman_image_unref(surface.image);
		surface.image = NULL;
	}
};

class SurfacePresenterTest : public DesktopFixture {
protected:
	void SetUp() override
	{
		DesktopFixture::SetUp();
		BackendOptions options;
		options.width = 400;
		options.height = 300;
		ASSERT_EQ(B_OK, backend.Init(options));
		presenter.reset(new SurfacePresenter(desktop, backend, PRESENT_DESKTOP));
	}

	RecordingSurfaces backend;
	std::unique_ptr<SurfacePresenter> presenter;
};

}  // namespace

TEST_F(SurfacePresenterTest, RolesFollowTheWindows)
{
	int32 desk = Open(IntRect{0, 0, 400, 300}, Pixel(0, 80, 0), DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	int32 window = Open(IntRect{50, 60, 150, 110}, Pixel(200, 0, 0));
	int32 menu = Open(IntRect{60, 70, 100, 120}, Pixel(0, 0, 200), DS_FLOATING_ALL_WINDOW_FEEL,
		0, 0, DS_NO_BORDER_WINDOW_LOOK);
	presenter->Present();

	ASSERT_EQ(3u, backend.shown.size());
	EXPECT_EQ(SURFACE_BACKGROUND, backend.shown[desk].spec.role);
	EXPECT_TRUE(backend.shown[desk].spec.frame == (IntRect{0, 0, 400, 300}));
	EXPECT_EQ(SURFACE_POPUP, backend.shown[menu].spec.role);

	const SurfaceSpec& spec = backend.shown[window].spec;
	EXPECT_EQ(SURFACE_TOPLEVEL, spec.role);
	EXPECT_EQ("window", spec.title);
	// The surface holds the frame and the content; the content is where the
	// window's is within it, and the tab may be moved by.
	DecoratorLayout layout = desktop.FindWindow(window)->Layout(desktop.GetDecorator());
	int32 dx = layout.content.left - spec.frame.left;
	int32 dy = layout.content.top - spec.frame.top;
	EXPECT_GT(dy, 0);
	EXPECT_EQ(Pixel(200, 0, 0), backend.PixelAt(window, dx + 5, dy + 5));
	EXPECT_TRUE(spec.moveArea.Contains(layout.tab.right - 2 - spec.frame.left,
		layout.tab.top + 2 - spec.frame.top));
	EXPECT_FALSE(spec.moveArea.Contains(dx + 5, dy + 5));
	EXPECT_EQ(Pixel(0, 80, 0), backend.PixelAt(desk, 5, 5));
	// Beside the tab the surface is clear.
	EXPECT_FALSE(spec.opaque);
	EXPECT_EQ(0u, backend.PixelAt(window, spec.frame.Width() - 1, 0));

	// Hidden: unmapped; shown again: mapped again; gone: unmapped.
	ASSERT_EQ(B_OK, desktop.ShowWindow(1, window, true));
	presenter->Present();
	EXPECT_EQ(0u, backend.shown.count(window));
	ASSERT_EQ(B_OK, desktop.ShowWindow(1, window, false));
	presenter->Present();
	EXPECT_EQ(1u, backend.shown.count(window));
	ASSERT_EQ(B_OK, desktop.DeleteWindow(1, window));
	presenter->Present();
	EXPECT_EQ(0u, backend.shown.count(window));
}

TEST_F(SurfacePresenterTest, AModalOrFloatingWindowNamesTheApplicationsTopWindowAsItsParent)
{
	int32 first = Open(IntRect{10, 30, 110, 80}, Pixel(200, 0, 0));
	int32 second = Open(IntRect{150, 30, 250, 80}, Pixel(0, 200, 0));
	int32 other = Open(IntRect{10, 150, 110, 200}, Pixel(0, 0, 200), DS_NORMAL_WINDOW_FEEL, 0,
		0, DS_TITLED_WINDOW_LOOK, 2);
	int32 alert = Open(IntRect{100, 100, 200, 150}, Pixel(90, 90, 90), DS_MODAL_APP_WINDOW_FEEL,
		0, 0, DS_MODAL_WINDOW_LOOK);
	int32 palette = Open(IntRect{260, 100, 300, 150}, Pixel(90, 90, 0),
		DS_FLOATING_APP_WINDOW_FEEL, 0, 0, DS_FLOATING_WINDOW_LOOK);
	int32 lone = Open(IntRect{260, 200, 300, 250}, Pixel(0, 90, 90), DS_MODAL_APP_WINDOW_FEEL,
		0, 0, DS_MODAL_WINDOW_LOOK, 3);
	presenter->Present();

	// The application's topmost normal window, never another's.
	EXPECT_EQ(second, backend.shown[alert].spec.parent);
	EXPECT_EQ(second, backend.shown[palette].spec.parent);
	EXPECT_EQ(SURFACE_TOPLEVEL, backend.shown[alert].spec.role);
	// Normal windows, and a modal one of a client with no other, have none.
	for (int32 window : {first, second, other, lone})
		EXPECT_EQ(-1, backend.shown[window].spec.parent) << window;

	// The first raised: it is the parent now; hidden: the second again.
	ASSERT_EQ(B_OK, desktop.ActivateWindow(1, first, true));
	presenter->Present();
	EXPECT_EQ(first, backend.shown[alert].spec.parent);
	ASSERT_EQ(B_OK, desktop.ShowWindow(1, first, true));
	presenter->Present();
	EXPECT_EQ(second, backend.shown[alert].spec.parent);
}

TEST_F(SurfacePresenterTest, EachSurfaceDrawsOnlyItsOwnDamageWhenItsBackendIsReady)
{
	int32 desk = Open(IntRect{0, 0, 400, 300}, Pixel(0, 80, 0), DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	int32 window = Open(IntRect{50, 60, 150, 110}, Pixel(200, 0, 0));
	presenter->Present();
	int32 desktopFrames = backend.shown[desk].frames;
	int64 pixels = presenter->PixelsDrawn();

	// Ten by ten pixels of the window's content change: that surface draws
	// those hundred pixels, the background nothing.
	IntRect changed{20, 10, 30, 20};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, window, &changed, 1));
	presenter->Present();
	EXPECT_EQ(desktopFrames, backend.shown[desk].frames);
	EXPECT_EQ(100, presenter->PixelsDrawn() - pixels);
	EXPECT_EQ(100, backend.shown[window].lastDamage.Area());

	// Not ready: the damage waits, and is drawn once it is.
	backend.shown[desk].ready = false;
	IntRect corner{0, 0, 8, 8};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, desk, &corner, 1));
	presenter->Present();
	EXPECT_EQ(desktopFrames, backend.shown[desk].frames);
	backend.shown[desk].ready = true;
	presenter->Present();
	EXPECT_EQ(desktopFrames + 1, backend.shown[desk].frames);
	EXPECT_EQ(64, backend.shown[desk].lastDamage.Area());

	// Nothing changed: nothing drawn.
	int32 frames = backend.shown[window].frames;
	presenter->Present();
	EXPECT_EQ(frames, backend.shown[window].frames);

	// A move of a toplevel is the surface's only: no redraw.
	ASSERT_EQ(B_OK, desktop.MoveWindow(1, window, 80, 90));
	int32 configures = backend.configures;
	presenter->Present();
	EXPECT_EQ(configures + 1, backend.configures);
}

TEST_F(SurfacePresenterTest, InputOnASurfaceReachesOnlyItsWindow)
{
	int32 desk = Open(IntRect{0, 0, 400, 300}, Pixel(0, 80, 0), DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	int32 window = Open(IntRect{50, 60, 150, 110}, Pixel(200, 0, 0));
	presenter->Present();
	sink.Clear();

	// The point lies in the window's content in the server's model, but the
	// press fell on the background's surface: the Desktop window gets it.
	InputEvent press;
	press.type = INPUT_MOUSE_DOWN;
	press.x = 60;
	press.y = 70;
	press.buttons = DS_PRIMARY_MOUSE_BUTTON;
	press.when = 1000000;
	press.window = desk;
	desktop.HandleInput(press);
	std::vector<WindowEvent> downs = sink.Of(B_MOUSE_DOWN);
	ASSERT_EQ(1u, downs.size());
	EXPECT_EQ(desk, downs[0].window);
	InputEvent release = press;
	release.type = INPUT_MOUSE_UP;
	release.buttons = 0;
	desktop.HandleInput(release);

	// A close request of the outer desktop reaches the window as its quit.
	sink.Clear();
	InputEvent close;
	close.type = INPUT_CLOSE_WINDOW;
	close.window = window;
	desktop.HandleInput(close);
	ASSERT_EQ(1u, sink.Of(B_QUIT_REQUESTED).size());
	EXPECT_EQ(window, sink.Of(B_QUIT_REQUESTED)[0].window);
}

TEST_F(SurfacePresenterTest, CapturesShowOnlyTheDesktopWindowsTransparentElsewhere)
{
	// The Desktop covers the left part of the screen only; a window lies
	// over it in the server's model, where the outer desktop does not show
	// it.
	int32 desk = Open(IntRect{0, 0, 300, 300}, Pixel(0, 80, 0), DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	Open(IntRect{50, 60, 150, 110}, Pixel(200, 0, 0));
	presenter->Present();
	ASSERT_EQ(2u, backend.shown.size());

	PixelBuffer* capture = NULL;
	ASSERT_EQ(B_OK, desktop.Capture(BRect(40, 50, 349, 119), &capture));
	std::unique_ptr<PixelBuffer> owned(capture);
	EXPECT_TRUE(capture->HasAlpha());
	// Under the window, and beside it: the Desktop's pixels, opaque.
	EXPECT_EQ(Pixel(0, 80, 0), capture->PixelAt(0, 0));
	EXPECT_EQ(Pixel(0, 80, 0), capture->PixelAt(60, 30));
	EXPECT_EQ(Pixel(0, 80, 0), capture->PixelAt(259, 69));
	// Where no desktop window lies: nothing, not the desktop colour.
	EXPECT_EQ(0u, capture->PixelAt(260, 0));
	EXPECT_EQ(0u, capture->PixelAt(309, 69));

	// Without the Desktop a capture holds nothing at all.
	ASSERT_EQ(B_OK, desktop.DeleteWindow(1, desk));
	presenter->Present();
	ASSERT_EQ(B_OK, desktop.Capture(BRect(60, 70, 60, 70), &capture));
	owned.reset(capture);
	EXPECT_EQ(0u, capture->PixelAt(0, 0));
}

// A Desktop presented in notes mode, and the recording backend.
class NotesModeTest : public DesktopFixture {
protected:
	void SetUp() override
	{
		DesktopFixture::SetUp();
		BackendOptions options;
		ASSERT_EQ(B_OK, backend.Init(options));
		presenter.reset(new SurfacePresenter(desktop, backend, PRESENT_NOTES));
	}

	RecordingSurfaces backend;
	std::unique_ptr<SurfacePresenter> presenter;
};

TEST_F(NotesModeTest, TheDesktopsContentHasAlphaAndItsColourIsNotShown)
{
	// A half-transparent pixel of the Desktop, a transparent one, and an
	// opaque window's pixel.
	int32 desk = Open(IntRect{0, 0, 400, 300}, 0x80402010, DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	int32 window = Open(IntRect{50, 60, 150, 110}, 0x00c80000);
	EXPECT_TRUE(desktop.ContentHasAlpha(desktop.FindWindow(desk)));
	EXPECT_TRUE(desktop.FindWindow(desk)->Buffer()->HasAlpha());
	EXPECT_FALSE(desktop.ContentHasAlpha(desktop.FindWindow(window)));
	EXPECT_EQ(0, desktop.ShownDesktopColor(0).alpha);
	EXPECT_EQ(desktop.DesktopColor(0).blue, desktop.ShownDesktopColor(0).blue);

	// A capture keeps the Desktop's alpha as it is.
	PixelBuffer* capture = NULL;
	ASSERT_EQ(B_OK, desktop.Capture(BRect(60, 70, 61, 70), &capture));
	std::unique_ptr<PixelBuffer> owned(capture);
	EXPECT_EQ(0x80402010u, capture->PixelAt(0, 0));

	// New buffers of the Desktop keep the alpha.
	PixelBuffer* buffer = Solid(400, 300, 0);
	ASSERT_EQ(B_OK, desktop.SetBuffer(1, desk, buffer, false));
	EXPECT_TRUE(desktop.FindWindow(desk)->Buffer()->HasAlpha());
}

TEST_F(NotesModeTest, EachNoteIsASurfaceCutFromTheDesktop)
{
	// The Desktop's content lies at (10, 20) of the screen; its pixel (x, y)
	// is 0x80 alpha with x and y in its colours.
	int32 desk = Open(IntRect{10, 20, 400, 300}, 0, DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	PixelBuffer* content = desktop.FindWindow(desk)->Buffer();
	for (int32 y = 0; y < content->Height(); y++) {
		for (int32 x = 0; x < content->Width(); x++)
			content->Bits()[y * (content->Stride() / 4) + x] = 0x80000000 | (x << 8) | y;
	}
	int32 window = Open(IntRect{50, 60, 150, 110}, Pixel(200, 0, 0));
	presenter->Present();
	// No notes yet: the Desktop shows nothing, the window is a toplevel.
	ASSERT_EQ(1u, backend.shown.size());
	EXPECT_EQ(SURFACE_TOPLEVEL, backend.shown.begin()->second.spec.role);

	// Two notes; the second with a dragger beside it.
	std::vector<DesktopNote> notes(2);
	notes[0].id = 7;
	notes[0].shape.Include(IntRect{30, 40, 90, 60});
	notes[1].id = 9;
	notes[1].shape.Include(IntRect{100, 100, 150, 120});
	notes[1].shape.Include(IntRect{150, 112, 158, 120});
	for (DesktopNote& note : notes)
		note.frame = note.shape.Bounds();
	ASSERT_EQ(B_OK, desktop.SetNotes(1, desk, std::vector<DesktopNote>(notes)));
	EXPECT_EQ(B_BAD_VALUE, desktop.SetNotes(1, window, std::vector<DesktopNote>(notes)));
	EXPECT_EQ(B_BAD_VALUE, desktop.SetNotes(2, desk, std::vector<DesktopNote>(notes)));
	presenter->Present();
	ASSERT_EQ(3u, backend.shown.size());
	int32 first = presenter->NoteSurface(desk, 7);
	int32 second = presenter->NoteSurface(desk, 9);
	ASSERT_GE(first, SurfacePresenter::kFirstNoteSurface);
	ASSERT_GE(second, SurfacePresenter::kFirstNoteSurface);
	const SurfaceSpec& spec = backend.shown[first].spec;
	EXPECT_EQ(SURFACE_NOTE, spec.role);
	EXPECT_EQ(desk, spec.window);
	EXPECT_FALSE(spec.opaque);
	EXPECT_TRUE(spec.frame == (IntRect{40, 60, 100, 80}));
	// A rectangle takes input everywhere; two only on themselves.
	EXPECT_TRUE(spec.input.IsEmpty());
	const SurfaceSpec& other = backend.shown[second].spec;
	EXPECT_TRUE(other.frame == (IntRect{110, 120, 168, 140}));
	EXPECT_TRUE(other.input.Contains(0, 0));
	EXPECT_TRUE(other.input.Contains(55, 19));
	EXPECT_FALSE(other.input.Contains(55, 5));
	// The pixels are the Desktop's under the note, alpha and all.
	EXPECT_EQ(0x80000000u | (30 << 8) | 40, backend.PixelAt(first, 0, 0));
	EXPECT_EQ(0x80000000u | (89 << 8) | 59, backend.PixelAt(first, 59, 19));

	// A change of the Desktop under a note redraws that note only.
	int32 frames = backend.shown[second].frames;
	IntRect changed{35, 45, 40, 50};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, desk, &changed, 1));
	presenter->Present();
	EXPECT_EQ(25, backend.shown[first].lastDamage.Area());
	EXPECT_EQ(frames, backend.shown[second].frames);

	// A move keeps the surface and shows the pixels of its new place; a
	// note that goes is unmapped, a new one mapped.
	int32 maps = backend.maps;
	notes[0].shape = Region(IntRect{0, 0, 60, 20});
	notes[0].frame = notes[0].shape.Bounds();
	notes[1].id = 11;
	ASSERT_EQ(B_OK, desktop.SetNotes(1, desk, std::vector<DesktopNote>(notes)));
	presenter->Present();
	EXPECT_EQ(first, presenter->NoteSurface(desk, 7));
	EXPECT_TRUE(backend.shown[first].spec.frame == (IntRect{10, 20, 70, 40}));
	EXPECT_EQ(0x80000000u, backend.PixelAt(first, 0, 0));
	EXPECT_EQ(-1, presenter->NoteSurface(desk, 9));
	EXPECT_EQ(0u, backend.shown.count(second));
	EXPECT_EQ(maps + 1, backend.maps);
	ASSERT_EQ(3u, backend.shown.size());

	// Input on a note reaches the Desktop where the note lies.
	sink.Clear();
	InputEvent press;
	press.type = INPUT_MOUSE_DOWN;
	press.x = 15;
	press.y = 25;
	press.buttons = DS_PRIMARY_MOUSE_BUTTON;
	press.when = 1000000;
	press.window = backend.shown[first].spec.window;
	desktop.HandleInput(press);
	ASSERT_EQ(1u, sink.Of(B_MOUSE_DOWN).size());
	EXPECT_EQ(desk, sink.Of(B_MOUSE_DOWN)[0].window);
	EXPECT_EQ(BPoint(5, 5), sink.Of(B_MOUSE_DOWN)[0].where);

	// No notes: nothing but the window.
	ASSERT_EQ(B_OK, desktop.SetNotes(1, desk, std::vector<DesktopNote>()));
	presenter->Present();
	EXPECT_EQ(1u, backend.shown.size());
}

// A client's buffer as the server gets it: a sealed memfd, mapped.
static PixelBuffer* ClientPixels(int32 width, int32 height)
{
	int fd = memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	EXPECT_EQ(0, ftruncate(fd, (off_t)width * height * 4));
	EXPECT_EQ(0, fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK));
	PixelBuffer* buffer = NULL;
	EXPECT_EQ(B_OK, PixelBuffer::MapClientBuffer(fd, width, height, width * 4, &buffer));
	return buffer;
}

TEST_F(NotesModeTest, TheDesktopsBuffersAreShownWithoutACopy)
{
	backend.direct = true;
	WindowSpec spec;
	spec.content = IntRect{0, 0, 400, 300};
	spec.feel = DS_DESKTOP_WINDOW_FEEL;
	spec.look = DS_NO_BORDER_WINDOW_LOOK;
	int32 desk = -1;
	ASSERT_EQ(B_OK,
		desktop.CreateWindow(1, 101, spec, ClientPixels(400, 300), &desk, NULL,
			ClientPixels(400, 300)));
	ServerWindow* window = desktop.FindWindow(desk);
	uint64 first = window->BufferAt(0)->Key();
	uint64 second = window->BufferAt(1)->Key();
	EXPECT_GE(window->BufferAt(0)->ClientFD(), 0);
	// A window's own pixels are copied: its buffer's descriptor is not kept.
	int32 other = -1;
	spec.feel = DS_NORMAL_WINDOW_FEEL;
	spec.content = IntRect{50, 60, 150, 110};
	ASSERT_EQ(B_OK,
		desktop.CreateWindow(1, 101, spec, ClientPixels(100, 50), &other, NULL,
			ClientPixels(100, 50)));
	EXPECT_EQ(-1, desktop.FindWindow(other)->Buffer()->ClientFD());

	std::vector<DesktopNote> notes(1);
	notes[0].id = 3;
	notes[0].shape = Region(IntRect{30, 40, 90, 60});
	notes[0].frame = notes[0].shape.Bounds();
	ASSERT_EQ(B_OK, desktop.SetNotes(1, desk, std::vector<DesktopNote>(notes)));
	presenter->Present();
	int32 note = presenter->NoteSurface(desk, 3);
	ASSERT_GE(note, 0);
	EXPECT_EQ(first, backend.shown[note].client);
	EXPECT_TRUE(backend.shown[note].area == (IntRect{30, 40, 90, 60}));
	EXPECT_EQ(1, presenter->FramesShownDirectly());
	int64 pixels = presenter->PixelsDrawn();

	// A hand-over of the other buffer shows that one, also without a
	// changed pixel; the first is still read until the backend says not.
	IntRect nothing{0, 0, 0, 0};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, desk, &nothing, 1, 1));
	presenter->Present();
	EXPECT_EQ(second, backend.shown[note].client);
	EXPECT_TRUE(backend.ReadsClientBuffer(first));
	// A change under the note: only its damage.
	IntRect changed{35, 45, 40, 50};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, desk, &changed, 1, 0));
	presenter->Present();
	EXPECT_EQ(first, backend.shown[note].client);
	EXPECT_EQ(25, backend.shown[note].lastDamage.Area());
	// The window itself was drawn, the note never.
	EXPECT_EQ(pixels, presenter->PixelsDrawn());
	EXPECT_EQ(3, presenter->FramesShownDirectly());

	// New buffers: the backend forgets the old ones.
	ASSERT_EQ(B_OK,
		desktop.SetBuffer(1, desk, ClientPixels(400, 300), false, ClientPixels(400, 300)));
	EXPECT_EQ(1u, backend.forgotten.count(first));
	EXPECT_EQ(1u, backend.forgotten.count(second));
	presenter->Present();
	EXPECT_EQ(desktop.FindWindow(desk)->Buffer()->Key(), backend.shown[note].client);

	// A backend that cannot show it directly gets frames drawn.
	backend.direct = false;
	IntRect again{30, 40, 35, 45};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, desk, &again, 1, 1));
	presenter->Present();
	EXPECT_GT(presenter->PixelsDrawn(), pixels);
}
