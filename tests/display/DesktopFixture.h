// A Desktop on a small in-memory screen, with a sink that records every
// window event, and helpers to open windows filled with one colour.
#ifndef DESKTOP_FIXTURE_H
#define DESKTOP_FIXTURE_H

#include "Desktop.h"
#include "DisplaySettings.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <ServerProtocol.h>

#include <gtest/gtest.h>

#include <vector>

class RecordingSink : public EventSink {
public:
	void SendWindowEvent(const WindowEvent& event) override { events.push_back(event); }

	// The events of one code, in order.
	std::vector<WindowEvent> Of(uint32 what) const
	{
		std::vector<WindowEvent> found;
		for (const WindowEvent& event : events) {
			if (event.what == what)
				found.push_back(event);
		}
		return found;
	}
	void Clear() { events.clear(); }

	std::vector<WindowEvent> events;
};

inline uint32 Pixel(uint8 red, uint8 green, uint8 blue)
{
	return 0xff000000u | ((uint32)red << 16) | ((uint32)green << 8) | blue;
}

inline uint32 Pixel(rgb_color color)
{
	return Pixel(color.red, color.green, color.blue);
}

// The pixel without its unused byte.
inline uint32 RGB(uint32 pixel)
{
	return pixel & 0x00ffffff;
}

class DesktopFixture : public ::testing::Test {
protected:
	DesktopFixture() : desktop(&sink, &settings, "") {}

	void SetUp() override { ASSERT_EQ(B_OK, desktop.Init(400, 300)); }

	// A buffer of the size filled with the pixel value.
	static PixelBuffer* Solid(int32 width, int32 height, uint32 pixel)
	{
		PixelBuffer* buffer = NULL;
		EXPECT_EQ(B_OK, PixelBuffer::CreateInMemory(width, height, &buffer));
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++)
				buffer->Bits()[y * (buffer->Stride() / 4) + x] = pixel;
		}
		return buffer;
	}

	// Opens a window of client 1 whose content covers [left, right) x
	// [top, bottom) and shows the colour.
	int32 Open(IntRect content, uint32 pixel, int32 feel = DS_NORMAL_WINDOW_FEEL,
		uint32 flags = 0, uint32 workspaces = 0, int32 look = DS_TITLED_WINDOW_LOOK,
		int32 client = 1)
	{
		WindowSpec spec;
		spec.content = content;
		spec.title = "window";
		spec.look = look;
		spec.feel = feel;
		spec.flags = flags;
		spec.workspaces = workspaces;
		int32 id = -1;
		EXPECT_EQ(B_OK,
			desktop.CreateWindow(client, 100 + client, spec,
				Solid(content.Width(), content.Height(), pixel), &id, NULL));
		return id;
	}

	uint32 ScreenPixel(int32 x, int32 y)
	{
		desktop.Compose();
		return RGB(desktop.GetCompositor().Screen()->PixelAt(x, y));
	}

	void Mouse(input_event_type type, float x, float y, int32 buttons, bigtime_t when = 1000000,
		int32 modifiers = 0)
	{
		InputEvent event;
		event.type = type;
		event.x = x;
		event.y = y;
		event.buttons = buttons;
		event.when = when;
		event.modifiers = modifiers;
		desktop.HandleInput(event);
	}

	void Click(float x, float y, bigtime_t when = 1000000)
	{
		Mouse(INPUT_MOUSE_DOWN, x, y, DS_PRIMARY_MOUSE_BUTTON, when);
		Mouse(INPUT_MOUSE_UP, x, y, 0, when + 1000);
	}

	void Key(input_event_type type, int32 key, const char* bytes, int32 modifiers = 0)
	{
		InputEvent event;
		event.type = type;
		event.key = key;
		event.bytes = bytes;
		event.modifiers = modifiers;
		event.when = 2000000;
		desktop.HandleInput(event);
	}

	RecordingSink sink;
	DisplaySettings settings;
	Desktop desktop;
};

#endif  // DESKTOP_FIXTURE_H
