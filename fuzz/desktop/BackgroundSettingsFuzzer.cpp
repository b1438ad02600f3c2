// libFuzzer target: the Desktop's "be:bgndimginfo" value, read as background
// settings, then written, read back, and changed one workspace at a time.

#include "DesktopInputChecks.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* failure = desktop_checks::CheckBackgroundSettingsInput(data, size);
	if (failure != NULL) {
		fprintf(stderr, "background_settings_fuzzer: %s\n", failure);
		abort();
	}
	return 0;
}
