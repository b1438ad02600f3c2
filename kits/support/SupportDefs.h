// Basic types of the kits: fixed-width integers under the platform's names,
// status codes, time values and the platform's small helpers (min_c, max_c,
// B_COUNT_OF, the printf conversions, the atomic operations).
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <inttypes.h>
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

typedef volatile int8 vint8;
typedef volatile uint8 vuint8;
typedef volatile int16 vint16;
typedef volatile uint16 vuint16;
typedef volatile int32 vint32;
typedef volatile uint32 vuint32;
typedef volatile int64 vint64;
typedef volatile uint64 vuint64;

typedef unsigned char uchar;
typedef uint16 unichar;

typedef int32 status_t;
typedef int64 bigtime_t;  // microseconds
typedef uint32 type_code;  // a four-character code, first character most significant
typedef uint32 perform_code;
typedef int32 thread_id;
typedef int32 team_id;  // a team is a process: team ids are process ids
typedef int32 port_id;
typedef int32 sem_id;
typedef int32 image_id;
typedef uintptr_t addr_t;  // an address as an integer

#ifndef B_INFINITE_TIMEOUT
#define B_INFINITE_TIMEOUT ((bigtime_t)INT64_MAX)
#endif
static_assert(B_INFINITE_TIMEOUT == INT64_C(9223372036854775807), "the platform's forever");

#define B_EMPTY_STRING ""

#define min_c(a, b) ((a) > (b) ? (b) : (a))
#define max_c(a, b) ((a) > (b) ? (a) : (b))

// The number of elements of an array (not of a pointer).
#define B_COUNT_OF(array) (sizeof(array) / sizeof((array)[0]))

// printf() conversions of the kits' types, as Haiku's programs spell them:
// printf("%" B_PRId32 "\n", count).
#define B_PRId8 PRId8
#define B_PRIi8 PRIi8
#define B_PRIo8 PRIo8
#define B_PRIu8 PRIu8
#define B_PRIx8 PRIx8
#define B_PRIX8 PRIX8
#define B_PRId16 PRId16
#define B_PRIi16 PRIi16
#define B_PRIo16 PRIo16
#define B_PRIu16 PRIu16
#define B_PRIx16 PRIx16
#define B_PRIX16 PRIX16
#define B_PRId32 PRId32
#define B_PRIi32 PRIi32
#define B_PRIo32 PRIo32
#define B_PRIu32 PRIu32
#define B_PRIx32 PRIx32
#define B_PRIX32 PRIX32
#define B_PRId64 PRId64
#define B_PRIi64 PRIi64
#define B_PRIo64 PRIo64
#define B_PRIu64 PRIu64
#define B_PRIx64 PRIx64
#define B_PRIX64 PRIX64
#define B_PRIuADDR PRIuPTR
#define B_PRIxADDR PRIxPTR
#define B_PRIuSIZE "zu"
#define B_PRIxSIZE "zx"
#define B_PRIdSSIZE "zd"
#define B_PRIdOFF PRId64
#define B_PRIdBIGTIME PRId64

#ifndef __cplusplus
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Atomic operations on 32-bit and 64-bit values, full barriers. Each
// returns the value before the operation.
_EXPORT int32 atomic_add(vint32* value, int32 addValue);
_EXPORT int32 atomic_and(vint32* value, int32 andValue);
_EXPORT int32 atomic_or(vint32* value, int32 orValue);
_EXPORT int32 atomic_set(vint32* value, int32 newValue);
// Stores newValue only when *value equals testAgainst.
_EXPORT int32 atomic_test_and_set(vint32* value, int32 newValue, int32 testAgainst);
_EXPORT int32 atomic_get(vint32* value);
_EXPORT int64 atomic_add64(vint64* value, int64 addValue);
_EXPORT int64 atomic_and64(vint64* value, int64 andValue);
_EXPORT int64 atomic_or64(vint64* value, int64 orValue);
_EXPORT int64 atomic_set64(vint64* value, int64 newValue);
_EXPORT int64 atomic_test_and_set64(vint64* value, int64 newValue, int64 testAgainst);
_EXPORT int64 atomic_get64(vint64* value);

#ifdef __cplusplus
}
#endif

#ifndef _PACKED
#define _PACKED __attribute__((packed))
#endif

#endif  // _SUPPORT_DEFS_H
