// Replaying saved fuzzer inputs through a fuzzer's check in builds without
// libFuzzer, so that every crash ever found stays fixed: the body of a
// replay program's main.
//
//	int main(int argc, char** argv) { return ReplayFuzzInputs(argc, argv, Check); }
//
// Each argument is a file or a directory of files (not recursed into).
#ifndef _TESTS_FUZZ_REPLAY_H
#define _TESTS_FUZZ_REPLAY_H

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// NULL when the input passes, or what went wrong.
typedef const char* (*FuzzInputCheck)(const uint8_t* data, size_t size);

inline bool ReplayFuzzInput(const std::string& path, FuzzInputCheck check)
{
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		fprintf(stderr, "%s: cannot be read\n", path.c_str());
		return false;
	}
	std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
	const char* failure = check((const uint8_t*)bytes.data(), bytes.size());
	if (failure != NULL) {
		fprintf(stderr, "%s: %s\n", path.c_str(), failure);
		return false;
	}
	return true;
}

// 0 when every input passed, 1 when one failed, 2 for no arguments.
inline int ReplayFuzzInputs(int argc, char** argv, FuzzInputCheck check)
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
			failures += ReplayFuzzInput(argv[i], check) ? 0 : 1;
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
			failures += ReplayFuzzInput(path, check) ? 0 : 1;
		}
		closedir(directory);
	}
	printf("%d inputs replayed, %d failed\n", files, failures);
	return failures == 0 ? 0 : 1;
}

#endif  // _TESTS_FUZZ_REPLAY_H
