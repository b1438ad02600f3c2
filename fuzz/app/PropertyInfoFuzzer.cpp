// property_info_fuzzer: BPropertyInfo::Unflatten on arbitrary bytes, as a
// scripting client meets a peer's "messages". A table that is read must be
// written again to bytes that read back to the same table (in the host's
// byte order), and print; anything else must be refused whole.

#include <PropertyInfo.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

// The tables print to standard output: into nothing.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
	int null = open("/dev/null", O_WRONLY);
	if (null >= 0) {
		dup2(null, STDOUT_FILENO);
		close(null);
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BPropertyInfo info;
	status_t status = info.Unflatten(B_PROPERTY_INFO_TYPE, data, (ssize_t)size);
	if (status != B_OK) {
		if (info.CountProperties() != 0 || info.Properties() != NULL || info.CountValues() != 0)
			abort();
		return 0;
	}
	std::vector<char> flat((size_t)info.FlattenedSize());
	if (info.Flatten(flat.data(), (ssize_t)flat.size()) != B_OK)
		abort();
	BPropertyInfo again;
	if (again.Unflatten(B_PROPERTY_INFO_TYPE, flat.data(), (ssize_t)flat.size()) != B_OK)
		abort();
	std::vector<char> second((size_t)again.FlattenedSize());
	if (again.Flatten(second.data(), (ssize_t)second.size()) != B_OK || second != flat)
		abort();
	info.PrintToStream();
	return 0;
}
