// Publication of the team's application in the runtime directory, and the
// lookup of running applications by signature.

#include "MessageRouterImpl.h"

#include "MessengerPrivate.h"
#include "RuntimeDirectory.h"

#include <AtomicFile.h>

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

// #pragma mark - publication

std::string EscapeSignature(const char* signature)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string result;
	for (const char* c = signature; *c != '\0'; c++) {
		unsigned char byte = (unsigned char)*c;
		if (byte >= 'A' && byte <= 'Z')
			byte = (unsigned char)(byte - 'A' + 'a');
		if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '.'
			|| byte == '+' || byte == '_' || byte == '-') {
			result += (char)byte;
		} else {
			result += '%';
			result += kHex[byte >> 4];
			result += kHex[byte & 0xf];
		}
	}
	return result;
}

status_t MessageRouter::Publish(const char* signature, port_id port)
{
	if (signature == NULL || signature[0] == '\0')
		return B_BAD_VALUE;
	std::string teams, apps;
	status_t status = RuntimeSubdirectory("teams", &teams);
	if (status == B_OK)
		status = RuntimeSubdirectory("apps", &apps);
	if (status != B_OK)
		return status;

	std::string socketPath = teams + "/" + std::to_string(CurrentTeam());
	int listener = -1;
	status = ListenAt(socketPath, &listener);
	if (status != B_OK)
		return status;

	std::string directory = apps + "/" + EscapeSignature(signature);
	if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
		close(listener);
		unlink(socketPath.c_str());
		return status_from_errno(errno);
	}
	std::string entry = directory + "/" + std::to_string(CurrentTeam());
	std::string text = std::to_string((int)port) + "\n" + signature + "\n";
	AtomicFile file;
	status = file.Open(entry.c_str());
	if (status == B_OK)
		status = file.Write(text.data(), text.size());
	if (status != B_OK) {
		close(listener);
		unlink(socketPath.c_str());
		return status;
	}

	StartIOThread();
	{
		std::lock_guard<std::mutex> guard(fImpl->lock);
		fImpl->listenFD = listener;
		fImpl->listenPending = true;
		fImpl->socketPath = socketPath;
		fImpl->entryPath = entry;
	}
	uint64_t one = 1;
	ssize_t written = write(fImpl->wakeFD, &one, sizeof(one));
	(void)written;

	// Visible only once the socket listens.
	return file.Commit();
}

void MessageRouter::Unpublish()
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	if (!fImpl->entryPath.empty())
		unlink(fImpl->entryPath.c_str());
	if (!fImpl->socketPath.empty())
		unlink(fImpl->socketPath.c_str());
	fImpl->entryPath.clear();
	fImpl->socketPath.clear();
}

namespace {

struct AppEntry {
	team_id team;
	port_id port;
	std::string signature;
	struct timespec published;
};

bool ReadEntry(const std::string& path, AppEntry* entry)
{
	FILE* file = fopen(path.c_str(), "r");
	if (file == NULL)
		return false;
	char line[512];
	bool ok = false;
	if (fgets(line, sizeof(line), file) != NULL) {
		entry->port = (port_id)strtol(line, NULL, 10);
		if (fgets(line, sizeof(line), file) != NULL) {
			line[strcspn(line, "\n")] = '\0';
			entry->signature = line;
			ok = entry->port > 0;
		}
	}
	fclose(file);
	return ok;
}

// The live entries of one signature's directory; stale ones are removed.
std::vector<AppEntry> LiveEntries(const std::string& directory, const std::string& teams)
{
	std::vector<AppEntry> result;
	DIR* dir = opendir(directory.c_str());
	if (dir == NULL)
		return result;
	while (struct dirent* item = readdir(dir)) {
		char* end;
		long pid = strtol(item->d_name, &end, 10);
		if (*end != '\0' || pid <= 0)
			continue;
		std::string path = directory + "/" + item->d_name;
		std::string socket = teams + "/" + item->d_name;
		struct stat socketInfo, entryInfo;
		bool alive = MessageRouter::IsTeamAlive((team_id)pid)
			&& stat(socket.c_str(), &socketInfo) == 0 && stat(path.c_str(), &entryInfo) == 0;
		AppEntry entry;
		if (!alive || !ReadEntry(path, &entry)) {
			unlink(path.c_str());
			if (!MessageRouter::IsTeamAlive((team_id)pid))
				unlink(socket.c_str());
			continue;
		}
		entry.team = (team_id)pid;
		entry.published = entryInfo.st_mtim;
		result.push_back(entry);
	}
	closedir(dir);
	return result;
}

bool EarlierThan(const struct timespec& a, const struct timespec& b)
{
	return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace

status_t MessageRouter::FindApplication(const char* signature, team_id team,
	BMessenger* messenger)
{
	if (signature == NULL || signature[0] == '\0')
		return B_BAD_VALUE;
	std::string teams, apps;
	if (RuntimeSubdirectory("teams", &teams) != B_OK
		|| RuntimeSubdirectory("apps", &apps) != B_OK)
		return B_NAME_NOT_FOUND;

	std::vector<AppEntry> entries = LiveEntries(apps + "/" + EscapeSignature(signature), teams);
	const AppEntry* best = NULL;
	for (const AppEntry& entry : entries) {
		if (team >= 0 && entry.team != team)
			continue;
		if (best == NULL || EarlierThan(entry.published, best->published))
			best = &entry;
	}
	if (best == NULL)
		return team >= 0 ? (status_t)B_BAD_TEAM_ID : (status_t)B_NAME_NOT_FOUND;
	BMessenger::Private(messenger).SetTo(best->team, best->port, B_PREFERRED_TOKEN, true);
	return B_OK;
}

std::string MessageRouter::SignatureOf(team_id team)
{
	std::string teams, apps;
	if (RuntimeSubdirectory("teams", &teams) != B_OK
		|| RuntimeSubdirectory("apps", &apps) != B_OK)
		return "";
	DIR* dir = opendir(apps.c_str());
	if (dir == NULL)
		return "";
	std::string result;
	while (struct dirent* item = readdir(dir)) {
		if (item->d_name[0] == '.')
			continue;
		for (const AppEntry& entry : LiveEntries(apps + "/" + item->d_name, teams)) {
			if (entry.team == team)
				result = entry.signature;
		}
	}
	closedir(dir);
	return result;
}

}  // namespace BPrivate
