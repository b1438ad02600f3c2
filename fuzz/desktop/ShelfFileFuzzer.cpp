// libFuzzer target: the Desktop shelf's save file, decoded, checked, encoded
// and decoded again.

#include "DesktopInputChecks.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* failure = desktop_checks::CheckShelfFileInput(data, size);
	if (failure != NULL) {
		fprintf(stderr, "shelf_file_fuzzer: %s\n", failure);
		abort();
	}
	return 0;
}
