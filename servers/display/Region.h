// The display server's pixel geometry: the kits' IntRect and Region
// (geometry/IntRect.h, geometry/Region.h: integer, half-open
// [left, right) x [top, bottom), unlike the platform's inclusive BRects),
// under the names the server's files use.
#ifndef REGION_H
#define REGION_H

#include "geometry/Region.h"

using BPrivate::IntRect;
using BPrivate::Region;

#endif  // REGION_H
