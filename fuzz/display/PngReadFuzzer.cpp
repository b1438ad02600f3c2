// libFuzzer target: the control tool's PNG reader on any bytes.
#include "PngImage.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	PngImage image;
	if (ReadPng(data, size, &image) != B_OK)
		return 0;
	if (image.width < 1 || image.height < 1
		|| image.pixels.size() != (size_t)image.width * image.height) {
		fprintf(stderr, "png_read_fuzzer: an image of inconsistent size\n");
		abort();
	}
	return 0;
}
