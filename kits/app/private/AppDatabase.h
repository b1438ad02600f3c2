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

// Writes the record atomically (temporary file, fsync, rename).
status_t RecordApplication(const AppRecord& record);
// B_LAUNCH_FAILED_APP_NOT_FOUND when nothing is recorded for the signature.
status_t LookUpApplication(const char* signature, AppRecord* record);

// The path of the loaded add-on image whose be_add_on_signature equals the
// signature (compared without case); empty when none is loaded.
std::string LoadedAddOnFor(const char* signature);
// The signature an image declares, or empty.
std::string AddOnSignatureOf(const char* imagePath);

// Whether a file may be loaded as code: a regular file owned by the user or
// root and not writable by group or others. B_OK or B_NOT_ALLOWED (or the
// status of a failed stat).
status_t CheckLoadable(const char* path);

}  // namespace BPrivate

#endif  // _APP_DATABASE_H
