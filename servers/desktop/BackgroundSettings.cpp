// BackgroundSettings: reading, choosing and writing the Desktop's background
// entries.

#include "BackgroundSettings.h"

#include <FindDirectory.h>
#include <Message.h>
#include <Node.h>
#include <Path.h>
#include <TypeConstants.h>
#include <UserFile.h>

#include <vector>

namespace {

// BNode's limit for one value; anything larger was not written by a Tracker.
const off_t kMaxAttributeSize = 64 * 1024;

status_t DesktopPath(BPath* path, bool create)
{
	return find_directory(B_DESKTOP_DIRECTORY, path, create, NULL);
}

}  // namespace

BackgroundSettings::BackgroundSettings()
{
}

// The path array alone decides how many entries there are. The other arrays are read at the same
// index, and a value is assigned only when its lookup succeeds, so a missing or mistyped item
// leaves the default of BackgroundEntry in place. With three paths and a single mode of 2, entry 0
// gets mode 2 and entries 1 and 2 keep mode 0.
status_t BackgroundSettings::SetTo(const BMessage& message)
{
	fEntries.clear();
	const char* path;
	for (int32 i = 0; message.FindString(B_BACKGROUND_IMAGE, i, &path) == B_OK; i++) {
		BackgroundEntry entry;
		entry.path = path;
		int32 value;
		if (message.FindInt32(B_BACKGROUND_MODE, i, &value) == B_OK)
			entry.mode = value;
		BPoint offset;
		if (message.FindPoint(B_BACKGROUND_ORIGIN, i, &offset) == B_OK)
			entry.offset = offset;
		bool eraseText;
		if (message.FindBool(B_BACKGROUND_ERASE_TEXT, i, &eraseText) == B_OK)
			entry.eraseText = eraseText;
		// The mask travels as a signed int32; the cast keeps the bits, so a stored -1 becomes
		// 0xffffffff, every workspace.
		if (message.FindInt32(B_BACKGROUND_WORKSPACES, i, &value) == B_OK)
			entry.workspaces = (uint32)value;
		fEntries.push_back(entry);
	}
	return B_OK;
}

status_t BackgroundSettings::Unflatten(const void* data, size_t size)
{
	// Clearing before any check makes a failed call end with no entries rather than with the
	// previous ones.
	fEntries.clear();
	if (data == NULL && size > 0)
		return B_BAD_VALUE;
	BMessage message;
	status_t status = message.Unflatten((const char*)data, (ssize_t)size);
	if (status != B_OK)
		return status;
	return SetTo(message);
}

status_t BackgroundSettings::Archive(BMessage* into) const
{
	if (into == NULL)
		return B_BAD_VALUE;
	into->MakeEmpty();
	into->what = 0;
	// One field after the other, each with every entry's value, so that the
	// fields lie in the platform's order.
	status_t status = B_OK;
	// Once an Add fails, the status check skips all the remaining ones, so the first error is the
	// one returned. The half-built message is then emptied, so a caller never sees arrays of
	// unequal length.
	for (const BackgroundEntry& entry : fEntries) {
		if (status == B_OK)
			status = into->AddString(B_BACKGROUND_IMAGE, entry.path);
	}
	for (const BackgroundEntry& entry : fEntries) {
		if (status == B_OK)
			status = into->AddInt32(B_BACKGROUND_MODE, entry.mode);
	}
	for (const BackgroundEntry& entry : fEntries) {
		if (status == B_OK)
			status = into->AddPoint(B_BACKGROUND_ORIGIN, entry.offset);
	}
	for (const BackgroundEntry& entry : fEntries) {
		if (status == B_OK)
			status = into->AddBool(B_BACKGROUND_ERASE_TEXT, entry.eraseText);
	}
	for (const BackgroundEntry& entry : fEntries) {
		if (status == B_OK)
			status = into->AddInt32(B_BACKGROUND_WORKSPACES, (int32)entry.workspaces);
	}
	if (status != B_OK)
		into->MakeEmpty();
	return status;
}

status_t BackgroundSettings::ReadFrom(const char* path)
{
	fEntries.clear();
	BNode node;
	std::string refusal;
	status_t status = BPrivate::OpenUserNode(path, &node, &refusal);
	if (status == B_NOT_ALLOWED)
		BPrivate::TellRefusal(path, refusal);
	if (status != B_OK)
		return status;

	attr_info info;
	status = node.GetAttrInfo(B_BACKGROUND_INFO, &info);
	if (status != B_OK)
		return status;
	// The size comes from the node, so it is checked before a buffer of that size is allocated.
	if (info.size > kMaxAttributeSize)
		return B_BAD_DATA;

	std::vector<char> buffer((size_t)info.size);
	ssize_t read = node.ReadAttr(B_BACKGROUND_INFO, B_MESSAGE_TYPE, 0, buffer.data(),
		buffer.size());
	if (read < 0)
		return (status_t)read;
	// Only the bytes actually read are parsed: the attribute may have shrunk since GetAttrInfo()
	// gave its size.
	return Unflatten(buffer.data(), (size_t)read);
}

status_t BackgroundSettings::WriteTo(const char* path) const
{
	BNode node(path);
	status_t status = node.InitCheck();
	if (status != B_OK)
		return status;

	// No entries are stored as no attribute at all, not as an empty message. An attribute that is
	// already missing is the wanted result and so counts as success.
	if (fEntries.empty()) {
		status = node.RemoveAttr(B_BACKGROUND_INFO);
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}

	BMessage message;
	status = Archive(&message);
	if (status != B_OK)
		return status;
	ssize_t size = message.FlattenedSize();
	if (size < 0)
		return (status_t)size;
	std::vector<char> buffer((size_t)size);
	status = message.Flatten(buffer.data(), size);
	if (status != B_OK)
		return status;

	ssize_t written = node.WriteAttr(B_BACKGROUND_INFO, B_MESSAGE_TYPE, 0, buffer.data(),
		buffer.size());
	if (written < 0)
		return (status_t)written;
	// A short write would leave a truncated message, so it is reported as an error although
	// WriteAttr() itself did not fail.
	return written == size ? B_OK : B_IO_ERROR;
}

status_t BackgroundSettings::ReadFromDesktop()
{
	// ReadFrom() clears too, but it is not reached when the directory lookup fails.
	fEntries.clear();
	BPath path;
	status_t status = DesktopPath(&path, false);
	if (status != B_OK)
		return status;
	return ReadFrom(path.Path());
}

status_t BackgroundSettings::WriteToDesktop() const
{
	BPath path;
	status_t status = DesktopPath(&path, true);
	if (status != B_OK)
		return status;
	return WriteTo(path.Path());
}

const BackgroundEntry* BackgroundSettings::EntryAt(int32 index) const
{
	if (index < 0 || index >= CountEntries())
		return NULL;
	return &fEntries[index];
}

// Two passes make an exact mask win wherever it stands in the list. With masks 0xffffffff and 0x4
// in that order, workspace 2 gets the second entry and workspace 3 the first. RemoveWorkspace()
// relies on this same choice to learn what each workspace shows.
const BackgroundEntry* BackgroundSettings::EntryFor(int32 workspace) const
{
	// The range check must come before the shift, as shifting a 32-bit value by 32 or more is
	// undefined.
	if (workspace < 0 || workspace >= kWorkspaceCount)
		return NULL;
	uint32 bit = (uint32)1 << workspace;
	for (const BackgroundEntry& entry : fEntries) {
		if (entry.workspaces == bit)
			return &entry;
	}
	for (const BackgroundEntry& entry : fEntries) {
		if ((entry.workspaces & bit) != 0)
			return &entry;
	}
	return NULL;
}

status_t BackgroundSettings::SetWorkspace(int32 workspace, const char* path, int32 mode,
	BPoint offset)
{
	if (workspace < 0 || workspace >= kWorkspaceCount)
		return B_BAD_INDEX;
	if (path == NULL)
		return B_BAD_VALUE;
	if (path[0] == '\0')
		return ClearWorkspace(workspace);
	if (path[0] != '/' || mode < B_BACKGROUND_MODE_USE_ORIGIN || mode > B_BACKGROUND_MODE_TILED)
		return B_BAD_VALUE;

	// The flag is copied out now because RemoveWorkspace() replaces the vector and leaves the
	// pointer from EntryFor() dangling.
	BackgroundEntry entry;
	if (const BackgroundEntry* previous = EntryFor(workspace))
		entry.eraseText = previous->eraseText;
	entry.path = path;
	entry.mode = mode;
	entry.offset = offset;
	entry.workspaces = (uint32)1 << workspace;

	// Taking the workspace out of the old entries first leaves the appended entry as the only one
	// naming it. All arguments have been checked by this point, so a refused call has changed
	// nothing.
	RemoveWorkspace(entry.workspaces);
	fEntries.push_back(entry);
	return B_OK;
}

status_t BackgroundSettings::ClearWorkspace(int32 workspace)
{
	if (workspace < 0 || workspace >= kWorkspaceCount)
		return B_BAD_INDEX;
	RemoveWorkspace((uint32)1 << workspace);
	return B_OK;
}

void BackgroundSettings::RemoveWorkspace(uint32 bit)
{
	// Afterwards every other workspace is named by exactly the entry that it
	// showed, and by no other. Only taking the bit out of each mask is not
	// enough: an entry left naming a single workspace would be preferred
	// there over the one that workspace showed.
	std::vector<uint32> masks(fEntries.size(), 0);
	// EntryFor() still sees the old masks here, since fEntries is not touched until the final
	// swap. Take A with mask 0x7 before B with mask 0x3, and remove bit 0x1: workspaces 1 and 2
	// both show A, so A gets 0x6 and B gets 0 and is dropped. Clearing the bit alone would leave B
	// with 0x2, an exact match that would take workspace 1 from A.
	for (int32 workspace = 0; workspace < kWorkspaceCount; workspace++) {
		uint32 workspaceBit = (uint32)1 << workspace;
		// This points into fEntries, so its distance from data() is the entry's index in masks. It
		// is NULL for a workspace without an entry.
		const BackgroundEntry* shown = EntryFor(workspace);
		if (workspaceBit != bit && shown != NULL)
			masks[(size_t)(shown - fEntries.data())] |= workspaceBit;
	}
	std::vector<BackgroundEntry> kept;
	for (size_t i = 0; i < fEntries.size(); i++) {
		// Entries that applied nowhere are someone else's; they stay as they
		// are. Entries that no longer show anywhere go.
		if (fEntries[i].workspaces != 0 && masks[i] == 0)
			continue;
		kept.push_back(fEntries[i]);
		if (fEntries[i].workspaces != 0)
			kept.back().workspaces = masks[i];
	}
	// Every pointer handed out by EntryAt() or EntryFor() is invalid after this swap.
	fEntries.swap(kept);
}
