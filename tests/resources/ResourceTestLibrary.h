// A shared library with resources of its own, for BResources::SetToImage().
#ifndef _RESOURCE_TEST_LIBRARY_H
#define _RESOURCE_TEST_LIBRARY_H

extern "C" {
// Code and data that lie in the library's image. (The data's address is
// handed out by the library: a program that named the variable itself could
// hold a copy of it.)
int ResourceTestLibraryMarker();
const int* ResourceTestLibraryData();
}

#endif  // _RESOURCE_TEST_LIBRARY_H
