// BScreen and the workspace functions, as they answer in a session without a
// display server: no valid screen, the default desktop colour, one workspace.

#include <Screen.h>

#include <InterfaceDefs.h>

namespace {

const rgb_color kDefaultDesktopColor = {51, 102, 152, 255};

}  // namespace

BScreen::BScreen(screen_id id)
	:
	fID(id)
{
}

BScreen::~BScreen()
{
}

bool BScreen::IsValid()
{
	return false;
}

status_t BScreen::SetToNext()
{
	return B_ERROR;
}

BRect BScreen::Frame()
{
	return BRect();
}

color_space BScreen::ColorSpace()
{
	return B_NO_COLOR_SPACE;
}

screen_id BScreen::ID()
{
	return fID;
}

rgb_color BScreen::DesktopColor()
{
	return DesktopColor((uint32)current_workspace());
}

rgb_color BScreen::DesktopColor(uint32 workspace)
{
	return kDefaultDesktopColor;
}

void BScreen::SetDesktopColor(rgb_color color, bool makeDefault)
{
	SetDesktopColor(color, (uint32)current_workspace(), makeDefault);
}

void BScreen::SetDesktopColor(rgb_color color, uint32 workspace, bool makeDefault)
{
	// Desktop colours live in the display server; without one there is
	// nowhere to keep them.
}

status_t BScreen::GetBitmap(BBitmap** bitmap, bool drawCursor, BRect* bounds)
{
	if (bitmap == NULL)
		return B_BAD_VALUE;
	*bitmap = NULL;
	return B_NO_INIT;
}

// The workspace functions answer for a session without a display server:
// one workspace, 0, which is always the current one.

int32 current_workspace()
{
	return 0;
}

int32 count_workspaces()
{
	return 1;
}

void activate_workspace(int32 workspace)
{
}
