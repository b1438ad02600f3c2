// libFuzzer target: an ELF file read by BResources and BAppFileInfo.

#include "ResourceInputChecks.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* failure = resource_checks::CheckResourceFileInput(data, size);
	if (failure != NULL) {
		fprintf(stderr, "resource_file_fuzzer: %s\n", failure);
		abort();
	}
	return 0;
}
