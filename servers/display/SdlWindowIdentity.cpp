// SdlWindowIdentity: SDL's class variables, and the icon read from
// desknote's resources in the system colour map.

#include "SdlWindowIdentity.h"

#include <AppFileInfo.h>
#include <ColorMap.h>
#include <GraphicsDefs.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

const char* const kSessionClass = "desknote";

}  // namespace

void SetSessionWindowClass()
{
	setenv("SDL_VIDEO_X11_WMCLASS", kSessionClass, 0);
	setenv("SDL_VIDEO_WAYLAND_WMCLASS", kSessionClass, 0);
}

void SetSessionWindowIcon(SDL_Window* window)
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return;
	path[length] = '\0';
	char* slash = strrchr(path, '/');
	if (slash == NULL)
		return;
	std::string creator = std::string(path, slash - path) + "/desknote";

	BAppFileInfo info;
	uint8 indexes[B_LARGE_ICON * B_LARGE_ICON];
	if (info.SetTo(creator.c_str()) != B_OK
		|| info.GetIconData(B_LARGE_ICON, indexes) != B_OK) {
		return;
	}
	SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, B_LARGE_ICON, B_LARGE_ICON, 32,
		SDL_PIXELFORMAT_ARGB8888);
	if (icon == NULL)
		return;
	const color_map* map = system_colors();
	for (int32 y = 0; y < B_LARGE_ICON; y++) {
		uint32* row = (uint32*)((uint8*)icon->pixels + (size_t)y * icon->pitch);
		for (int32 x = 0; x < B_LARGE_ICON; x++) {
			uint8 index = indexes[y * B_LARGE_ICON + x];
			const rgb_color& color = map->color_list[index];
			uint32 alpha = index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
			row[x] = (alpha << 24) | ((uint32)color.red << 16) | ((uint32)color.green << 8)
				| color.blue;
		}
	}
	SDL_SetWindowIcon(window, icon);
	SDL_FreeSurface(icon);
}
