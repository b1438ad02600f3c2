// The library's resources come from data/library.rdef.

#include "ResourceTestLibrary.h"

namespace {

const int kData = 42;

}  // namespace

int ResourceTestLibraryMarker()
{
	return kData;
}

const int* ResourceTestLibraryData()
{
	return &kData;
}
