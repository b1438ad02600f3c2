// Replays saved fuzzer inputs through the message fuzzer's check, so that
// every crash ever found stays fixed in builds without libFuzzer too.
//
// Usage: message_regression_replay <directory or file>...

#include "MessageInputCheck.h"

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool ReplayFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		fprintf(stderr, "%s: cannot be read\n", path.c_str());
		return false;
	}
	std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
	const char* failure = CheckMessageInput((const uint8_t*)bytes.data(), bytes.size());
	if (failure != NULL) {
		fprintf(stderr, "%s: %s\n", path.c_str(), failure);
		return false;
	}
	return true;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s <directory or file>...\n", argv[0]);
		return 2;
	}
	int files = 0;
	int failures = 0;
	for (int i = 1; i < argc; i++) {
		struct stat info;
		if (stat(argv[i], &info) != 0) {
			fprintf(stderr, "%s: not found\n", argv[i]);
			failures++;
			continue;
		}
		if (!S_ISDIR(info.st_mode)) {
			files++;
			failures += ReplayFile(argv[i]) ? 0 : 1;
			continue;
		}
		DIR* directory = opendir(argv[i]);
		if (directory == NULL) {
			fprintf(stderr, "%s: cannot be listed\n", argv[i]);
			failures++;
			continue;
		}
		while (struct dirent* entry = readdir(directory)) {
			std::string path = std::string(argv[i]) + "/" + entry->d_name;
			if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
				continue;
			files++;
			failures += ReplayFile(path) ? 0 : 1;
		}
		closedir(directory);
	}
	printf("%d inputs replayed, %d failed\n", files, failures);
	return failures == 0 ? 0 : 1;
}
