// The application database: per signature, the executable and the add-on
// image of the application that last ran with it. One file per signature
// under $XDG_DATA_HOME/desknote/apps/, a flattened message with the strings
// "signature", "executable" and, when the application has one, "add_on".
//
// An add-on image is a shared object that defines the C symbol
// be_add_on_signature (a NUL-terminated string) naming its application.
#ifndef _APP_DATABASE_H
#define _APP_DATABASE_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

struct AppRecord {
	std::string signature;
	std::string executable;
	std::string addOn;
};

// Writes the record atomically (AtomicFile.h).
_SYSTEM_EXPORT status_t RecordApplication(const AppRecord& record);
// B_LAUNCH_FAILED_APP_NOT_FOUND when nothing is recorded for the signature;
// B_NOT_ALLOWED, with why in *reason (which may be NULL), when the record's
// file or its folder could have been put there or changed by someone else
// (UserFile.h's OpenUserFile): it is not read, and why is told once on
// standard error.
_SYSTEM_EXPORT status_t LookUpApplication(const char* signature, AppRecord* record);
_SYSTEM_EXPORT status_t LookUpApplication(const char* signature, AppRecord* record,
	std::string* reason);

// The path of the loaded add-on image whose be_add_on_signature equals the
// signature (compared without case); empty when none is loaded.
_SYSTEM_EXPORT std::string LoadedAddOnFor(const char* signature);
// The signature a loaded image declares, or empty.
_SYSTEM_EXPORT std::string AddOnSignatureOf(const char* imagePath);

// Whether a file may be loaded as code: UserFile.h's OpenCodeFile accepts
// it (no link on its path, every folder and the file owned by the user or
// root and writable by no one else). B_OK, B_NOT_ALLOWED, or the status
// of a failed open (B_ENTRY_NOT_FOUND ...).
_SYSTEM_EXPORT status_t CheckLoadable(const char* path);

// Loads the add-on image that the database records for signature. The
// image is opened once as code (CheckLoadable's rules), the signature it
// declares is read from the file (its dynamic symbol table) without running
// any of it, and the loader is given that very descriptor, so nothing that
// was not checked is loaded and a refused image runs no code (not even its
// constructors). It is loaded as load_add_on() loads (image.h: an image
// loaded before is not loaded again) and stays loaded for the team's life.
// Returns B_OK and *image (get_image_symbol() finds its symbols);
// B_NAME_NOT_FOUND when the database records no add-on for it;
// B_NOT_ALLOWED when the record or the image is refused (an unsafe file or
// path, another signature or none); B_MISSING_LIBRARY when the file is no
// shared object or the loader fails; or the status of a failed open
// (B_ENTRY_NOT_FOUND ...). reason (may be NULL) gets a sentence saying why,
// such as "the add-on image /x.so is refused: /x.so is a symbolic link".
//
// Threading: safe from any thread; loads are serialised.
_SYSTEM_EXPORT status_t LoadAddOn(const char* signature, image_id* image, std::string* reason);

// The same checks without loading: what LoadAddOn would return, and why.
_SYSTEM_EXPORT status_t CheckRecordedAddOn(const char* signature, std::string* reason);

}  // namespace BPrivate

#endif  // _APP_DATABASE_H
