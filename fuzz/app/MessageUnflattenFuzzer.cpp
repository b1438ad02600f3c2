// libFuzzer target: BMessage::Unflatten on any bytes, in the sized and the
// stream form; a message that is read must flatten and read back unchanged.

#include "MessageInputCheck.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* failure = CheckMessageInput(data, size);
	if (failure != NULL) {
		fprintf(stderr, "message_unflatten_fuzzer: %s\n", failure);
		abort();
	}
	return 0;
}
