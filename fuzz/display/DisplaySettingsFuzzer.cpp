// libFuzzer target: the display server's settings file. Whatever it reads
// must format and read back the same.
#include "DisplaySettings.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	DisplaySettings settings;
	if (settings.Parse((const char*)data, size) != B_OK)
		return 0;
	std::string text = settings.Format();
	DisplaySettings again;
	if (again.Parse(text.data(), text.size()) != B_OK || again.Format() != text) {
		fprintf(stderr, "display_settings_fuzzer: settings do not read back\n");
		abort();
	}
	return 0;
}
