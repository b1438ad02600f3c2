// display_test_client: a team with one window, for the end-to-end tests.
// It draws its content in one colour, with a 4 x 4 marker of the inverse
// colour at the content's top-left, and prints one line per event it gets:
//
//   window <id>
//   <what> window=<id> [where=<x>,<y>] [buttons=<b>] [clicks=<n>] [key=<k>]
//       [bytes=<hex>] [modifiers=<m>] [workspace=<w>] [active=<0|1>]
//       [width=<w> height=<h>]
//
// A B_WINDOW_RESIZED makes it draw a buffer of the new size; a
// B_QUIT_REQUESTED makes it close its window and exit.
//
// usage: display_test_client --frame L,T,R,B --color RRGGBB [--title T]
//            [--look N] [--feel N] [--flags N] [--workspaces MASK]
#include <AppDefs.h>
#include <Message.h>
#include <ServerLink.h>
#include <ServerProtocol.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

using BPrivate::ServerLink;

static void Paint(ServerLink::Buffer& buffer, uint32 color)
{
	uint32 marker = ~color & 0x00ffffff;
	for (int32 y = 0; y < buffer.height; y++) {
		uint32* row = (uint32*)((uint8*)buffer.bits + (size_t)y * buffer.stride);
		for (int32 x = 0; x < buffer.width; x++)
			row[x] = (x < 4 && y < 4) ? marker : color;
	}
}

static void PrintEvent(const BMessage& event)
{
	uint32 what = event.what;
	printf("%c%c%c%c window=%d", (char)(what >> 24), (char)(what >> 16), (char)(what >> 8),
		(char)what, (int)event.FindInt32(DS_WINDOW));
	BPoint where;
	if (event.FindPoint("where", &where) == B_OK)
		printf(" where=%g,%g", where.x, where.y);
	int32 value;
	if (event.FindInt32("buttons", &value) == B_OK)
		printf(" buttons=%d", (int)value);
	if (event.FindInt32("clicks", &value) == B_OK)
		printf(" clicks=%d", (int)value);
	if (event.FindInt32("key", &value) == B_OK)
		printf(" key=%d", (int)value);
	const char* bytes;
	if (event.FindString("bytes", &bytes) == B_OK) {
		printf(" bytes=");
		for (const char* c = bytes; *c != '\0'; c++)
			printf("%02x", (unsigned char)*c);
	}
	if (event.FindInt32("modifiers", &value) == B_OK)
		printf(" modifiers=%d", (int)value);
	if (event.FindInt32("workspace", &value) == B_OK)
		printf(" workspace=%d", (int)value);
	bool active;
	if (event.FindBool("active", &active) == B_OK)
		printf(" active=%d", active ? 1 : 0);
	int32 width, height;
	if (event.FindInt32("width", &width) == B_OK && event.FindInt32("height", &height) == B_OK)
		printf(" width=%d height=%d", (int)width, (int)height);
	if (event.FindInt32("be:transit", &value) == B_OK)
		printf(" transit=%d", (int)value);
	printf("\n");
	fflush(stdout);
}

int main(int argc, char** argv)
{
	BRect frame(10, 10, 109, 59);
	uint32 color = 0x336699;
	std::string title = "test client";
	int32 look = DS_TITLED_WINDOW_LOOK, feel = DS_NORMAL_WINDOW_FEEL, flags = 0;
	int32 workspaces = 0;
	for (int i = 1; i + 1 < argc; i += 2) {
		const char* name = argv[i];
		const char* value = argv[i + 1];
		if (strcmp(name, "--frame") == 0) {
			if (sscanf(value, "%f,%f,%f,%f", &frame.left, &frame.top, &frame.right,
					&frame.bottom)
				!= 4)
				return 2;
		} else if (strcmp(name, "--color") == 0)
			color = strtoul(value, NULL, 16);
		else if (strcmp(name, "--title") == 0)
			title = value;
		else if (strcmp(name, "--look") == 0)
			look = atoi(value);
		else if (strcmp(name, "--feel") == 0)
			feel = atoi(value);
		else if (strcmp(name, "--flags") == 0)
			flags = strtol(value, NULL, 0);
		else if (strcmp(name, "--workspaces") == 0)
			workspaces = (int32)strtoul(value, NULL, 0);
		else
			return 2;
	}

	ServerLink* link = ServerLink::Default();
	if (link->InitCheck() != B_OK) {
		fprintf(stderr, "display_test_client: no server: %s\n", strerror(link->InitCheck()));
		return 1;
	}
	ServerLink::Buffer buffer;
	if (ServerLink::CreateBuffer(frame.IntegerWidth() + 1, frame.IntegerHeight() + 1, &buffer)
		!= B_OK)
		return 1;
	Paint(buffer, color);

	BMessage request(DS_CREATE_WINDOW);
	request.AddRect(DS_FRAME, frame);
	request.AddString(DS_TITLE, title.c_str());
	request.AddInt32(DS_LOOK, look);
	request.AddInt32(DS_FEEL, feel);
	request.AddInt32(DS_FLAGS, flags);
	request.AddInt32(DS_WORKSPACES, workspaces);
	request.AddInt32(DS_STRIDE, buffer.stride);
	BMessage reply;
	status_t status = link->Request(request, &reply, &buffer.fd, 1);
	if (status != B_OK) {
		fprintf(stderr, "display_test_client: no window: %s\n", strerror(status));
		return 1;
	}
	int32 window = reply.FindInt32(DS_WINDOW);
	printf("window %d\n", (int)window);
	fflush(stdout);

	while (true) {
		BMessage event;
		if (link->NextEvent(&event) != B_OK)
			return 0;
		PrintEvent(event);
		if (event.what == B_WINDOW_RESIZED) {
			ServerLink::Buffer resized;
			if (ServerLink::CreateBuffer(event.FindInt32("width") + 1,
					event.FindInt32("height") + 1, &resized)
				!= B_OK)
				return 1;
			Paint(resized, color);
			BMessage attach(DS_SET_BUFFER);
			attach.AddInt32(DS_WINDOW, window);
			attach.AddInt32(DS_BUFFER_WIDTH, resized.width);
			attach.AddInt32(DS_BUFFER_HEIGHT, resized.height);
			attach.AddInt32(DS_STRIDE, resized.stride);
			status = link->Request(attach, NULL, &resized.fd, 1);
			// A newer resize may already be on its way; that one will fit.
			if (status == B_OK)
				printf("resized %d %d\n", (int)resized.width, (int)resized.height);
			fflush(stdout);
			ServerLink::ReleaseBuffer(&buffer);
			buffer = resized;
		} else if (event.what == B_QUIT_REQUESTED) {
			BMessage close(DS_DELETE_WINDOW);
			close.AddInt32(DS_WINDOW, window);
			link->Request(close, NULL);
			ServerLink::ReleaseBuffer(&buffer);
			return 0;
		}
	}
}
