// What an archive of views from outside may hold before a container takes
// it in: every view it holds costs the host memory and time at each
// archiving, so an archive with more views, or nested deeper, is refused
// with the reason, before anything of it is built.
//
// - kMaxArchiveSize: the archive's flattened size, in bytes; the host keeps
//   each archive and copies it at every save.
// - kMaxArchivedViews: the archived view itself and every view below it
//   (the messages of its "_views" fields at any depth, "__widget" and its
//   own views included).
// - kMaxArchiveDepth: how deep the archive's messages nest, in any field.
//   The shelf's save file wraps each archive two levels deeper, and a
//   flattened message nests at most 64 levels (kMaxNestingDepth), so this
//   leaves room for any wrapping to come.
//
// A shelf also holds at most kMaxShelfArchivesSize bytes of archives in all
// (what each archive it took in flattens to), since it keeps and copies
// every one of them at each save; past that it takes no more.
//
// Threading: none; reads the archive only.
#ifndef _VIEW_ARCHIVE_LIMITS_H
#define _VIEW_ARCHIVE_LIMITS_H

#include <Message.h>
#include <String.h>

namespace BPrivate {

const size_t kMaxArchiveSize = 1024 * 1024;
const int32 kMaxArchivedViews = 1024;
const int32 kMaxArchiveDepth = 32;
const size_t kMaxShelfArchivesSize = 16 * 1024 * 1024;

// B_OK when archive is within the limits; otherwise B_BAD_VALUE with
// *reason (may be NULL) saying which and by how much. Reads each nested
// message in place, once.
status_t check_view_archive(const BMessage& archive, BString* reason);

// B_OK when a shelf that holds held bytes of archives has room for archive
// too; otherwise B_NO_MEMORY with *reason (may be NULL).
status_t check_shelf_room(size_t held, const BMessage& archive, BString* reason);

}  // namespace BPrivate

#endif  // _VIEW_ARCHIVE_LIMITS_H
