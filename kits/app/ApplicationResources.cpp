// The executable's resources applied to the starting application (see
// private/ApplicationResources.h).
//
// Launch claims are advisory locks (flock) on files of the runtime
// directory's "launch" folder: the signature's escaped name for exclusive
// launch, followed by "@<device>-<inode>" of the executable for single
// launch. The holder writes its team id into the file. The kernel drops the
// lock when the holder exits, however it ends, so a claim is never stale,
// and two instances started at once cannot both get it.

#include "ApplicationResources.h"

#include <AppDefs.h>
#include <AppFileInfo.h>
#include <Messenger.h>

#include "MessageRouter.h"
#include "RuntimeDirectory.h"

#include <OS.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

namespace BPrivate {

namespace {

const char kExecutable[] = "/proc/self/exe";

// How long a refused instance waits for the running one to be reachable
// (it may hold its claim but not be published yet), and how often it looks.
const bigtime_t kReachTimeout = 2000000;
const bigtime_t kReachInterval = 20000;

std::mutex sClaimsLock;
// The claims this team holds; their descriptors stay open until it exits.
std::set<std::string> sClaims;

// The team id written into a claim file; -1 while none is there yet.
team_id ClaimHolder(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0)
		return -1;
	char text[32] = {};
	ssize_t length = read(fd, text, sizeof(text) - 1);
	close(fd);
	if (length <= 0)
		return -1;
	char* end;
	long team = strtol(text, &end, 10);
	return end != text && team > 0 && team <= INT32_MAX ? (team_id)team : -1;
}

// Tells the running instance (team, or any team of the signature for -1)
// that the user launched it again.
void Relaunch(const char* signature, const std::string& claimPath, team_id team)
{
	bigtime_t deadline = system_time() + kReachTimeout;
	for (;;) {
		team_id holder = team >= 0 ? team : ClaimHolder(claimPath);
		status_t status = B_NAME_NOT_FOUND;
		if (holder > 0) {
			BMessenger running(signature, holder, &status);
			if (status == B_OK && running.SendMessage(B_SILENT_RELAUNCH) == B_OK)
				return;
		}
		if (system_time() >= deadline)
			return;
		snooze(kReachInterval);
	}
}

// Takes the launch claim for the executable (single launch) or the
// signature (exclusive launch).
status_t Claim(const char* signature, bool exclusive)
{
	std::string directory;
	status_t status = RuntimeSubdirectory("launch", &directory);
	if (status != B_OK)
		return status;
	std::string key = EscapeSignature(signature);
	if (!exclusive) {
		struct stat executable;
		if (stat(kExecutable, &executable) != 0)
			return status_from_errno(errno);
		key += "@" + std::to_string((uint64)executable.st_dev) + "-"
			+ std::to_string((uint64)executable.st_ino);
	}
	std::string path = directory + "/" + key;

	std::lock_guard<std::mutex> guard(sClaimsLock);
	if (sClaims.count(key) != 0)
		return B_OK;
	int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return status_from_errno(errno);
	if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
		int error = errno;
		close(fd);
		if (error != EWOULDBLOCK)
			return status_from_errno(error);
		Relaunch(signature, path, -1);
		return B_ALREADY_RUNNING;
	}

	// An exclusive application also gives way to an instance of the
	// signature that runs without a claim (another file's, multiple launch).
	BMessenger other;
	if (exclusive && MessageRouter::Default().FindApplication(signature, -1, &other) == B_OK) {
		close(fd);
		Relaunch(signature, path, other.Team());
		return B_ALREADY_RUNNING;
	}

	std::string team = std::to_string(MessageRouter::CurrentTeam()) + "\n";
	if (ftruncate(fd, 0) != 0
		|| pwrite(fd, team.data(), team.size(), 0) != (ssize_t)team.size()) {
		status = status_from_errno(errno);
		close(fd);
		return status;
	}
	sClaims.insert(key);
	return B_OK;
}

}  // namespace

status_t CheckApplicationResources(const char* signature)
{
	BAppFileInfo info(kExecutable);
	status_t status = info.InitCheck();
	if (status != B_OK) {
		fprintf(stderr, "%s: BApplication: cannot read the resources of %s: %s\n",
			program_invocation_short_name, kExecutable, strerror(status));
		return B_OK;
	}

	char ownSignature[B_MIME_TYPE_LENGTH];
	if (info.GetSignature(ownSignature) == B_OK && strcasecmp(ownSignature, signature) != 0) {
		fprintf(stderr, "%s: Signature in rsrc doesn't match constructor arg. (%s, %s)\n",
			program_invocation_short_name, signature, ownSignature);
	}

	uint32 flags;
	if (info.GetAppFlags(&flags) != B_OK)
		return B_OK;
	switch (flags & B_LAUNCH_MASK) {
		case B_SINGLE_LAUNCH:
			return Claim(signature, false);
		case B_EXCLUSIVE_LAUNCH:
			return Claim(signature, true);
		default:
			return B_OK;
	}
}

}  // namespace BPrivate
