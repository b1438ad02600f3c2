// What auto chooses on a Wayland compositor without the layer shell (as
// GNOME's): a compositor of the test's own (libwayland-server, offering
// wl_compositor alone) answers on WAYLAND_DISPLAY; the server says that the
// notes cannot go on that desktop and takes another backend.
#include <DeskControl.h>
#include <ServerProtocol.h>
#include <TestSession.h>

#include <gtest/gtest.h>

#include <wayland-server.h>

#include <stdlib.h>

#include <thread>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

namespace {

// A compositor that answers a client's registry with wl_compositor only, on
// its own thread, until it goes.
class BareCompositor {
public:
	bool Start(const std::string& runtime, const char* name)
	{
		fDisplay = wl_display_create();
		if (fDisplay == NULL)
			return false;
		wl_global_create(fDisplay, &wl_compositor_interface, 4, NULL,
			[](wl_client* client, void*, uint32_t version, uint32_t id) {
			wl_resource_create(client, &wl_compositor_interface, (int)version, id);
		});
		const char* old = getenv("XDG_RUNTIME_DIR");
		std::string saved = old != NULL ? old : "";
		setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
		int added = wl_display_add_socket(fDisplay, name);
		if (old != NULL)
			setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
		else
			unsetenv("XDG_RUNTIME_DIR");
		if (added != 0)
			return false;
		fThread = std::thread([this] { wl_display_run(fDisplay); });
		return true;
	}

	~BareCompositor()
	{
		if (fThread.joinable()) {
			wl_display_terminate(fDisplay);
			fThread.join();
		}
		if (fDisplay != NULL)
			wl_display_destroy(fDisplay);
	}

private:
	wl_display* fDisplay = NULL;
	std::thread fThread;
};

}  // namespace

TEST(AutoChoiceTest, ACompositorWithoutTheLayerShellIsSaidAndNotTaken)
{
	PrivateSession session;
	BareCompositor compositor;
	ASSERT_TRUE(compositor.Start(session.Root(), "bare-0"));
	std::string socket = session.Root() + "/bare-0";
	setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
	unsetenv("DISPLAY");
	// SDL may not reach it either (no xdg-shell, no wl_shm): it is left to
	// its X11 driver, which finds no display.
	setenv("SDL_VIDEODRIVER", "x11", 1);
	ChildProcess server;
	ASSERT_TRUE(server.Start(BuiltProgram("display_server"), {}, session.Root() + "/server.out",
		session.Root() + "/server.err"));
	DeskControl control;
	EXPECT_TRUE(WaitUntil([&] { return control.Connect() == B_OK; }))
		<< ReadFile(session.Root() + "/server.err");
	unsetenv("WAYLAND_DISPLAY");
	unsetenv("SDL_VIDEODRIVER");
	BMessage info;
	ASSERT_EQ(B_OK, control.Info(&info));
	EXPECT_STRNE("wayland", info.FindString(DS_BACKEND));
	std::string said = ReadFile(session.Root() + "/server.err");
	EXPECT_NE(std::string::npos, said.find("offers no layer shell")) << said;
	EXPECT_NE(std::string::npos, said.find("one-window session")) << said;
	server.Signal(SIGTERM);
	EXPECT_NE(-1, server.Wait());
}
