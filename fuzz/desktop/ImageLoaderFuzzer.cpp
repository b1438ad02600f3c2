// libFuzzer target: ImageLoader on any bytes (see ImageInputCheck.h).

#include "ImageInputCheck.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* failure = desktop_checks::CheckImageInput(data, size);
	if (failure != NULL) {
		fprintf(stderr, "image_loader_fuzzer: %s\n", failure);
		abort();
	}
	return 0;
}
