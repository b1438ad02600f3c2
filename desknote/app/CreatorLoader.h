// The creator's application object comes from the program's add-on image,
// the shared object that also holds the text replicant: the desktop host
// loads the same code, and the shell client starts without the drawing and
// text stack that the image pulls in.
//
// The image is <directory of the executable>/../lib/libdesknote-addon.so and
// exports
//     extern "C" BApplication* desknote_create_application(void);
// which makes a new application object (owned by the caller) or returns NULL.
#ifndef _CREATOR_LOADER_H
#define _CREATOR_LOADER_H

#include <stddef.h>

class BApplication;
class BString;

// The exported function, its name and its type.
#define DESKNOTE_CREATE_APPLICATION "desknote_create_application"
typedef BApplication* (*desknote_create_application_func)(void);

// Loads the add-on image (only a regular file owned by the user or root and
// writable by no one else) and makes the creator's application object. The
// caller runs it and deletes it; the image stays loaded for the life of the
// process. NULL when there is no usable image, the image does not export
// the function, or the application fails its InitCheck(); reason, when
// given, then says why in one line. Call it once, from the main thread.
BApplication* CreateCreatorApplication(BString* reason = NULL);

#endif  // _CREATOR_LOADER_H
