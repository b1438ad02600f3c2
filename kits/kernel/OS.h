// Threads and time, as the kernel kit offers them, on top of POSIX threads.
//
// Thread ids are Linux thread ids (as in /proc/<pid>/task), team ids are
// process ids. Priorities are recorded and reported but only advisory: Linux
// gives unprivileged processes no real-time classes, and the kits do not need
// them.
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

#define B_OS_NAME_LENGTH 32

enum {
	B_IDLE_PRIORITY = 0,
	B_LOWEST_ACTIVE_PRIORITY = 1,
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120
};
static_assert(B_IDLE_PRIORITY == 0 && B_LOWEST_ACTIVE_PRIORITY == 1 && B_LOW_PRIORITY == 5
		&& B_NORMAL_PRIORITY == 10 && B_DISPLAY_PRIORITY == 15
		&& B_URGENT_DISPLAY_PRIORITY == 20 && B_REAL_TIME_DISPLAY_PRIORITY == 100
		&& B_URGENT_PRIORITY == 110 && B_REAL_TIME_PRIORITY == 120,
	"the platform's priorities");

typedef int32 (*thread_func)(void* data);

#ifdef __cplusplus
extern "C" {
#endif

// Creates a suspended thread; resume_thread() starts it. Returns its id, or
// B_BAD_VALUE for a null function, B_NO_MORE_THREADS when none can be made.
_EXPORT thread_id spawn_thread(thread_func function, const char* name, int32 priority,
	void* data);
// Starts a thread made by spawn_thread(). B_BAD_THREAD_ID for an unknown id,
// B_BAD_THREAD_STATE for a thread already started.
_EXPORT status_t resume_thread(thread_id thread);
// Blocks until the thread ends and gives its exit value. A thread still
// suspended is started first, as the platform does; one that already ended
// unwaited gives its value at once (the values of the last 256 such threads
// are kept). B_BAD_THREAD_ID for an unknown id or one that another caller
// already waits for or has waited for.
_EXPORT status_t wait_for_thread(thread_id thread, status_t* exitValue);
// The calling thread's id for a null name; otherwise the id of a thread made
// by spawn_thread() with that name in this team, or B_NAME_NOT_FOUND.
_EXPORT thread_id find_thread(const char* name);
// Ends the calling thread (one made by spawn_thread()) with the given value.
_EXPORT void exit_thread(status_t status);
_EXPORT status_t rename_thread(thread_id thread, const char* newName);
// The name a thread was given, copied into name (B_OS_NAME_LENGTH bytes).
_EXPORT status_t get_thread_name(thread_id thread, char* name);
_EXPORT status_t set_thread_priority(thread_id thread, int32 priority);

// Sleeps for the given number of microseconds; B_OK, or B_BAD_VALUE for a
// negative time.
_EXPORT status_t snooze(bigtime_t microseconds);
// Sleeps until system_time() reaches the given value.
_EXPORT status_t snooze_until(bigtime_t time, int timeBase);
// Microseconds since boot (a monotonic clock).
_EXPORT bigtime_t system_time(void);

#define B_SYSTEM_TIMEBASE 0

#ifdef __cplusplus
}
#endif

#endif  // _OS_H
