// One display server per socket: an exclusive lock on a file beside the
// socket ("<socket>.lock"), held for the life of the object. The kernel lets
// the lock go when the process ends, however it ends, so a server that died
// never keeps the next one out; nothing is ever taken from a server that
// holds it.
//
// Ownership: owns the lock file's descriptor, and removes the file when it
// lets the lock go.
// Threading: one thread.
#ifndef INSTANCE_LOCK_H
#define INSTANCE_LOCK_H

#include <SupportDefs.h>

#include <string>

class InstanceLock {
public:
	InstanceLock();
	~InstanceLock();

	// Takes the lock for socketPath without waiting. B_OK; B_BUSY when
	// another process holds it; the error of opening the file otherwise.
	status_t Acquire(const std::string& socketPath);

	const std::string& Path() const { return fPath; }

private:
	InstanceLock(const InstanceLock&) = delete;
	InstanceLock& operator=(const InstanceLock&) = delete;

	std::string fPath;
	int fFD;
};

#endif  // INSTANCE_LOCK_H
