// SurfacePresenter on a recording backend: which windows become surfaces of
// which role, that each surface draws only its own damage and only when its
// backend is ready, and that input on a surface reaches only its window.
#include "DesktopFixture.h"
#include "HeadlessBackend.h"
#include "SurfacePresenter.h"

#include <map>
#include <memory>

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
	int32 menu = Open(IntRect{60, 70, 100, 120}, Pixel(0, 0, 200),
		DS_FLOATING_ALL_WINDOW_FEEL, 0, 0, DS_NO_BORDER_WINDOW_LOOK);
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


// notes mode: the Desktop window is not a surface; each note it names is,
// at the note's place, its pixels cut from the window, its damage only
// what changed within it, its input the window's.
TEST_F(SurfacePresenterTest, InNotesModeEachNoteIsASurfaceCutFromTheDesktop)
{
	// The desktop mode's presenter goes first: it stops listening as it goes.
	presenter.reset();
	presenter.reset(new SurfacePresenter(desktop, backend, PRESENT_NOTES));
	int32 desk = Open(IntRect{0, 0, 400, 300}, Pixel(0, 80, 0), DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	int32 window = Open(IntRect{50, 60, 150, 110}, Pixel(200, 0, 0));
	std::vector<NoteRegion> notes(2);
	notes[0].id = 3;
	notes[0].frame = IntRect{100, 200, 160, 220};
	notes[1].id = 7;
	notes[1].frame = IntRect{300, 20, 330, 40};
	ASSERT_EQ(B_OK, desktop.SetNotes(1, desk, notes));
	// Only a desktop window of the client's has notes.
	EXPECT_EQ(B_BAD_VALUE, desktop.SetNotes(1, window, notes));
	EXPECT_EQ(B_BAD_VALUE, desktop.SetNotes(2, desk, notes));
	presenter->Present();

	EXPECT_EQ(0u, backend.shown.count(desk));
	ASSERT_EQ(1u, backend.shown.count(window));
	std::vector<int32> noteSurfaces;
	for (auto& entry : backend.shown) {
		if (entry.second.spec.role == SURFACE_NOTE)
			noteSurfaces.push_back(entry.first);
	}
	ASSERT_EQ(2u, noteSurfaces.size());
	int32 first = -1;
	for (int32 id : noteSurfaces) {
		EXPECT_NE(window, id);
		EXPECT_EQ(desk, backend.shown[id].spec.window);
		if (backend.shown[id].spec.frame == (IntRect{100, 200, 160, 220}))
			first = id;
	}
	ASSERT_NE(-1, first);
	EXPECT_EQ(Pixel(0, 80, 0), backend.PixelAt(first, 10, 10));

	// What changes within a note is drawn there, what changes elsewhere on
	// the Desktop nowhere.
	int32 frames = backend.shown[first].frames;
	IntRect inside{110, 205, 120, 215};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, desk, &inside, 1));
	IntRect outside{0, 0, 50, 50};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, desk, &outside, 1));
	presenter->Present();
	EXPECT_EQ(frames + 1, backend.shown[first].frames);
	EXPECT_EQ(100, backend.shown[first].lastDamage.Area());

	// A press on the note's surface is the Desktop window's, where it fell.
	sink.Clear();
	InputEvent press;
	press.type = INPUT_MOUSE_DOWN;
	press.x = 105;
	press.y = 210;
	press.buttons = DS_PRIMARY_MOUSE_BUTTON;
	press.when = 1000000;
	press.window = first;
	presenter->TranslateInput(&press);
	EXPECT_EQ(desk, press.window);
	desktop.HandleInput(press);
	std::vector<WindowEvent> downs = sink.Of(B_MOUSE_DOWN);
	ASSERT_EQ(1u, downs.size());
	EXPECT_EQ(desk, downs[0].window);
	EXPECT_EQ(BPoint(105, 210), downs[0].where);
	InputEvent release = press;
	release.type = INPUT_MOUSE_UP;
	release.buttons = 0;
	desktop.HandleInput(release);

	// A note that moved keeps its surface; one that went loses it.
	notes.resize(1);
	notes[0].frame = IntRect{120, 210, 180, 230};
	ASSERT_EQ(B_OK, desktop.SetNotes(1, desk, notes));
	presenter->Present();
	ASSERT_EQ(1u, backend.shown.count(first));
	EXPECT_TRUE(backend.shown[first].spec.frame == (IntRect{120, 210, 180, 230}));
	int32 count = 0;
	for (auto& entry : backend.shown)
		count += entry.second.spec.role == SURFACE_NOTE ? 1 : 0;
	EXPECT_EQ(1, count);
	// The Desktop goes: its notes go with it.
	ASSERT_EQ(B_OK, desktop.DeleteWindow(1, desk));
	presenter->Present();
	EXPECT_EQ(0u, backend.shown.count(first));
}
