// Basic types of the kits: fixed-width integers under the platform's names,
// status codes, time values and a few small helpers.
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <BeBuild.h>
#include <Errors.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;   // microseconds
typedef uint32 type_code;  // a four-character code, first character most significant
typedef uint32 perform_code;
typedef int32 thread_id;
typedef int32 team_id;     // a team is a process: team ids are process ids
typedef int32 port_id;
typedef int32 sem_id;
typedef int32 image_id;

#ifndef B_INFINITE_TIMEOUT
#define B_INFINITE_TIMEOUT ((bigtime_t)INT64_MAX)
#endif

#define B_EMPTY_STRING ""

#ifndef _PACKED
#define _PACKED __attribute__((packed))
#endif

#endif  // _SUPPORT_DEFS_H
