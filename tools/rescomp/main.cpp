// rescomp: compiles a resource definition into the stored form of an
// image's resources, which the build links into the image's
// ".be_resources" section (cmake/Resources.cmake).
//
//   rescomp -o OUTPUT [-d DEPFILE] DEFINITION
//   rescomp --icon-png OUTPUT.png SIZE SCALE GRID
//
// The second form writes an icon grid of SIZE x SIZE pixels as a PNG image,
// SCALE times larger (the desktop entry's icon comes from the resources).
//
// The output is written to a temporary file and renamed, so it is whole or
// absent. The depfile (make syntax) lists the definition and its icons, for
// the build to know when to run again. Errors go to standard error as
// "file:line: why"; the exit status is 1 for a bad definition, 2 for bad
// arguments or a file that cannot be written.

#include "DefinitionParser.h"
#include "IconPng.h"
#include "ResourceTable.h"

#include <AtomicFile.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

void Usage()
{
	fprintf(stderr,
		"usage: rescomp -o OUTPUT [-d DEPFILE] DEFINITION\n"
		"       rescomp --icon-png OUTPUT.png SIZE SCALE GRID\n");
}

// Writes the bytes to path through a temporary file beside it.
status_t WriteFile(const std::string& path, const void* data, size_t size)
{
	return BPrivate::ReplaceFile(path.c_str(), data, size, 0644);
}

std::string EscapeForMake(const std::string& path)
{
	std::string escaped;
	for (char c : path) {
		if (c == ' ' || c == '#' || c == '\\')
			escaped += '\\';
		if (c == '$')
			escaped += '$';
		escaped += c;
	}
	return escaped;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc >= 2 && strcmp(argv[1], "--icon-png") == 0) {
		if (argc != 6) {
			Usage();
			return 2;
		}
		std::string why;
		if (WriteIconPng(argv[5], atoi(argv[3]), atoi(argv[4]), argv[2], &why) != B_OK) {
			fprintf(stderr, "rescomp: %s\n", why.c_str());
			return 1;
		}
		return 0;
	}
	std::string output, depfile, definition;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
			output = argv[++i];
		} else if (strcmp(argv[i], "-d") == 0 && i + 1 < argc) {
			depfile = argv[++i];
		} else if (argv[i][0] != '-' && definition.empty()) {
			definition = argv[i];
		} else {
			Usage();
			return 2;
		}
	}
	if (output.empty() || definition.empty()) {
		Usage();
		return 2;
	}

	BPrivate::ResourceTable table;
	DefinitionParser parser;
	if (parser.ParseFile(definition, &table) != B_OK) {
		fprintf(stderr, "rescomp: %s\n", parser.Error().c_str());
		return 1;
	}
	std::vector<uint8> blob;
	status_t status = table.Encode(&blob);
	if (status != B_OK) {
		fprintf(stderr, "rescomp: cannot encode the resources: %s\n", strerror(status));
		return 2;
	}
	status = WriteFile(output, blob.data(), blob.size());
	if (status != B_OK) {
		fprintf(stderr, "rescomp: cannot write %s: %s\n", output.c_str(), strerror(status));
		return 2;
	}
	if (!depfile.empty()) {
		std::string rule = EscapeForMake(output) + ":";
		for (const std::string& dependency : parser.Dependencies())
			rule += " " + EscapeForMake(dependency);
		rule += "\n";
		status = WriteFile(depfile, rule.data(), rule.size());
		if (status != B_OK) {
			fprintf(stderr, "rescomp: cannot write %s: %s\n", depfile.c_str(),
				strerror(status));
			return 2;
		}
	}
	return 0;
}
