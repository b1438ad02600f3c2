// The position that a scripting index names, computed without overflow: the
// index and the count come from peers and may be any int32.
#ifndef _SCRIPTING_INDEX_H
#define _SCRIPTING_INDEX_H

#include <SupportDefs.h>

namespace BPrivate {

// The position among count items that an index specifier names (reverse:
// B_REVERSE_INDEX_SPECIFIER, where 1 is the last), or -1 when it names none.
inline int32 scripting_position(int32 index, int32 count, bool reverse)
{
	int64 position = reverse ? (int64)count - index : (int64)index;
	return position >= 0 && position < count ? (int32)position : -1;
}

}  // namespace BPrivate

#endif  // _SCRIPTING_INDEX_H
