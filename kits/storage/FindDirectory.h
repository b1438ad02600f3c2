// find_directory(): where the user's and the system's directories are.
//
// On Linux the directories follow the XDG base directory rules, read from the
// environment at every call (so a changed HOME or XDG_* variable applies at
// once):
//
// | Constant                  | Value | Directory                                  |
// |---------------------------|-------|--------------------------------------------|
// | B_DESKTOP_DIRECTORY       | 0     | XDG_DESKTOP_DIR of user-dirs.dirs, else $HOME/Desktop |
// | B_SYSTEM_TEMP_DIRECTORY   | 1000  | $TMPDIR, else /tmp                         |
// | B_USER_DIRECTORY          | 3000  | $HOME                                      |
// | B_USER_SETTINGS_DIRECTORY | 3001  | $XDG_CONFIG_HOME, else $HOME/.config       |
// | B_USER_DATA_DIRECTORY     | 3002  | $XDG_DATA_HOME, else $HOME/.local/share    |
// | B_USER_CACHE_DIRECTORY    | 3003  | $XDG_CACHE_HOME, else $HOME/.cache         |
// | B_USER_ADDONS_DIRECTORY   | 3004  | the data directory's "desknote/add-ons"    |
//
// user-dirs.dirs is read from the settings directory; its XDG_DESKTOP_DIR
// line holds an absolute path or one that starts with "$HOME". Variables
// that hold a relative path are ignored, as the XDG rules ask. Without
// HOME, the home directory of the user's passwd entry is used.
//
// Threading: safe to call from any thread, as long as no other thread
// changes the environment meanwhile.
#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <SupportDefs.h>

#include <sys/types.h>

class BPath;
class BVolume;

// A fixed underlying type, so that any int32 is a value (unknown ones are refused).
enum directory_which : int32 {
	B_DESKTOP_DIRECTORY = 0,

	B_SYSTEM_TEMP_DIRECTORY = 1000,

	B_USER_DIRECTORY = 3000,
	B_USER_SETTINGS_DIRECTORY,
	B_USER_DATA_DIRECTORY,
	B_USER_CACHE_DIRECTORY,
	B_USER_ADDONS_DIRECTORY
};

// Sets *path to the directory. With create, a missing directory is made,
// with its missing parents, mode 0700; without it, a missing directory is
// still named and the result is B_OK, as on the platform.
// Errors: B_BAD_VALUE for a NULL path or an unknown constant, B_UNSUPPORTED
// for a volume (volumes are not supported), B_ENTRY_NOT_FOUND when there is
// no home directory, B_NOT_A_DIRECTORY when create meets a file on the way,
// B_NAME_TOO_LONG, or the error of mkdir(). On failure *path is unset.
_EXPORT status_t find_directory(directory_which which, BPath* path, bool create = false,
	BVolume* volume = NULL);

extern "C" {

// The C form: copies the directory's path, with its NUL, into the caller's
// buffer of pathLength bytes. volume is -1 or 0 (the user's volume); any
// other value gives B_UNSUPPORTED. B_BAD_VALUE for a NULL buffer or a length
// below 1, B_NAME_TOO_LONG when the path does not fit; otherwise as above.
_EXPORT status_t find_directory(directory_which which, dev_t volume, bool createIt,
	char* returnedPath, int32 pathLength);
}

#endif  // _FIND_DIRECTORY_H
