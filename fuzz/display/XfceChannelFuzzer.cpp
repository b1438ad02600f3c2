// libFuzzer target: the x11 backend's readers of a desktop's settings (an
// Xfce channel file, a printed gsettings value) on any bytes.
#include "X11DesktopSettings.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string text((const char*)data, size);
	int32 workspace = size > 0 ? data[0] % 4 : 0;
	DesktopPicture picture;
	if (X11DesktopSettings::ParseXfceChannel(text, "screen", workspace, &picture)
		&& (picture.path.empty() || picture.path[0] != '/')) {
		fprintf(stderr, "xfce_channel_fuzzer: a picture that is no absolute path\n");
		abort();
	}
	X11DesktopSettings::ParseGsettingsValue(text);
	return 0;
}
