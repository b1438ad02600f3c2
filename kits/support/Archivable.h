// Archiving: objects that save themselves into a BMessage and are rebuilt
// from one, possibly in another team.
//
// An archive's "class" field names the classes of the object, most derived
// first; "add_on" names the signature of the application whose add-on image
// holds the code. instantiate_object() finds the class's exported static
// Instantiate(BMessage*) function: first in the images already loaded, then
// in the add-on image that the application database records for "add_on".
#ifndef _ARCHIVABLE_H
#define _ARCHIVABLE_H

#include <Message.h>
#include <SupportDefs.h>

class _EXPORT BArchivable {
public:
	BArchivable();
	BArchivable(BMessage* from);
	virtual ~BArchivable();

	// Adds the object's most derived class name as the first "class" entry.
	virtual status_t Archive(BMessage* into, bool deep = true) const;
	static BArchivable* Instantiate(BMessage* from);
};

typedef BArchivable* (*instantiate_func)(BMessage* archive);

// Rebuilds an object from an archive; NULL, with errno set to a status, when
// the archive has no "class" (B_BAD_VALUE), no code is found for it
// (B_NAME_NOT_FOUND), the add-on image is refused (B_NOT_ALLOWED: not owned
// by the user or root, or writable by others) or fails to load.
_EXPORT BArchivable* instantiate_object(BMessage* archive, image_id* id);
_EXPORT BArchivable* instantiate_object(BMessage* archive);

// True when className is one of the archive's "class" entries; otherwise
// false, with errno set to B_MISMATCHED_VALUES.
_EXPORT bool validate_instantiation(BMessage* archive, const char* className);

// The Instantiate function of a class among the images already loaded (and,
// when a signature is given, only in the image of that application); NULL
// when there is none.
_EXPORT instantiate_func find_instantiation_func(const char* className, const char* signature);
_EXPORT instantiate_func find_instantiation_func(const char* className);
_EXPORT instantiate_func find_instantiation_func(BMessage* archive);

#endif  // _ARCHIVABLE_H
