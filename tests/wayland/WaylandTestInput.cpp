// wayland_test_input: a pointer and a keyboard for tests on a Wayland
// compositor whose seat has no devices (sway's headless backend). It makes a
// virtual pointer and a virtual keyboard (a US keymap), which stay while it
// runs so the seat keeps both (keys typed by wtype meanwhile reach clients
// that already hold their keyboard), and reads commands from standard input,
// one a line, in layout pixels:
//   move X Y      the pointer to (X, Y)
//   down [B]      press button B (1 primary, 2 secondary, 3 tertiary; 1)
//   up [B]        release it
//   click X Y     move, press and release the primary button
//   wheel DY      scroll DY steps (positive: down)
//   key CODE      press and release the key of that evdev code
// After each command has reached the compositor (a round trip) it prints
// "ok"; "ready" once the pointer exists; "error: ..." for a bad line. It ends
// at the end of its input.
#include "virtual-keyboard-client.h"
#include "wlr-virtual-pointer-client.h"
#include "xdg-output-client.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

struct Output {
	wl_output* output = NULL;
	zxdg_output_v1* xdgOutput = NULL;
	int32_t x = 0;
	int32_t y = 0;
	int32_t width = 0;
	int32_t height = 0;
};

struct State {
	wl_seat* seat = NULL;
	zwlr_virtual_pointer_manager_v1* manager = NULL;
	zwp_virtual_keyboard_manager_v1* keyboardManager = NULL;
	zxdg_output_manager_v1* outputManager = NULL;
	std::vector<Output*> outputs;
};

void LogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y)
{
	Output* output = (Output*)data;
	output->x = x;
	output->y = y;
}

void LogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height)
{
	Output* output = (Output*)data;
	output->width = width;
	output->height = height;
}

void Ignore(void*, zxdg_output_v1*)
{
}
void IgnoreText(void*, zxdg_output_v1*, const char*)
{
}

const zxdg_output_v1_listener kOutputListener = {LogicalPosition, LogicalSize, Ignore,
	IgnoreText, IgnoreText};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
	uint32_t version)
{
	State* state = (State*)data;
	if (strcmp(interface, wl_seat_interface.name) == 0 && state->seat == NULL) {
		state->seat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface, 1);
	} else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
		state->manager = (zwlr_virtual_pointer_manager_v1*)wl_registry_bind(registry, name,
			&zwlr_virtual_pointer_manager_v1_interface, 1);
	} else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
		state->keyboardManager = (zwp_virtual_keyboard_manager_v1*)wl_registry_bind(registry,
			name, &zwp_virtual_keyboard_manager_v1_interface, 1);
	} else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
		state->outputManager = (zxdg_output_manager_v1*)wl_registry_bind(registry, name,
			&zxdg_output_manager_v1_interface, std::min(version, 2u));
	} else if (strcmp(interface, wl_output_interface.name) == 0) {
		Output* output = new Output;
		output->output = (wl_output*)wl_registry_bind(registry, name, &wl_output_interface, 1);
		state->outputs.push_back(output);
	}
}

void GlobalRemove(void*, wl_registry*, uint32_t)
{
}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

uint32_t Milliseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

uint32_t EvdevButton(int button)
{
	switch (button) {
		case 2:
			return BTN_RIGHT;
		case 3:
			return BTN_MIDDLE;
		default:
			return BTN_LEFT;
	}
}

// A virtual keyboard with the default (US) keymap; NULL when xkbcommon has
// none.
zwp_virtual_keyboard_v1* MakeKeyboard(State& state)
{
	xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
	xkb_keymap* keymap = context != NULL
		? xkb_keymap_new_from_names(context, NULL, XKB_KEYMAP_COMPILE_NO_FLAGS)
		: NULL;
	char* text = keymap != NULL ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)
								: NULL;
	zwp_virtual_keyboard_v1* keyboard = NULL;
	if (text != NULL) {
		size_t size = strlen(text) + 1;
		int fd = memfd_create("keymap", MFD_CLOEXEC);
		if (fd >= 0 && write(fd, text, size) == (ssize_t)size) {
			keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
				state.keyboardManager, state.seat);
			zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
				(uint32_t)size);
		}
		if (fd >= 0)
			close(fd);
		free(text);
	}
	if (keymap != NULL)
		xkb_keymap_unref(keymap);
	if (context != NULL)
		xkb_context_unref(context);
	return keyboard;
}

}  // namespace

int main()
{
	wl_display* display = wl_display_connect(NULL);
	if (display == NULL) {
		fprintf(stderr, "wayland_test_input: cannot connect to the compositor\n");
		return 1;
	}
	State state;
	wl_registry* registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &kRegistryListener, &state);
	wl_display_roundtrip(display);
	if (state.manager == NULL || state.keyboardManager == NULL || state.outputManager == NULL
		|| state.seat == NULL) {
		fprintf(stderr,
			"wayland_test_input: the compositor offers no seat, virtual pointer, "
			"virtual keyboard or xdg-output\n");
		return 1;
	}
	for (Output* output : state.outputs) {
		output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(state.outputManager,
			output->output);
		zxdg_output_v1_add_listener(output->xdgOutput, &kOutputListener, output);
	}
	wl_display_roundtrip(display);

	// Absolute motion spans the whole layout: the union of the outputs.
	int32_t left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
	for (Output* output : state.outputs) {
		left = std::min(left, output->x);
		top = std::min(top, output->y);
		right = std::max(right, output->x + output->width);
		bottom = std::max(bottom, output->y + output->height);
	}
	if (state.outputs.empty() || right <= left || bottom <= top) {
		fprintf(stderr, "wayland_test_input: the compositor has no output\n");
		return 1;
	}

	zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
		state.manager, state.seat);
	zwp_virtual_keyboard_v1* keyboard = MakeKeyboard(state);
	if (keyboard == NULL) {
		fprintf(stderr, "wayland_test_input: no keymap for the virtual keyboard\n");
		return 1;
	}
	wl_display_roundtrip(display);
	printf("ready\n");
	fflush(stdout);

	char line[256];
	while (fgets(line, sizeof(line), stdin) != NULL) {
		char command[32] = "";
		int a = 0, b = 0;
		int fields = sscanf(line, "%31s %d %d", command, &a, &b);
		if (fields < 1)
			continue;
		bool known = true;
		auto move = [&](int x, int y) {
			zwlr_virtual_pointer_v1_motion_absolute(pointer, Milliseconds(),
				(uint32_t)std::max(0, x - left), (uint32_t)std::max(0, y - top),
				(uint32_t)(right - left), (uint32_t)(bottom - top));
			zwlr_virtual_pointer_v1_frame(pointer);
		};
		auto button = [&](int number, bool down) {
			zwlr_virtual_pointer_v1_button(pointer, Milliseconds(), EvdevButton(number),
				down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
			zwlr_virtual_pointer_v1_frame(pointer);
		};
		if (strcmp(command, "move") == 0 && fields == 3)
			move(a, b);
		else if (strcmp(command, "down") == 0)
			button(fields >= 2 ? a : 1, true);
		else if (strcmp(command, "up") == 0)
			button(fields >= 2 ? a : 1, false);
		else if (strcmp(command, "click") == 0 && fields == 3) {
			move(a, b);
			button(1, true);
			button(1, false);
		} else if (strcmp(command, "wheel") == 0 && fields == 2) {
			zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
			zwlr_virtual_pointer_v1_axis_discrete(pointer, Milliseconds(),
				WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(a * 15), a);
			zwlr_virtual_pointer_v1_frame(pointer);
		} else if (strcmp(command, "key") == 0 && fields == 2) {
			zwp_virtual_keyboard_v1_key(keyboard, Milliseconds(), (uint32_t)a,
				WL_KEYBOARD_KEY_STATE_PRESSED);
			zwp_virtual_keyboard_v1_key(keyboard, Milliseconds(), (uint32_t)a,
				WL_KEYBOARD_KEY_STATE_RELEASED);
		} else
			known = false;
		if (!known) {
			printf("error: %s", line);
		} else {
			if (wl_display_roundtrip(display) < 0) {
				fprintf(stderr, "wayland_test_input: the compositor went away\n");
				return 1;
			}
			printf("ok\n");
		}
		fflush(stdout);
	}
	zwp_virtual_keyboard_v1_destroy(keyboard);
	zwlr_virtual_pointer_v1_destroy(pointer);
	wl_display_roundtrip(display);
	wl_display_disconnect(display);
	return 0;
}
