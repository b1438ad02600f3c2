// What the surface presenter tells a backend that lays its windows out
// itself where nothing blends (x11): a tabbed toplevel's shape beside its
// clear pixels, a note's desktop colour (followed when it changes), and the
// window the server activates, whose surface then gets the keyboard.
#include "DesktopFixture.h"
#include "HeadlessBackend.h"
#include "SurfacePresenter.h"

#include <map>
#include <vector>

namespace {

// Records what it is told; never ready for a frame (none is needed here).
class SpecRecorder : public HeadlessBackend {
public:
	bool PresentsSurfaces() const override { return true; }
	status_t MapSurface(int32 id, const SurfaceSpec& spec) override
	{
		specs[id] = spec;
		return B_OK;
	}
	void ConfigureSurface(int32 id, const SurfaceSpec& spec) override { specs[id] = spec; }
	void UnmapSurface(int32 id) override { specs.erase(id); }
	void ActivateSurface(int32 id) override { activated.push_back(id); }

	std::map<int32, SurfaceSpec> specs;
	std::vector<int32> activated;
};

class X11PresenterTest : public DesktopFixture {
protected:
	void Start(presentation_mode mode)
	{
		BackendOptions options;
		ASSERT_EQ(B_OK, backend.Init(options));
		presenter.reset(new SurfacePresenter(desktop, backend, mode));
	}

	SpecRecorder backend;
	std::unique_ptr<SurfacePresenter> presenter;
};

}  // namespace

TEST_F(X11PresenterTest, ATabbedWindowsShapeAndTheActiveWindowAreSaid)
{
	Start(PRESENT_DESKTOP);
	int32 first = Open(IntRect{50, 60, 250, 160}, Pixel(200, 0, 0));
	int32 second = Open(IntRect{100, 180, 300, 280}, Pixel(0, 0, 200));
	presenter->Present();
	ASSERT_EQ(1u, backend.specs.count(first));
	const SurfaceSpec& spec = backend.specs[first];
	// The tab is narrower than the window: the shape is not the bounds,
	// and covers the content.
	ASSERT_FALSE(spec.opaque);
	IntRect bounds{0, 0, spec.frame.Width(), spec.frame.Height()};
	EXPECT_LT(spec.shape.Area(), (int64)bounds.Width() * bounds.Height());
	Region content(IntRect{50 - spec.frame.left, 60 - spec.frame.top, 250 - spec.frame.left,
		160 - spec.frame.top});
	content.Exclude(spec.shape);
	EXPECT_TRUE(content.IsEmpty());
	// Its top-left corner, beside the tab's right end, is not in it.
	Region corner(IntRect{bounds.right - 1, 0, bounds.right, 1});
	corner.IntersectWith(spec.shape);
	EXPECT_TRUE(corner.IsEmpty());

	// The window the server activates is given the keyboard.
	backend.activated.clear();
	Click(60, 70);
	presenter->Present();
	ASSERT_FALSE(backend.activated.empty());
	EXPECT_EQ(first, backend.activated.back());
	Click(150, 250);
	presenter->Present();
	EXPECT_EQ(second, backend.activated.back());
}

TEST_F(X11PresenterTest, ANoteCarriesItsWorkspacesDesktopColour)
{
	Start(PRESENT_NOTES);
	int32 desk = Open(IntRect{0, 0, 400, 300}, 0, DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	std::vector<DesktopNote> notes(1);
	notes[0].id = 3;
	notes[0].shape.Include(IntRect{30, 40, 90, 60});
	notes[0].frame = notes[0].shape.Bounds();
	ASSERT_EQ(B_OK, desktop.SetNotes(1, desk, std::move(notes)));
	ASSERT_EQ(B_OK, desktop.SetDesktopColor(0, rgb_color{0x20, 0xa0, 0x60, 255}, false));
	presenter->Present();
	int32 note = presenter->NoteSurface(desk, 3);
	ASSERT_EQ(1u, backend.specs.count(note));
	EXPECT_EQ(SURFACE_NOTE, backend.specs[note].role);
	EXPECT_EQ(0x20a060u, backend.specs[note].desktopColor);

	ASSERT_EQ(B_OK, desktop.SetDesktopColor(0, rgb_color{0x90, 0x20, 0x50, 255}, false));
	presenter->Present();
	EXPECT_EQ(0x902050u, backend.specs[note].desktopColor);
}
