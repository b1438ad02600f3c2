// libFuzzer target: the stored form of resources, decoded, encoded and decoded again.

#include "ResourceInputChecks.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* failure = resource_checks::CheckResourceTableInput(data, size);
	if (failure != NULL) {
		fprintf(stderr, "resource_table_fuzzer: %s\n", failure);
		abort();
	}
	return 0;
}
