// The checks that the desktop fuzzers apply to every input, shared with the
// replay of the corpus and the regressions in the normal build
// (tests/desktop/FuzzInputReplayTest.cpp).
//
// Background settings: whatever the bytes, the entry chosen for each
// workspace obeys the choosing rule; settings that were read write out and
// read back the same; setting and clearing one workspace leave every other
// workspace's background as it was.
//
// Shelf file: whatever the bytes, the contents decoded have unique IDs of 1
// or more below the counter and finite positions; encoding them and decoding
// that gives the same contents again, with nothing mended or skipped.
#ifndef DESKTOP_INPUT_CHECKS_H
#define DESKTOP_INPUT_CHECKS_H

#include <BackgroundSettings.h>
#include <ShelfArchive.h>

#include <Message.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <set>
#include <vector>

using BPrivate::ShelfArchive;
using BPrivate::ShelfContents;
using BPrivate::ShelfLoadReport;
using BPrivate::ShelfReplicant;

namespace desktop_checks {

inline bool SameEntry(const BackgroundEntry* a, const BackgroundEntry* b)
{
	if (a == NULL || b == NULL)
		return a == b;
	// Offsets by their bits: a NaN read from the input is still the same NaN.
	return a->path == b->path && a->mode == b->mode
		&& memcmp(&a->offset, &b->offset, sizeof(BPoint)) == 0 && a->eraseText == b->eraseText;
}

inline const char* CheckChoice(const BackgroundSettings& settings)
{
	for (int32 workspace = 0; workspace < BackgroundSettings::kWorkspaceCount; workspace++) {
		uint32 bit = (uint32)1 << workspace;
		bool exact = false;
		bool containing = false;
		for (int32 i = 0; i < settings.CountEntries(); i++) {
			exact |= settings.EntryAt(i)->workspaces == bit;
			containing |= (settings.EntryAt(i)->workspaces & bit) != 0;
		}
		const BackgroundEntry* chosen = settings.EntryFor(workspace);
		if (chosen == NULL ? containing : (chosen->workspaces & bit) == 0)
			return "the chosen entry does not name the workspace";
		if (exact && chosen->workspaces != bit)
			return "an entry for exactly the workspace was passed over";
	}
	return NULL;
}

// Returns NULL when the input passes, or what went wrong.
inline const char* CheckBackgroundSettingsInput(const uint8_t* data, size_t size)
{
	BackgroundSettings settings;
	if (settings.Unflatten(data, size) != B_OK)
		return settings.CountEntries() == 0 ? NULL : "entries left after a failed read";
	if (const char* failure = CheckChoice(settings))
		return failure;

	BMessage archive;
	if (settings.Archive(&archive) != B_OK)
		return "settings that were read do not archive";
	std::vector<char> flat((size_t)archive.FlattenedSize());
	if (archive.Flatten(flat.data(), (ssize_t)flat.size()) != B_OK)
		return "the archive does not flatten";
	BackgroundSettings again;
	if (again.Unflatten(flat.data(), flat.size()) != B_OK
		|| again.CountEntries() != settings.CountEntries())
		return "written settings do not read back";
	for (int32 i = 0; i < settings.CountEntries(); i++) {
		if (!SameEntry(settings.EntryAt(i), again.EntryAt(i))
			|| settings.EntryAt(i)->workspaces != again.EntryAt(i)->workspaces)
			return "written settings read back otherwise";
	}

	// One workspace, chosen by the input, set and then cleared.
	int32 target = size > 0 ? data[size - 1] % BackgroundSettings::kWorkspaceCount : 0;
	BackgroundSettings changed = settings;
	if (changed.SetWorkspace(target, "/fuzz/image.png", B_BACKGROUND_MODE_TILED, BPoint(1, 2))
		!= B_OK)
		return "setting a workspace failed";
	const BackgroundEntry* set = changed.EntryFor(target);
	if (set == NULL || set->path != "/fuzz/image.png" || set->mode != B_BACKGROUND_MODE_TILED)
		return "the workspace does not show what was set";
	if (const char* failure = CheckChoice(changed))
		return failure;
	BackgroundSettings cleared = changed;
	if (cleared.ClearWorkspace(target) != B_OK || cleared.EntryFor(target) != NULL)
		return "a cleared workspace still has an entry";
	for (int32 workspace = 0; workspace < BackgroundSettings::kWorkspaceCount; workspace++) {
		if (workspace == target)
			continue;
		if (!SameEntry(settings.EntryFor(workspace), changed.EntryFor(workspace))
			|| !SameEntry(settings.EntryFor(workspace), cleared.EntryFor(workspace)))
			return "changing one workspace changed another";
	}
	return NULL;
}

inline std::vector<char> FlatOf(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	std::vector<char> flat(size > 0 ? (size_t)size : 0);
	if (size <= 0 || message.Flatten(flat.data(), size) != B_OK)
		flat.clear();
	return flat;
}

inline const char* CheckShelfContents(const ShelfContents& contents)
{
	std::set<int32> ids;
	for (const ShelfReplicant& replicant : contents.replicants) {
		if (replicant.uniqueID < 1 || !ids.insert(replicant.uniqueID).second)
			return "an ID below 1 or given twice";
		if (replicant.uniqueID >= contents.nextID && contents.nextID != INT32_MAX)
			return "an ID at or above the counter";
		if (!isfinite(replicant.position.x) || !isfinite(replicant.position.y))
			return "a position that is not finite";
	}
	if (contents.nextID < 1)
		return "a counter below 1";
	return NULL;
}

inline const char* CheckShelfFileInput(const uint8_t* data, size_t size)
{
	ShelfContents contents;
	ShelfLoadReport report;
	status_t status = ShelfArchive::Decode(data, size, &contents, &report);
	if (status != B_OK && status != B_BAD_DATA && status != B_NOT_A_MESSAGE)
		return "decoding failed with an unexpected status";
	if (const char* failure = CheckShelfContents(contents))
		return failure;

	BMessage encoded;
	if (ShelfArchive::Encode(contents, &encoded) != B_OK)
		return "decoded contents do not encode";
	std::vector<char> flat = FlatOf(encoded);
	if (flat.empty())
		return "the encoded contents do not flatten";
	ShelfContents again;
	ShelfLoadReport againReport;
	if (ShelfArchive::Decode(flat.data(), flat.size(), &again, &againReport) != B_OK)
		return "encoded contents do not decode";
	if (againReport.mendedEntries != 0 || againReport.skippedEntries != 0
		|| (againReport.counterMended && contents.nextID != INT32_MAX))
		return "encoded contents needed mending";
	if (again.name != contents.name || again.displaysZombies != contents.displaysZombies
		|| again.allowsZombies != contents.allowsZombies || again.nextID != contents.nextID
		|| again.replicants.size() != contents.replicants.size())
		return "the contents came back otherwise";
	for (size_t i = 0; i < contents.replicants.size(); i++) {
		const ShelfReplicant& before = contents.replicants[i];
		const ShelfReplicant& after = again.replicants[i];
		if (before.uniqueID != after.uniqueID || before.position != after.position
			|| FlatOf(before.archive) != FlatOf(after.archive))
			return "a replicant came back otherwise";
	}
	return NULL;
}

}  // namespace desktop_checks

#endif  // DESKTOP_INPUT_CHECKS_H
