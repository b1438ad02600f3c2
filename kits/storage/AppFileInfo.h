// BAppFileInfo: the identity of an application as its executable's
// resources state it: signature, file type, launch flags, version, the file
// types it opens, and its icons.
//
// The platform keeps these as standard resources; we read them the same way,
// through BResources:
//
//   'MIMS' "BEOS:APP_SIG"     the signature, a NUL-terminated string
//   'MIMS' "BEOS:TYPE"        the file's own type
//   'APPF' "BEOS:APP_FLAGS"   the launch flags below, a uint32
//   'APPV' "BEOS:APP_VERSION" a version_info; a second one after it is the
//                             system version
//   'MSGG' "BEOS:FILE_TYPES"  a flattened message, "types" listing the types
//   'ICON' "BEOS:L:STD_ICON"  32 x 32 bytes, one per pixel, in the system
//                             colour map (B_CMAP8, row by row, top first;
//                             B_TRANSPARENT_MAGIC_CMAP8 is transparent)
//   'MICN' "BEOS:M:STD_ICON"  the same at 16 x 16
//
// Resources are found by type and name; their ids do not matter. Icons come
// as raw colour-map bytes (GetIconData), not as a BBitmap: a BBitmap belongs
// to the interface kit, which the storage kit does not load.
//
// Every getter returns B_NO_INIT while the object is not set, B_BAD_VALUE for
// a NULL argument, B_NAME_NOT_FOUND when the file lacks that resource and
// B_BAD_DATA when the resource is there but malformed (wrong size, a string
// without its NUL or longer than the buffer the getter fills).
//
// Threading: as BResources.
#ifndef _APP_FILE_INFO_H
#define _APP_FILE_INFO_H

#include <File.h>
#include <Resources.h>
#include <Roster.h>
#include <StorageDefs.h>
#include <SupportDefs.h>

class BMessage;

enum version_kind {
	B_APP_VERSION_KIND = 0,
	B_SYSTEM_VERSION_KIND = 1
};
static_assert(B_APP_VERSION_KIND == 0 && B_SYSTEM_VERSION_KIND == 1,
	"the platform's version kinds");

// version_info.variety
enum {
	B_DEVELOPMENT_VERSION = 0,
	B_ALPHA_VERSION,
	B_BETA_VERSION,
	B_GAMMA_VERSION,
	B_GOLDEN_MASTER_VERSION,
	B_FINAL_VERSION
};
// Resources carry these: the platform's values.
static_assert(B_DEVELOPMENT_VERSION == 0 && B_ALPHA_VERSION == 1 && B_BETA_VERSION == 2
		&& B_GAMMA_VERSION == 3 && B_GOLDEN_MASTER_VERSION == 4 && B_FINAL_VERSION == 5,
	"the platform's version varieties");

// The platform's layout, 340 bytes, numbers in the writer's byte order.
struct version_info {
	uint32 major;
	uint32 middle;
	uint32 minor;
	uint32 variety;
	uint32 internal;
	char short_info[64];  // NUL-terminated
	char long_info[256];  // NUL-terminated
};
static_assert(sizeof(version_info) == 340, "the platform's version_info");

#ifndef _ICON_SIZE_DEFINED
#define _ICON_SIZE_DEFINED
// The side of a square icon, in pixels.
enum icon_size {
	B_LARGE_ICON = 32,
	B_MINI_ICON = 16
};
static_assert(B_LARGE_ICON == 32 && B_MINI_ICON == 16, "the platform's icon sizes");
#endif

class _EXPORT BAppFileInfo {
public:
	// An unset object: InitCheck() is B_NO_INIT.
	BAppFileInfo();
	// As SetTo(path).
	explicit BAppFileInfo(const char* path);
	// As SetTo(file).
	explicit BAppFileInfo(BFile* file);
	~BAppFileInfo();

	// Reads the resources of the executable at path; the statuses of
	// BResources::SetTo(). An executable without resources is B_OK, and
	// every getter then gives B_NAME_NOT_FOUND.
	status_t SetTo(const char* path);
	// Reads the resources of the open file (BResources::SetTo(file)), as the
	// platform's programs hand it: BAppFileInfo info(&file).
	status_t SetTo(BFile* file);
	status_t InitCheck() const;

	// Copies the signature, with its NUL, into a buffer of
	// B_MIME_TYPE_LENGTH bytes.
	status_t GetSignature(char* signature) const;
	// Copies the file type, as GetSignature().
	status_t GetType(char* type) const;
	// The launch flags and the other flag bits (B_SINGLE_LAUNCH ...).
	status_t GetAppFlags(uint32* flags) const;
	// The application's or the system's version. The texts are always
	// NUL-terminated in *info, even when the resource's are not.
	status_t GetVersionInfo(version_info* info, version_kind kind) const;
	// Replaces *types with the message of the types the application opens
	// (strings in "types"; none in an empty message).
	status_t GetSupportedTypes(BMessage* types) const;
	// Copies which x which bytes of the icon into buffer, which must hold
	// them: B_CMAP8 indexes in the system colour map, rows top first.
	// B_BAD_VALUE for a size other than B_LARGE_ICON or B_MINI_ICON.
	status_t GetIconData(icon_size which, void* buffer) const;

	// The resources read, for anything else they hold.
	const BResources& Resources() const { return fResources; }

private:
	BAppFileInfo(const BAppFileInfo&) = delete;
	BAppFileInfo& operator=(const BAppFileInfo&) = delete;

	status_t _Find(type_code type, const char* name, const void** data, size_t* size) const;
	status_t _GetString(const char* name, char* buffer) const;

	BResources fResources;
};

#endif  // _APP_FILE_INFO_H
