// libFuzzer target: any bytes, read as a message from a peer, delivered to a
// window that carries a shelf like the Desktop's (ShelfScriptingDriver.h).
// The sanitizers catch what goes wrong on the way; a window that does not
// answer in time is reported too.

#include "ShelfScriptingDriver.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
	shelf_scripting::Setup();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* failure = shelf_scripting::Deliver(data, size);
	if (failure != NULL) {
		fprintf(stderr, "shelf_scripting_fuzzer: %s\n", failure);
		abort();
	}
	return 0;
}
