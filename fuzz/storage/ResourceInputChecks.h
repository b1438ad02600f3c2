// The checks that the storage fuzzers apply to every input, shared with the
// replay of the corpus and the regressions in the normal build
// (tests/resources/FuzzInputReplayTest.cpp).
//
// Resource file: whatever the bytes, BResources gives a status that
// InitCheck() repeats, no resources unless it succeeded, and resources whose
// every byte can be read and that are found again by id and by name;
// BAppFileInfo's getters give a documented status and, on B_OK, terminated
// strings that fit their buffers.
//
// The same file read for the signature an add-on image declares: a
// documented status, and on B_OK a string within the bound.
//
// Resource table: whatever the bytes, a decoded table encodes to bytes that
// decode to the same resources; a refused input leaves the table empty.
#ifndef RESOURCE_INPUT_CHECKS_H
#define RESOURCE_INPUT_CHECKS_H

#include <AppFileInfo.h>
#include <Message.h>
#include <Resources.h>

#include "ElfSectionReader.h"
#include "ResourceTable.h"

#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace resource_checks {

// Where the bytes read end up, so that reading them is not optimised away.
inline volatile uint32 gSink;

// The input as a file: one memory file, rewritten for each input.
inline const char* WriteInput(const uint8_t* data, size_t size, std::string* path)
{
	static int fd = memfd_create("resource-input", MFD_CLOEXEC);
	if (fd < 0)
		return "cannot make a memory file";
	if (ftruncate(fd, 0) != 0 || (size > 0 && pwrite(fd, data, size, 0) != (ssize_t)size))
		return "cannot write the input";
	*path = "/proc/self/fd/" + std::to_string(fd);
	return NULL;
}

inline bool Allowed(status_t status)
{
	return status == B_OK || status == B_NAME_NOT_FOUND || status == B_BAD_DATA
		|| status == B_NO_INIT;
}

inline const char* CheckAppFileInfo(const char* path)
{
	BAppFileInfo info(path);
	char text[B_MIME_TYPE_LENGTH];
	status_t status = info.GetSignature(text);
	if (!Allowed(status) || (status == B_OK && strnlen(text, sizeof(text)) == sizeof(text)))
		return "GetSignature";
	status = info.GetType(text);
	if (!Allowed(status) || (status == B_OK && strnlen(text, sizeof(text)) == sizeof(text)))
		return "GetType";
	uint32 flags;
	if (!Allowed(info.GetAppFlags(&flags)))
		return "GetAppFlags";
	for (version_kind kind : {B_APP_VERSION_KIND, B_SYSTEM_VERSION_KIND}) {
		version_info version;
		status = info.GetVersionInfo(&version, kind);
		if (!Allowed(status))
			return "GetVersionInfo";
		if (status == B_OK
			&& (strnlen(version.short_info, 64) == 64
				|| strnlen(version.long_info, 256) == 256))
			return "GetVersionInfo left a text unterminated";
	}
	BMessage types;
	if (!Allowed(info.GetSupportedTypes(&types)))
		return "GetSupportedTypes";
	uint8 icon[32 * 32];
	if (!Allowed(info.GetIconData(B_LARGE_ICON, icon))
		|| !Allowed(info.GetIconData(B_MINI_ICON, icon)))
		return "GetIconData";
	return NULL;
}

inline const char* CheckDeclaredSignature(const char* path)
{
	const size_t kMaxLength = 255;
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return "cannot open the input";
	std::string value = "untouched";
	status_t status = BPrivate::ReadElfSymbolString(fd, "be_add_on_signature", kMaxLength,
		&value);
	close(fd);
	if (status == B_OK)
		return value.size() <= kMaxLength && value.find('\0') == std::string::npos
			? NULL
			: "a signature past its bound";
	if (status != B_NAME_NOT_FOUND && status != B_BAD_DATA && status != B_NOT_AN_EXECUTABLE
		&& status != B_UNSUPPORTED)
		return "ReadElfSymbolString gave an undocumented status";
	return value == "untouched" ? NULL : "a signature after a failure";
}

inline const char* CheckResourceFileInput(const uint8_t* data, size_t size)
{
	std::string path;
	if (const char* failure = WriteInput(data, size, &path))
		return failure;
	BResources resources;
	status_t status = resources.SetTo(path.c_str());
	if (resources.InitCheck() != status)
		return "InitCheck() differs from SetTo()";
	if (status != B_OK && resources.CountResources() != 0)
		return "resources after a failed SetTo()";

	uint32 sum = 0;
	for (int32 i = 0; i < resources.CountResources(); i++) {
		type_code type;
		int32 id;
		const char* name;
		size_t length;
		if (!resources.GetResourceInfo(i, &type, &id, &name, &length) || name == NULL)
			return "a resource within the count has no info";
		size_t byIdLength;
		const uint8* bytes = static_cast<const uint8*>(
			resources.LoadResource(type, id, &byIdLength));
		if (bytes == NULL || byIdLength != length)
			return "a resource is not found by its id";
		for (size_t b = 0; b < length; b++)
			sum += bytes[b];
		sum += (uint32)strlen(name);
		if (name[0] != '\0' && resources.LoadResource(type, name, NULL) != bytes)
			return "a resource is not found by its name";
	}
	if (resources.GetResourceInfo(resources.CountResources(), NULL, NULL, NULL, NULL))
		return "a resource past the count";
	gSink = sum;
	if (const char* failure = CheckDeclaredSignature(path.c_str()))
		return failure;
	return CheckAppFileInfo(path.c_str());
}

inline const char* CheckResourceTableInput(const uint8_t* data, size_t size)
{
	BPrivate::ResourceTable table;
	if (table.Decode(data, size) != B_OK)
		return table.CountEntries() == 0 ? NULL : "entries after a refused input";
	std::vector<uint8> encoded;
	if (table.Encode(&encoded) != B_OK)
		return "a decoded table does not encode";
	BPrivate::ResourceTable again;
	if (again.Decode(encoded.data(), encoded.size()) != B_OK)
		return "an encoded table does not decode";
	if (again.CountEntries() != table.CountEntries())
		return "the round trip changed the count";
	for (int32 i = 0; i < table.CountEntries(); i++) {
		const BPrivate::ResourceEntry* a = table.EntryAt(i);
		const BPrivate::ResourceEntry* b = again.EntryAt(i);
		if (a->type != b->type || a->id != b->id || strcmp(a->name, b->name) != 0
			|| a->size != b->size || (a->size > 0 && memcmp(a->data, b->data, a->size) != 0))
			return "the round trip changed a resource";
	}
	return NULL;
}

}  // namespace resource_checks

#endif  // RESOURCE_INPUT_CHECKS_H
