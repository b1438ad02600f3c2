#include "DisplaySettings.h"

#include <ServerProtocol.h>
#include <UserFile.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>


const rgb_color DisplaySettings::kDefaultDesktopColor = {51, 102, 152, 255};


DisplaySettings::DisplaySettings()
	:
	fDoubleClickInterval(kDefaultDoubleClickInterval)
{
	for (rgb_color& color : fColors)
		color = kDefaultDesktopColor;
}


rgb_color
DisplaySettings::DesktopColor(int32 workspace) const
{
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT)
		return kDefaultDesktopColor;
	return fColors[workspace];
}


status_t
DisplaySettings::SetDesktopColor(int32 workspace, rgb_color color)
{
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT)
		return B_BAD_INDEX;
	color.alpha = 255;
	fColors[workspace] = color;
	return B_OK;
}


// Reads whitespace-separated decimal integers from [*cursor, end) of one line.
static bool
ReadNumber(const char** cursor, const char* end, int64 minimum, int64 maximum, int64* value)
{
	const char* c = *cursor;
	while (c < end && (*c == ' ' || *c == '\t'))
		c++;
	if (c == end || !((*c >= '0' && *c <= '9') || *c == '-'))
		return false;
	bool negative = *c == '-';
	if (negative)
		c++;
	int64 result = 0;
	int digits = 0;
	while (c < end && *c >= '0' && *c <= '9') {
		if (++digits > 12)
			return false;
		result = result * 10 + (*c - '0');
		c++;
	}
	if (digits == 0 || (c < end && *c != ' ' && *c != '\t' && *c != '\r'))
		return false;
	if (negative)
		result = -result;
	if (result < minimum || result > maximum)
		return false;
	*cursor = c;
	*value = result;
	return true;
}


static bool
AtLineEnd(const char* c, const char* end)
{
	while (c < end && (*c == ' ' || *c == '\t' || *c == '\r'))
		c++;
	return c == end;
}


status_t
DisplaySettings::Parse(const char* text, size_t length)
{
	DisplaySettings parsed;
	const char* end = text + length;
	const char* line = text;
	while (line < end) {
		const char* lineEnd = (const char*)memchr(line, '\n', end - line);
		if (lineEnd == NULL)
			lineEnd = end;
		const char* c = line;
		while (c < lineEnd && (*c == ' ' || *c == '\t'))
			c++;
		const char* key = c;
		while (c < lineEnd && *c != ' ' && *c != '\t' && *c != '\r')
			c++;
		std::string name(key, c - key);

		if (name.empty() || name[0] == '#') {
			// blank line or comment
		} else if (name == "desktop_color") {
			int64 workspace, red, green, blue;
			if (!ReadNumber(&c, lineEnd, 0, DS_WORKSPACE_COUNT - 1, &workspace)
				|| !ReadNumber(&c, lineEnd, 0, 255, &red)
				|| !ReadNumber(&c, lineEnd, 0, 255, &green)
				|| !ReadNumber(&c, lineEnd, 0, 255, &blue) || !AtLineEnd(c, lineEnd))
				return B_BAD_DATA;
			parsed.fColors[workspace] = make_color(red, green, blue);
		} else if (name == "double_click_interval") {
			int64 interval;
			if (!ReadNumber(&c, lineEnd, 10000, 5000000, &interval) || !AtLineEnd(c, lineEnd))
				return B_BAD_DATA;
			parsed.fDoubleClickInterval = interval;
		}
		line = lineEnd + 1;
	}
	*this = parsed;
	return B_OK;
}


std::string
DisplaySettings::Format() const
{
	std::string text = "# desknote display server settings\n";
	char line[96];
	snprintf(line, sizeof(line), "double_click_interval %lld\n",
		(long long)fDoubleClickInterval);
	text += line;
	for (int32 i = 0; i < DS_WORKSPACE_COUNT; i++) {
		snprintf(line, sizeof(line), "desktop_color %d %d %d %d\n", (int)i,
			fColors[i].red, fColors[i].green, fColors[i].blue);
		text += line;
	}
	return text;
}


static status_t
StatusForErrno(int error)
{
	switch (error) {
		case ENOENT:
			return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case ENOSPC:
			return B_DEVICE_FULL;
		case ENOMEM:
			return B_NO_MEMORY;
		default:
			return B_IO_ERROR;
	}
}


status_t
DisplaySettings::Load(const std::string& path)
{
	int fd = -1;
	std::string refusal;
	status_t opened = BPrivate::OpenUserFile(path.c_str(), &fd, &refusal);
	if (opened == B_NOT_ALLOWED)
		BPrivate::TellRefusal(path.c_str(), refusal);
	if (opened != B_OK)
		return opened;
	std::vector<char> text;
	char chunk[4096];
	status_t status = B_OK;
	while (true) {
		ssize_t bytes = read(fd, chunk, sizeof(chunk));
		if (bytes < 0 && errno == EINTR)
			continue;
		if (bytes < 0) {
			status = StatusForErrno(errno);
			break;
		}
		if (bytes == 0)
			break;
		if (text.size() + bytes > kMaxFileSize) {
			status = B_BAD_DATA;
			break;
		}
		text.insert(text.end(), chunk, chunk + bytes);
	}
	close(fd);
	if (status != B_OK)
		return status;
	return Parse(text.data(), text.size());
}


static status_t
MakeDirectories(const std::string& directory)
{
	if (directory.empty())
		return B_OK;
	struct stat info;
	if (stat(directory.c_str(), &info) == 0)
		return S_ISDIR(info.st_mode) ? B_OK : (status_t)B_NOT_A_DIRECTORY;
	size_t slash = directory.find_last_of('/');
	if (slash != std::string::npos && slash > 0) {
		status_t status = MakeDirectories(directory.substr(0, slash));
		if (status != B_OK)
			return status;
	}
	if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
		return StatusForErrno(errno);
	return B_OK;
}


status_t
DisplaySettings::Save(const std::string& path) const
{
	size_t slash = path.find_last_of('/');
	std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
	status_t status = MakeDirectories(directory);
	if (status != B_OK)
		return status;

	std::string temporary = path + ".XXXXXX";
	std::vector<char> name(temporary.begin(), temporary.end());
	name.push_back('\0');
	int fd = mkstemp(name.data());
	if (fd < 0)
		return StatusForErrno(errno);
	std::string text = Format();
	const char* data = text.data();
	size_t left = text.size();
	while (left > 0) {
		ssize_t written = write(fd, data, left);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0) {
			status = StatusForErrno(errno);
			break;
		}
		data += written;
		left -= written;
	}
	if (status == B_OK && fsync(fd) != 0)
		status = StatusForErrno(errno);
	close(fd);
	if (status == B_OK && rename(name.data(), path.c_str()) != 0)
		status = StatusForErrno(errno);
	if (status != B_OK) {
		unlink(name.data());
		return status;
	}
	int directoryFD = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (directoryFD >= 0) {
		fsync(directoryFD);
		close(directoryFD);
	}
	return B_OK;
}


std::string
DisplaySettings::DefaultPath()
{
	const char* config = getenv("XDG_CONFIG_HOME");
	std::string base;
	if (config != NULL && config[0] == '/')
		base = config;
	else {
		const char* home = getenv("HOME");
		base = std::string(home != NULL ? home : "") + "/.config";
	}
	return base + "/desknote/display_settings";
}
