// x11_screenshot: the root window of the X server of $DISPLAY, as the screen
// shows it, into a PNG file (the README's pictures of a real X11 session).
//
// usage: x11_screenshot FILE.png
#include "PngImage.h"

#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: x11_screenshot FILE.png\n");
		return 2;
	}
	xcb_connection_t* connection = xcb_connect(NULL, NULL);
	if (xcb_connection_has_error(connection)) {
		fprintf(stderr, "x11_screenshot: no X server answers on DISPLAY\n");
		return 1;
	}
	const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
	int32 width = screen->width_in_pixels;
	int32 height = screen->height_in_pixels;
	xcb_get_image_reply_t* image = xcb_get_image_reply(connection,
		xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, width, height,
			~0u),
		NULL);
	if (image == NULL || screen->root_depth != 24
		|| xcb_get_image_data_length(image) < width * height * 4) {
		fprintf(stderr, "x11_screenshot: cannot read the root window (a 24-bit screen)\n");
		free(image);
		xcb_disconnect(connection);
		return 1;
	}
	std::vector<uint32> pixels((size_t)width * height);
	memcpy(pixels.data(), xcb_get_image_data(image), pixels.size() * 4);
	free(image);
	xcb_disconnect(connection);
	for (uint32& pixel : pixels)
		pixel &= 0x00ffffff;
	status_t status = WritePng(argv[1], width, height, pixels.data(), width * 4);
	if (status != B_OK) {
		fprintf(stderr, "x11_screenshot: cannot write %s: %s\n", argv[1], strerror(status));
		return 1;
	}
	return 0;
}
