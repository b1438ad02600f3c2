// BackgroundSettings: the Desktop's background entries, as the directory's
// "be:bgndimginfo" attribute holds them.
//
// The attribute is a flattened BMessage (R5 or Haiku format; its type code is
// not trusted, only the bytes) with one index per entry in parallel arrays:
//
// | Field                      | Type   | Default when missing or short |
// |----------------------------|--------|-------------------------------|
// | "be:bgndimginfopath"       | string | (its count is the entry count) |
// | "be:bgndimginfomode"       | int32  | 0, B_BACKGROUND_MODE_USE_ORIGIN |
// | "be:bgndimginfooffset"     | BPoint | (0, 0)                        |
// | "be:bgndimginfoerasetext"  | bool   | true                          |
// | "be:bgndimginfoworkspaces" | int32  | 0xffffffff, every workspace   |
//
// A value of another type counts as missing. Reading keeps a mode outside
// 0..3 as it is (the painter places such an image as mode 0), so writing
// the entries back changes nothing that was not asked for. Haiku's image-set
// fields are not kept: writing produces exactly the five arrays above, in
// that order, in the R5 format, as R5's Tracker reads them.
//
// Threading: an object is not locked; one thread uses it at a time.
#ifndef BACKGROUND_SETTINGS_H
#define BACKGROUND_SETTINGS_H

#include <Point.h>
#include <String.h>
#include <SupportDefs.h>

#include <vector>

class BMessage;

// Names of the attribute and of its fields.
#define B_BACKGROUND_INFO "be:bgndimginfo"
#define B_BACKGROUND_IMAGE "be:bgndimginfopath"
#define B_BACKGROUND_MODE "be:bgndimginfomode"
#define B_BACKGROUND_ORIGIN "be:bgndimginfooffset"
#define B_BACKGROUND_ERASE_TEXT "be:bgndimginfoerasetext"
#define B_BACKGROUND_WORKSPACES "be:bgndimginfoworkspaces"

// How an entry's image is placed on the screen.
enum {
	B_BACKGROUND_MODE_USE_ORIGIN = 0,  // top-left corner at the offset
	B_BACKGROUND_MODE_CENTERED = 1,  // centred on the screen
	B_BACKGROUND_MODE_SCALED = 2,  // stretched to the whole screen
	B_BACKGROUND_MODE_TILED = 3  // repeated from the screen's top-left
};

// What the control tool sends the desktop host after rewriting the attribute.
enum {
	B_RESTORE_BACKGROUND_IMAGE = 'Tbgr'
};

struct BackgroundEntry {
	BString path;  // absolute path of the image; empty: colour only
	int32 mode = B_BACKGROUND_MODE_USE_ORIGIN;
	BPoint offset;  // image top-left in screen pixels, mode 0 only
	bool eraseText = true;
	uint32 workspaces = 0xffffffff;  // bit n: workspace n
};

class BackgroundSettings {
public:
	static const int32 kWorkspaceCount = 32;

	// No entries: no workspace has an image.
	BackgroundSettings();

	// Replaces the entries with those of the message. Always B_OK: missing
	// and short arrays take the defaults above, and a message without paths
	// has no entries.
	status_t SetTo(const BMessage& message);
	// Reads the flattened message of exactly size bytes. B_BAD_VALUE for
	// NULL data with a size, or the status of BMessage::Unflatten
	// (B_BAD_DATA, B_NOT_A_MESSAGE ...); on error there are no entries.
	status_t Unflatten(const void* data, size_t size);
	// Builds the R5-ready message: one item per entry in each array.
	status_t Archive(BMessage* into) const;

	// Reads the attribute of the directory (or file) at path. No entries
	// and B_ENTRY_NOT_FOUND when the node or the attribute does not exist;
	// B_NOT_ALLOWED, told once on standard error, when someone else could
	// have placed or changed the node (UserFile.h's OpenUserNode); a node's
	// status (B_PERMISSION_DENIED, B_UNSUPPORTED ...); B_BAD_DATA for a
	// value over 64 KiB; or Unflatten's status.
	status_t ReadFrom(const char* path);
	// Writes the attribute, type B_MESSAGE_TYPE, replacing the old value.
	// With no entries the attribute is removed (a missing one is fine).
	// Errors are BNode's (B_DEVICE_FULL when the file system cannot hold
	// it, B_UNSUPPORTED without extended attributes ...); on error the old
	// value stays.
	status_t WriteTo(const char* path) const;
	// The same on the Desktop directory (find_directory(B_DESKTOP_DIRECTORY)).
	// Writing creates the directory when it is missing.
	status_t ReadFromDesktop();
	status_t WriteToDesktop() const;

	int32 CountEntries() const { return (int32)fEntries.size(); }
	// NULL past the last entry. Valid until the entries change.
	const BackgroundEntry* EntryAt(int32 index) const;
	// The entry that applies to the workspace (0 to 31): one whose mask is
	// exactly that workspace's bit, else the first whose mask contains it,
	// else NULL (no image). An entry with an empty path means colour only.
	// Valid until the entries change.
	const BackgroundEntry* EntryFor(int32 workspace) const;

	// Gives the workspace its own entry with the image, mode (0 to 3) and
	// offset, appended last. Every other workspace keeps showing what it
	// showed: entries that covered several workspaces are split, and each
	// mask is left naming just the workspaces where its entry is the one
	// shown (an entry shown nowhere any more is dropped; entries whose mask
	// was 0 are kept as they are). The new entry keeps the erase-text flag
	// of the entry that applied before (true if none). An empty path is
	// ClearWorkspace(). B_BAD_INDEX for a workspace outside 0..31,
	// B_BAD_VALUE for a NULL or relative path or an unknown mode; refused
	// calls change nothing.
	status_t SetWorkspace(int32 workspace, const char* path, int32 mode, BPoint offset);
	// Takes the workspace out of every entry, as above: it shows only its
	// colour. B_BAD_INDEX for a workspace outside 0..31.
	status_t ClearWorkspace(int32 workspace);

	void MakeEmpty() { fEntries.clear(); }
	void AddEntry(const BackgroundEntry& entry) { fEntries.push_back(entry); }

private:
	void RemoveWorkspace(uint32 bit);

	std::vector<BackgroundEntry> fEntries;
};

#endif  // BACKGROUND_SETTINGS_H
