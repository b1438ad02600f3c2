// BFlattenable: an object that writes itself into a byte buffer and reads
// itself back, so that it can travel in a BMessage (AddFlat, FindFlat) or be
// stored. TypeCode() names the form; AllowsTypeCode() says which forms
// Unflatten() reads (by default only its own).
#ifndef _FLATTENABLE_H
#define _FLATTENABLE_H

#include <SupportDefs.h>
#include <TypeConstants.h>

class _EXPORT BFlattenable {
public:
	virtual ~BFlattenable();

	// True when every object of the class flattens to the same size.
	virtual bool IsFixedSize() const = 0;
	virtual type_code TypeCode() const = 0;
	// The size Flatten() needs, in bytes.
	virtual ssize_t FlattenedSize() const = 0;
	// Writes FlattenedSize() bytes; B_BAD_VALUE for a null or short buffer.
	virtual status_t Flatten(void* buffer, ssize_t size) const = 0;
	virtual bool AllowsTypeCode(type_code code) const;
	// Replaces the object with what the bytes hold: B_BAD_TYPE for a code
	// it does not read, B_BAD_DATA (or B_BAD_VALUE) for bytes it cannot.
	virtual status_t Unflatten(type_code code, const void* buffer, ssize_t size) = 0;
};

#endif  // _FLATTENABLE_H
