// The x11 backend's note windows (notes mode), driven in the test's own
// process on a real X11 desktop (Xvfb with Openbox): a note is a desktop-type
// window on every desktop, out of task bars and pagers, taking input only
// on itself; a foreign desktop window raised over it does not hide it; with
// a compositor it blends for real, and without one what lies under it is a
// copy of the root window's background, which follows the wallpaper, or
// where none is set the picture the desktop's settings name; a note lies
// on an output it names, is hidden while none holds it and comes back,
// never moved.
#include "X11Fixture.h"
#include "X11Backend.h"
#include "X11DesktopSettings.h"
#include "X11RootBackground.h"
#include "X11Window.h"

#include <PngImage.h>

#include <xcb/shape.h>

#include <fstream>

using namespace x11_test;

namespace {

const uint32 kRootColor = 0x4060a0;
const uint32 kNoteColor = 0xe0c040;
const IntRect kNote = {100, 80, 180, 110};

class X11NoteWindowTest : public ::testing::Test {
protected:
	void Start(X11Session::compositor_kind compositor = X11Session::NO_COMPOSITOR,
		int64_t rootColor = kRootColor)
	{
		std::string missing = X11Session::MissingTools(compositor);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fX11.reset(new X11Session(fSession.Root()));
		ASSERT_TRUE(fX11->Start(640, 480, compositor, rootColor)) << fX11->Error();
		BackendOptions options;
		options.mode = PRESENT_NOTES;
		ASSERT_EQ(B_OK, fBackend.Init(options)) << X11Backend::LastError();
	}

	// Handles what the X server sent, as the server's loop would.
	void Pump()
	{
		std::vector<InputEvent> events;
		fBackend.TakeEvents(&events);
		fEvents.insert(fEvents.end(), events.begin(), events.end());
	}

	bool WaitPumping(const std::function<bool()>& condition)
	{
		return WaitUntil([&] {
			Pump();
			return condition();
		});
	}

	// Shows a note whose pixels are one colour (0xAARRGGBB, premultiplied),
	// on a desktop of that colour.
	void ShowNote(int32 id, const IntRect& frame, uint32 pixel, uint32 desktopColor = 0)
	{
		SurfaceSpec spec;
		spec.role = SURFACE_NOTE;
		spec.frame = frame;
		spec.opaque = false;
		spec.title = "note";
		spec.desktopColor = desktopColor;
		ASSERT_EQ(B_OK, fBackend.MapSurface(id, spec));
		Draw(id, pixel);
	}

	void Draw(int32 id, uint32 pixel)
	{
		SurfaceTarget target;
		Region stale;
		ASSERT_TRUE(
			WaitPumping([&] { return fBackend.BeginSurfaceFrame(id, &target, &stale); }));
		for (int32 y = 0; y < target.height; y++) {
			uint32* row = (uint32*)((uint8*)target.bits + (size_t)y * target.stride);
			for (int32 x = 0; x < target.width; x++)
				row[x] = pixel;
		}
		fBackend.EndSurfaceFrame(id, Region(IntRect{0, 0, target.width, target.height}));
	}

	bool WaitForPixel(int32 x, int32 y, uint32 color, RootImage* image, int32 tolerance = 0)
	{
		return WaitPumping([&] {
			return fX11->Capture(image) && PixelNear(image->PixelAt(x, y), color, tolerance);
		});
	}

	X11Window* Note(int32 id) { return fBackend.FindSurface(id); }

	// A desktop program's own desktop window over the whole screen, in one
	// colour, as xfdesktop or nemo shows one.
	xcb_window_t OpenForeignDesktop(uint32 color)
	{
		xcb_connection_t* connection = fX11->Connection();
		xcb_window_t window = xcb_generate_id(connection);
		uint32 values[] = {color};
		xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, fX11->Root(), 0, 0, 640,
			480, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
			values);
		xcb_atom_t type = fX11->Atom("_NET_WM_WINDOW_TYPE_DESKTOP");
		xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
			fX11->Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
		xcb_map_window(connection, window);
		xcb_flush(connection);
		return window;
	}

	// Raises a window as a click on it makes the window manager raise it.
	void Raise(xcb_window_t window)
	{
		uint32 values[] = {XCB_STACK_MODE_ABOVE};
		xcb_configure_window(fX11->Connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, values);
		xcb_flush(fX11->Connection());
	}

	int CountEvents(input_event_type type) const
	{
		int count = 0;
		for (const InputEvent& event : fEvents)
			count += event.type == type ? 1 : 0;
		return count;
	}

	// The backend's copy of the root window's background at a point: false
	// when it has none.
	bool UnderlayAt(int32 x, int32 y, uint32* pixel)
	{
		const X11RootBackground* root = fBackend.RootBackground();
		if (root == NULL)
			return false;
		uint32 bits = 0xdeadbeef;
		pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, &bits, 4);
		bool drawn = root->Draw(image, 0, 0, IntRect{x, y, x + 1, y + 1});
		pixman_image_unref(image);
		*pixel = bits;
		return drawn;
	}

	// Half of white, premultiplied, over a colour.
	static uint32 HalfWhiteOver(uint32 under)
	{
		uint32 blended = 0;
		for (int shift = 0; shift <= 16; shift += 8) {
			uint32 channel = (under >> shift) & 0xff;
			blended |= (0x80 + channel * 0x7f / 0xff) << shift;
		}
		return blended;
	}

	PrivateSession fSession;
	std::unique_ptr<X11Session> fX11;
	X11Backend fBackend;
	std::vector<InputEvent> fEvents;
};

}  // namespace

#define START(...) \
	do { \
		Start(__VA_ARGS__); \
		if (IsSkipped() || HasFatalFailure()) \
			return; \
	} while (0)

TEST_F(X11NoteWindowTest, ANoteIsADesktopWindowOnEveryDesktopTakingInputOnlyOnItself)
{
	START();
	ShowNote(7, kNote, 0xff000000 | kNoteColor);
	RootImage image;
	ASSERT_TRUE(WaitForPixel(140, 95, kNoteColor, &image))
		<< std::hex << image.PixelAt(140, 95);
	EXPECT_EQ(kRootColor, image.PixelAt(99, 95));
	EXPECT_EQ(kRootColor, image.PixelAt(180, 95));

	xcb_window_t window = Note(7)->Window();
	EXPECT_EQ(std::vector<uint32_t>{fX11->Atom("_NET_WM_WINDOW_TYPE_DESKTOP")},
		fX11->Property(window, "_NET_WM_WINDOW_TYPE"));
	EXPECT_EQ(std::vector<uint32_t>{0xffffffff}, fX11->Property(window, "_NET_WM_DESKTOP"));
	std::vector<uint32_t> states = fX11->Property(window, "_NET_WM_STATE");
	for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
		EXPECT_NE(states.end(), std::find(states.begin(), states.end(), fX11->Atom(state)))
			<< state;
	}
	// It never takes the keyboard (WM_HINTS: its input flag is clear).
	std::vector<uint32_t> hints = fX11->Property(window, "WM_HINTS");
	ASSERT_GE(hints.size(), 2u);
	EXPECT_EQ(0u, hints[1]);
	// Its input region is itself.
	xcb_shape_get_rectangles_reply_t* input = xcb_shape_get_rectangles_reply(fX11->Connection(),
		xcb_shape_get_rectangles(fX11->Connection(), window, XCB_SHAPE_SK_INPUT), NULL);
	ASSERT_NE(nullptr, input);
	ASSERT_EQ(1, xcb_shape_get_rectangles_rectangles_length(input));
	xcb_rectangle_t rect = xcb_shape_get_rectangles_rectangles(input)[0];
	EXPECT_EQ(0, rect.x);
	EXPECT_EQ(0, rect.y);
	EXPECT_EQ(kNote.Width(), rect.width);
	EXPECT_EQ(kNote.Height(), rect.height);
	free(input);

	// It stays on another desktop.
	ASSERT_TRUE(fX11->Xdotool({"set_desktop", "2"}));
	ASSERT_TRUE(WaitUntil([&] {
		return fX11->Property(fX11->Root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{2};
	}));
	EXPECT_TRUE(WaitForPixel(140, 95, kNoteColor, &image));

	// A click on it is the note's, in the server's coordinates.
	ASSERT_TRUE(fX11->Xdotool({"mousemove", "110", "90", "click", "1"}));
	ASSERT_TRUE(WaitPumping([&] { return CountEvents(INPUT_MOUSE_UP) > 0; }));
	for (const InputEvent& event : fEvents) {
		if (event.type == INPUT_MOUSE_DOWN) {
			EXPECT_EQ(7, event.window);
			EXPECT_EQ(110, event.x);
			EXPECT_EQ(90, event.y);
		}
	}
}

TEST_F(X11NoteWindowTest, AForeignDesktopWindowRaisedOverANoteDoesNotHideIt)
{
	START();
	ShowNote(7, kNote, 0xff000000 | kNoteColor);
	RootImage image;
	ASSERT_TRUE(WaitForPixel(140, 95, kNoteColor, &image));

	// A desktop program starts its desktop window, which the window manager
	// stacks with the notes, then the user clicks it, which raises it.
	const uint32 foreignColor = 0x30a050;
	xcb_window_t foreign = OpenForeignDesktop(foreignColor);
	ASSERT_TRUE(WaitForPixel(10, 10, foreignColor, &image));
	EXPECT_TRUE(WaitForPixel(140, 95, kNoteColor, &image))
		<< std::hex << image.PixelAt(140, 95);
	for (int round = 0; round < 3; round++) {
		Raise(foreign);
		ASSERT_TRUE(WaitPumping([&] {
			std::vector<uint32_t> stacking = fX11->Property(fX11->Root(),
				"_NET_CLIENT_LIST_STACKING");
			auto note = std::find(stacking.begin(), stacking.end(), Note(7)->Window());
			auto other = std::find(stacking.begin(), stacking.end(), foreign);
			return note != stacking.end() && other != stacking.end() && note > other;
		})) << "round "
			<< round;
		EXPECT_TRUE(WaitForPixel(140, 95, kNoteColor, &image))
			<< std::hex << image.PixelAt(140, 95);
		EXPECT_EQ(foreignColor, image.PixelAt(99, 95));
	}
	EXPECT_GE(fBackend.CountRestacks(), 3);
}

TEST_F(X11NoteWindowTest, WithoutACompositorANoteIsLaidOverTheRootPixmapAndFollowsIt)
{
	START();
	uint32 pixel = 0;
	EXPECT_FALSE(fBackend.HasRealAlpha());
	EXPECT_TRUE(UnderlayAt(300, 200, &pixel));
	EXPECT_EQ(kRootColor, pixel & 0xffffff);

	// A translucent note shows the wallpaper through it, never black.
	ShowNote(7, kNote, 0x80808080);
	RootImage image;
	EXPECT_TRUE(WaitForPixel(140, 95, HalfWhiteOver(kRootColor), &image, 2))
		<< std::hex << image.PixelAt(140, 95) << " instead of " << HalfWhiteOver(kRootColor);
	xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(fX11->Connection(),
		xcb_get_geometry(fX11->Connection(), Note(7)->Window()), NULL);
	ASSERT_NE(nullptr, geometry);
	EXPECT_EQ(24, geometry->depth);
	free(geometry);

	// A new wallpaper: the note is laid over it at once, without being drawn
	// again.
	ASSERT_TRUE(fX11->SetRootColor(0x902050));
	ASSERT_TRUE(WaitPumping([&] { return fBackend.CountUnderlayChanges() > 0; }));
	EXPECT_TRUE(UnderlayAt(300, 200, &pixel));
	EXPECT_EQ(0x902050u, pixel & 0xffffff);
	EXPECT_TRUE(WaitForPixel(140, 95, HalfWhiteOver(0x902050), &image, 2))
		<< std::hex << image.PixelAt(140, 95) << " instead of " << HalfWhiteOver(0x902050);
	// And again when X asks for it (another window covered it a moment).
	xcb_window_t cover = OpenForeignDesktop(0x000000);
	xcb_destroy_window(fX11->Connection(), cover);
	xcb_flush(fX11->Connection());
	EXPECT_TRUE(WaitForPixel(140, 95, HalfWhiteOver(0x902050), &image, 2));
}

// Disabled: about one run in five the note's window stays unmapped in the X
// server (map state 0 after 10 s) although the backend shows it, so the
// screen stays black there; the cause is not found yet. Run it with
// --gtest_also_run_disabled_tests --gtest_repeat=20 to see it.
TEST_F(X11NoteWindowTest, DISABLED_WithoutARootPixmapANoteIsLaidOverTheDesktopColour)
{
	START(X11Session::NO_COMPOSITOR, X11Session::kNoRootColor);
	uint32 pixel = 0;
	EXPECT_FALSE(UnderlayAt(300, 200, &pixel));
	const uint32 desktop = 0x20a060;
	ShowNote(7, kNote, 0x80808080, desktop);
	RootImage image;
	EXPECT_TRUE(WaitForPixel(140, 95, HalfWhiteOver(desktop), &image, 2))
		<< std::hex << image.PixelAt(140, 95) << " instead of " << HalfWhiteOver(desktop);
}

// A picture of width x height pixels: its left half left, its right half
// right (0xRRGGBB).
static void WritePicture(const std::string& path, uint32 left, uint32 right, int32 width = 64,
	int32 height = 48)
{
	std::vector<uint32> pixels((size_t)width * height);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++)
			pixels[(size_t)y * width + x] = 0xff000000 | (x < width / 2 ? left : right);
	}
	ASSERT_EQ(B_OK, WritePng(path, width, height, pixels.data(), width * 4));
}

// Replaced whole, as the desktops write their settings.
static void WriteSettings(const std::string& path, const std::string& text)
{
	std::string folder = path.substr(0, path.rfind('/'));
	ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
	{
		std::ofstream file(path + ".new");
		file << text;
	}
	ASSERT_EQ(0, rename((path + ".new").c_str(), path.c_str()));
}

static std::string XfceChannel(const std::string& first, int32 firstStyle,
	const std::string& second)
{
	return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
		   "<channel name=\"xfce4-desktop\" version=\"1.0\">\n"
		   "  <property name=\"backdrop\" type=\"empty\">\n"
		   "    <property name=\"screen0\" type=\"empty\">\n"
		   "      <property name=\"monitorscreen\" type=\"empty\">\n"
		   "        <property name=\"workspace0\" type=\"empty\">\n"
		   "          <property name=\"color-style\" type=\"int\" value=\"0\"/>\n"
		   "          <property name=\"image-style\" type=\"int\" value=\""
		+ std::to_string(firstStyle)
		+ "\"/>\n"
		  "          <property name=\"last-image\" type=\"string\" value=\""
		+ first
		+ "\"/>\n"
		  "        </property>\n"
		  "        <property name=\"workspace1\" type=\"empty\">\n"
		  "          <property name=\"last-image\" type=\"string\" value=\""
		+ second
		+ "\"/>\n"
		  "        </property>\n"
		  "      </property>\n"
		  "    </property>\n"
		  "  </property>\n"
		  "</channel>\n";
}

TEST(X11DesktopSettingsTest, TheDesktopsSettingsNameTheirPicture)
{
	// Xfce's channel: this monitor's workspace, else another monitor's,
	// else the old single image; style 0 is no picture.
	std::string channel = XfceChannel("/p/a&amp;b.png", 3, "/p/second.jpg");
	struct Case {
		std::string xml;
		std::string monitor;
		int32 workspace;
		bool named;
		std::string path;
		picture_style style;
	};
	const Case kXfce[] = {
		{channel, "screen", 0, true, "/p/a&b.png", PICTURE_STRETCHED},
		{channel, "screen", 1, true, "/p/second.jpg", PICTURE_ZOOMED},
		{channel, "HDMI-1", 1, true, "/p/second.jpg", PICTURE_ZOOMED},
		{channel, "screen", 2, false, "", PICTURE_ZOOMED},
		{XfceChannel("/p/a.png", 0, "/p/b.png"), "screen", 0, false, "", PICTURE_ZOOMED},
		{"<channel><property name=\"backdrop\"><property name=\"screen0\"><property "
		 "name=\"monitor0\"><property name=\"image-path\" value=\"/old.png\"/>"
		 "<property name=\"image-style\" value=\"2\"/></property></property></property>"
		 "</channel>",
			"VGA-0", 4, true, "/old.png", PICTURE_TILED},
		{"<channel><property name=\"backdrop\"", "screen", 0, false, "", PICTURE_ZOOMED},
		{"", "screen", 0, false, "", PICTURE_ZOOMED},
	};
	for (const Case& test : kXfce) {
		SCOPED_TRACE(test.xml.substr(0, 80) + " " + test.monitor);
		DesktopPicture picture;
		EXPECT_EQ(test.named,
			X11DesktopSettings::ParseXfceChannel(test.xml, test.monitor, test.workspace,
				&picture));
		if (test.named) {
			EXPECT_EQ(test.path, picture.path);
			EXPECT_EQ(test.style, picture.style);
		}
	}
	// gsettings' printed values.
	EXPECT_EQ("/usr/share/a b.jpg",
		X11DesktopSettings::ParseGsettingsValue("'file:///usr/share/a%20b.jpg'\n"));
	EXPECT_EQ("/x.png", X11DesktopSettings::ParseGsettingsValue("'/x.png'\n"));
	EXPECT_EQ("zoom", X11DesktopSettings::ParseGsettingsValue("\"zoom\""));
	EXPECT_EQ("", X11DesktopSettings::ParseGsettingsValue("No such schema\n"));
	EXPECT_EQ(PICTURE_TILED, X11DesktopSettings::GsettingsStyle("wallpaper"));
	EXPECT_EQ(PICTURE_SCALED, X11DesktopSettings::GsettingsStyle("scaled"));
	EXPECT_EQ(PICTURE_ZOOMED, X11DesktopSettings::GsettingsStyle("spanned"));
}

class X11DesktopPictureTest : public X11NoteWindowTest,
							  public testing::WithParamInterface<const char*> {
protected:
	void TearDown() override
	{
		for (const char* name : {"XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "GSETTINGS_BACKEND"})
			unsetenv(name);
	}
};

// Where no root pixmap is set, a note is laid over the picture the
// desktop's settings name for its output and the workspace shown, laid out
// as they say (stretched here: the picture's left half under the note),
// again when the workspace or the settings change; a picture that cannot
// be read leaves the note's desktop colour.
TEST_P(X11DesktopPictureTest, WithoutARootPixmapANoteIsLaidOverTheDesktopsPicture)
{
	std::string desktop = GetParam();
	if (desktop == "GNOME" && testing_support::FindProgram("gsettings").empty())
		GTEST_SKIP() << "gsettings is not installed";
	std::string config = fSession.Root() + "/config";
	std::string first = fSession.Root() + "/first.png";
	std::string second = fSession.Root() + "/second.png";
	std::string third = fSession.Root() + "/third.png";
	WritePicture(first, 0xc03020, 0x101010);
	WritePicture(second, 0x2040c0, 0x2040c0);
	WritePicture(third, 0x30a040, 0x101010);
	std::string settings;
	auto name = [&](const std::string& picture, const std::string& other) {
		if (desktop == "XFCE") {
			settings = config + "/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml";
			WriteSettings(settings, XfceChannel(picture, 3, other));
		} else {
			settings = config + "/glib-2.0/settings/keyfile";
			WriteSettings(settings,
				"[org/gnome/desktop/background]\npicture-uri='file://" + picture
					+ "'\npicture-options='stretched'\n");
		}
	};
	name(first, second);
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	setenv("XDG_CURRENT_DESKTOP", desktop.c_str(), 1);
	setenv("GSETTINGS_BACKEND", "keyfile", 1);
	START(X11Session::NO_COMPOSITOR, X11Session::kNoRootColor);
	uint32 pixel = 0;
	EXPECT_TRUE(UnderlayAt(140, 95, &pixel));
	EXPECT_EQ(0xc03020u, pixel & 0xffffff);
	ShowNote(7, kNote, 0x80808080, 0x20a060);
	RootImage image;
	EXPECT_TRUE(WaitForPixel(140, 95, HalfWhiteOver(0xc03020), &image, 2))
		<< std::hex << image.PixelAt(140, 95) << " instead of " << HalfWhiteOver(0xc03020);

	if (desktop == "XFCE") {
		// Each workspace has its own.
		ASSERT_TRUE(fX11->Xdotool({"set_desktop", "1"}));
		EXPECT_TRUE(WaitForPixel(140, 95, HalfWhiteOver(0x2040c0), &image, 2))
			<< std::hex << image.PixelAt(140, 95);
		ASSERT_TRUE(fX11->Xdotool({"set_desktop", "0"}));
		EXPECT_TRUE(WaitForPixel(140, 95, HalfWhiteOver(0xc03020), &image, 2));
	}
	// The user picks another picture.
	name(third, second);
	EXPECT_TRUE(WaitForPixel(140, 95, HalfWhiteOver(0x30a040), &image, 2))
		<< std::hex << image.PixelAt(140, 95);
	// One that cannot be read: the desktop colour, never black.
	name(fSession.Root() + "/missing.png", second);
	EXPECT_TRUE(WaitForPixel(140, 95, HalfWhiteOver(0x20a060), &image, 2))
		<< std::hex << image.PixelAt(140, 95);
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11DesktopPictureTest, testing::Values("XFCE", "GNOME"),
	[](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

class X11NoteCompositorTest : public X11NoteWindowTest,
							  public testing::WithParamInterface<X11Session::compositor_kind> {
};

TEST_P(X11NoteCompositorTest, WithACompositorANoteBlendsForRealUntilItGoes)
{
	START(GetParam());
	ASSERT_TRUE(fBackend.HasRealAlpha());

	// Half of white, premultiplied: the compositor lays it over the root.
	ShowNote(7, kNote, 0x80808080);
	RootImage image;
	uint32 blended = HalfWhiteOver(kRootColor);
	EXPECT_TRUE(WaitForPixel(140, 95, blended, &image, 2))
		<< std::hex << image.PixelAt(140, 95) << " instead of " << blended;
	xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(fX11->Connection(),
		xcb_get_geometry(fX11->Connection(), Note(7)->Window()), NULL);
	ASSERT_NE(nullptr, geometry);
	EXPECT_EQ(32, geometry->depth);
	free(geometry);

	// The compositor goes: the note is made anew without alpha and laid
	// over the copy of the root window's background, the same to the eye.
	ASSERT_TRUE(fX11->StopCompositor());
	ASSERT_TRUE(WaitPumping([&] { return !fBackend.HasRealAlpha(); }));
	ASSERT_TRUE(WaitPumping([&] {
		xcb_get_geometry_reply_t* made = xcb_get_geometry_reply(fX11->Connection(),
			xcb_get_geometry(fX11->Connection(), Note(7)->Window()), NULL);
		bool opaque = made != NULL && made->depth == 24;
		free(made);
		return opaque;
	}));
	EXPECT_TRUE(WaitForPixel(140, 95, blended, &image, 2))
		<< std::hex << image.PixelAt(140, 95) << " instead of " << blended;
	Draw(7, 0xff000000 | kNoteColor);
	EXPECT_TRUE(WaitForPixel(140, 95, kNoteColor, &image))
		<< std::hex << image.PixelAt(140, 95);
}

INSTANTIATE_TEST_SUITE_P(Compositors, X11NoteCompositorTest,
	testing::Values(X11Session::PICOM, X11Session::XCOMPMGR),
	[](const testing::TestParamInfo<X11Session::compositor_kind>& info) {
	return std::string(info.param == X11Session::PICOM ? "picom" : "xcompmgr");
});

TEST_F(X11NoteWindowTest, ANoteOnNoOutputIsHiddenNeverMovedAndComesBack)
{
	if (testing_support::FindProgram("xrandr").empty())
		GTEST_SKIP() << "xrandr is not installed (scripts/setup.sh installs x11-xserver-utils)";
	START();
	ShowNote(7, kNote, 0xff000000 | kNoteColor);
	RootImage image;
	ASSERT_TRUE(WaitForPixel(140, 95, kNoteColor, &image));
	auto mapped = [&]() {
		xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
			fX11->Connection(),
			xcb_get_window_attributes(fX11->Connection(), Note(7)->Window()), NULL);
		bool viewable = attributes != NULL && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
		free(attributes);
		return viewable;
	};
	ASSERT_TRUE(mapped());
	// It names the output it lies on (RandR's name of Xvfb's one monitor).
	auto output = [&]() {
		xcb_get_property_reply_t* reply = xcb_get_property_reply(fX11->Connection(),
			xcb_get_property(fX11->Connection(), 0, Note(7)->Window(),
				fX11->Atom("_DESKNOTE_OUTPUT"), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
			NULL);
		std::string name;
		if (reply != NULL)
			name.assign((const char*)xcb_get_property_value(reply),
				xcb_get_property_value_length(reply));
		free(reply);
		return name;
	};
	EXPECT_EQ("screen", output());

	// Xvfb's only output goes: the note is not shown on it, nor anywhere.
	// (xrandr then fails to shrink the screen, which Xvfb cannot: no matter.)
	fX11->Run(testing_support::FindProgram("xrandr"), {"--output", "screen", "--off"});
	EXPECT_TRUE(WaitPumping([&] { return !mapped(); }));
	EXPECT_EQ(kNote, Note(7)->Spec().frame);
	int32 left = 0, top = 0;
	EXPECT_TRUE(fX11->Geometry(Note(7)->Window(), &left, &top));
	EXPECT_EQ(kNote.left, left);
	EXPECT_EQ(kNote.top, top);

	ASSERT_EQ(0,
		fX11->Run(testing_support::FindProgram("xrandr"), {"--output", "screen", "--auto"}));
	EXPECT_TRUE(WaitPumping([&] { return mapped(); }));
	EXPECT_TRUE(WaitForPixel(140, 95, kNoteColor, &image));
	EXPECT_EQ("screen", output());
	EXPECT_TRUE(fX11->Geometry(Note(7)->Window(), &left, &top));
	EXPECT_EQ(kNote.left, left);
	EXPECT_EQ(kNote.top, top);
}

TEST_F(X11NoteWindowTest, TheScreenFollowsTheRootsSize)
{
	START();
	int32 width = 0, height = 0;
	Pump();
	EXPECT_FALSE(fBackend.TakeScreenSize(&width, &height));
	// Xvfb cannot resize its root: the root's ConfigureNotify, as the X
	// server sends it after RandR resized the screen, comes from here.
	xcb_connection_t* connection = fX11->Connection();
	auto rootResized = [&](uint16 newWidth, uint16 newHeight) {
		xcb_configure_notify_event_t event = {};
		event.response_type = XCB_CONFIGURE_NOTIFY;
		event.event = fX11->Root();
		event.window = fX11->Root();
		event.width = newWidth;
		event.height = newHeight;
		xcb_send_event(connection, 0, fX11->Root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
			(const char*)&event);
		xcb_flush(connection);
	};
	struct Step {
		uint16 width;
		uint16 height;
	};
	for (Step step : {Step{1280, 480}, Step{320, 240}, Step{640, 480}}) {
		rootResized(step.width, step.height);
		EXPECT_TRUE(WaitPumping([&] { return fBackend.TakeScreenSize(&width, &height); }));
		EXPECT_EQ(step.width, width);
		EXPECT_EQ(step.height, height);
		EXPECT_EQ(step.width, fBackend.Width());
		EXPECT_EQ(step.height, fBackend.Height());
	}
	// A change is told once.
	EXPECT_FALSE(fBackend.TakeScreenSize(&width, &height));
}
