// REPLICANT_COMMAND: the message by which the shell client reads or replaces
// the text of a text replicant in the Desktop shelf.
//
// Sent to the shelf messenger, with the fields in this order:
//   "id"       int32   the replicant's shelf ID, as the shelf reports it
//   "index"    int32   its shelf index: the index at which the shelf reported that ID
//   a get:     "get_text" bool true
//   a set:     "set_text" bool true, then "text" string (the new text)
// A get is answered by one REPLICANT_COMMAND holding the string "text", or,
// when no text replicant with that ID sits at that index, by nothing (the
// synchronous sender then gets B_NO_REPLY). A set is answered only when it
// is refused (a text longer than kMaxReplicantTextLength), and only to a
// sender that waits: B_MESSAGE_NOT_UNDERSTOOD with "error" and "message".
#ifndef _REPLICANT_COMMAND_H
#define _REPLICANT_COMMAND_H

#include <SupportDefs.h>

const uint32 REPLICANT_COMMAND = 'vivi';

// The longest text a note takes, in bytes (its NUL aside).
const size_t kMaxReplicantTextLength = 64 * 1024;

#endif  // _REPLICANT_COMMAND_H
