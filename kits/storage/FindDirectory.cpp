// find_directory() on the XDG base directories.

#include <FindDirectory.h>

#include <Path.h>
#include <UserFile.h>

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// user-dirs.dirs is a few lines long; only this much of it is read.
const size_t kMaxUserDirsSize = 64 * 1024;

bool IsAbsolute(const char* path)
{
	return path != NULL && path[0] == '/';
}

status_t HomeDirectory(std::string* home)
{
	const char* variable = getenv("HOME");
	if (IsAbsolute(variable)) {
		*home = variable;
		return B_OK;
	}

	long size = sysconf(_SC_GETPW_R_SIZE_MAX);
	std::vector<char> buffer(size > 0 ? (size_t)size : 16384);
	struct passwd entry;
	struct passwd* found = NULL;
	if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == NULL
		|| !IsAbsolute(found->pw_dir)) {
		return B_ENTRY_NOT_FOUND;
	}
	*home = found->pw_dir;
	return B_OK;
}

// An XDG base directory: the variable when it holds an absolute path, else
// the fallback under the home directory.
status_t BaseDirectory(const char* variable, const char* fallback, std::string* path)
{
	const char* value = getenv(variable);
	if (IsAbsolute(value)) {
		*path = value;
		return B_OK;
	}
	std::string home;
	status_t status = HomeDirectory(&home);
	if (status != B_OK)
		return status;
	*path = home + "/" + fallback;
	return B_OK;
}

// Undoes the shell's backslash escapes.
std::string Unescape(const std::string& text)
{
	std::string result;
	for (size_t i = 0; i < text.size(); i++) {
		if (text[i] == '\\' && i + 1 < text.size())
			i++;
		result += text[i];
	}
	return result;
}

// The path of one line `XDG_DESKTOP_DIR="..."` of user-dirs.dirs, with a
// leading "$HOME" expanded. False when the line is not such an assignment or
// its path is neither absolute nor under $HOME.
bool ParseDesktopLine(const std::string& line, const std::string& home, std::string* path)
{
	static const char kKey[] = "XDG_DESKTOP_DIR=";
	size_t start = line.find_first_not_of(" \t");
	if (start == std::string::npos || line.compare(start, sizeof(kKey) - 1, kKey) != 0)
		return false;

	// The raw value: up to the closing quote, or to a blank when unquoted.
	std::string value;
	size_t i = start + sizeof(kKey) - 1;
	bool quoted = i < line.size() && line[i] == '"';
	if (quoted)
		i++;
	bool closed = !quoted;
	for (; i < line.size(); i++) {
		char c = line[i];
		if (quoted && c == '"') {
			closed = true;
			break;
		}
		if (!quoted && (c == ' ' || c == '\t' || c == '#'))
			break;
		value += c;
		if (c == '\\' && i + 1 < line.size())
			value += line[++i];
	}
	if (!closed)
		return false;

	static const char kHome[] = "$HOME";
	if (value.compare(0, sizeof(kHome) - 1, kHome) == 0) {
		std::string rest = Unescape(value.substr(sizeof(kHome) - 1));
		if (!rest.empty() && rest[0] != '/')
			return false;
		*path = home + rest;
		return true;
	}
	value = Unescape(value);
	if (!value.empty() && value[0] == '/') {
		*path = value;
		return true;
	}
	return false;
}

status_t DesktopDirectory(std::string* path)
{
	std::string home;
	status_t status = HomeDirectory(&home);
	if (status != B_OK)
		return status;
	*path = home + "/Desktop";

	std::string settings;
	if (BaseDirectory("XDG_CONFIG_HOME", ".config", &settings) != B_OK)
		return B_OK;
	// A file that someone else could have placed or changed would choose
	// the Desktop for us: it is not read.
	std::string userDirs = settings + "/user-dirs.dirs";
	int fd = -1;
	std::string refusal;
	status = BPrivate::OpenUserFile(userDirs.c_str(), &fd, &refusal);
	if (status == B_NOT_ALLOWED)
		BPrivate::TellRefusal(userDirs.c_str(), refusal);
	if (status != B_OK)
		return B_OK;
	std::string text;
	char buffer[4096];
	ssize_t count;
	while (text.size() < kMaxUserDirsSize
		&& ((count = read(fd, buffer, sizeof(buffer))) > 0 || (count < 0 && errno == EINTR))) {
		if (count > 0)
			text.append(buffer, (size_t)count);
	}
	close(fd);
	if (text.size() > kMaxUserDirsSize)
		text.resize(kMaxUserDirsSize);

	// As in the shell that the file is written for, the last assignment wins.
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		std::string desktop;
		if (ParseDesktopLine(text.substr(start, end - start), home, &desktop))
			*path = desktop;
		start = end + 1;
	}
	return B_OK;
}

status_t DirectoryPath(directory_which which, std::string* path)
{
	switch (which) {
		case B_DESKTOP_DIRECTORY:
			return DesktopDirectory(path);
		case B_SYSTEM_TEMP_DIRECTORY:
		{
			const char* temp = getenv("TMPDIR");
			*path = IsAbsolute(temp) ? temp : "/tmp";
			return B_OK;
		}
		case B_USER_DIRECTORY:
			return HomeDirectory(path);
		case B_USER_SETTINGS_DIRECTORY:
			return BaseDirectory("XDG_CONFIG_HOME", ".config", path);
		case B_USER_DATA_DIRECTORY:
			return BaseDirectory("XDG_DATA_HOME", ".local/share", path);
		case B_USER_CACHE_DIRECTORY:
			return BaseDirectory("XDG_CACHE_HOME", ".cache", path);
		case B_USER_ADDONS_DIRECTORY:
		{
			status_t status = BaseDirectory("XDG_DATA_HOME", ".local/share", path);
			if (status == B_OK)
				*path += "/desknote/add-ons";
			return status;
		}
	}
	return B_BAD_VALUE;
}

status_t MakeDirectory(const std::string& path)
{
	if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
		return status_from_errno(errno);
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return status_from_errno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;
	return B_OK;
}

// Makes the directory and each missing parent, mode 0700. Directories that
// already exist keep their mode.
status_t MakeDirectories(const char* path)
{
	std::string partial;
	const char* component = path;
	while (*component != '\0') {
		const char* slash = strchr(component + 1, '/');
		size_t length = slash != NULL ? (size_t)(slash - path) : strlen(path);
		partial.assign(path, length);
		status_t status = MakeDirectory(partial);
		if (status != B_OK)
			return status;
		if (slash == NULL)
			break;
		component = slash;
	}
	return B_OK;
}

}  // namespace

status_t find_directory(directory_which which, BPath* path, bool create, BVolume* volume)
{
	if (path == NULL)
		return B_BAD_VALUE;
	path->Unset();
	if (volume != NULL)
		return B_UNSUPPORTED;

	std::string directory;
	status_t status = DirectoryPath(which, &directory);
	if (status != B_OK)
		return status;
	status = path->SetTo(directory.c_str());
	if (status != B_OK)
		return status;
	if (create) {
		status = MakeDirectories(path->Path());
		if (status != B_OK)
			path->Unset();
	}
	return status;
}

extern "C" status_t find_directory(directory_which which, dev_t volume, bool createIt,
	char* returnedPath, int32 pathLength)
{
	if (returnedPath == NULL || pathLength < 1)
		return B_BAD_VALUE;
	if (volume != (dev_t)-1 && volume != 0)
		return B_UNSUPPORTED;

	BPath path;
	status_t status = find_directory(which, &path, createIt, NULL);
	if (status != B_OK)
		return status;
	size_t length = strlen(path.Path());
	if (length >= (size_t)pathLength)
		return B_NAME_TOO_LONG;
	memcpy(returnedPath, path.Path(), length + 1);
	return B_OK;
}
