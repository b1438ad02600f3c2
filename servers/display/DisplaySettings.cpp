/*
 * Holds the desktop colours and the double-click interval, and turns them into line-based text and
 * back. Load reads the file under a size limit and hands it to Parse; Save writes what Format
 * returns. Parse fills a separate object and assigns it only when the whole text is good, so a
 * failed load leaves the present values as they were.
 */
#include "DisplaySettings.h"

#include <ServerProtocol.h>
#include <AtomicFile.h>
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

DisplaySettings::DisplaySettings() : fDoubleClickInterval(kDefaultDoubleClickInterval)
{
	for (rgb_color& color : fColors)
		color = kDefaultDesktopColor;
}

rgb_color DisplaySettings::DesktopColor(int32 workspace) const
{
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT)
		return kDefaultDesktopColor;
	return fColors[workspace];
}

status_t DisplaySettings::SetDesktopColor(int32 workspace, rgb_color color)
{
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT)
		return B_BAD_INDEX;
	color.alpha = 255;
	fColors[workspace] = color;
	return B_OK;
}

// Reads whitespace-separated decimal integers from [*cursor, end) of one line.
static bool ReadNumber(const char** cursor, const char* end, int64 minimum, int64 maximum,
	int64* value)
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
		// Twelve digits at most keep the result far below the int64 limit. Leading zeros count
		// too: 0000000000001 has thirteen digits and is refused.
		if (++digits > 12)
			return false;
		result = result * 10 + (*c - '0');
		c++;
	}
	// A number must end at whitespace or at the end of the line, so 12a and a lone minus sign both
	// fail. The cursor and the value change only on success.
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

static bool AtLineEnd(const char* c, const char* end)
{
	while (c < end && (*c == ' ' || *c == '\t' || *c == '\r'))
		c++;
	return c == end;
}

status_t DisplaySettings::Parse(const char* text, size_t length)
{
	// Starting from the defaults means that a setting the text leaves out returns to its default.
	// Of two lines for the same setting, the later wins.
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

		// A # starts a comment only as the first character of a line's first word; after the
		// numbers of a setting, AtLineEnd rejects it.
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
		// A line with an unknown key is skipped, while a bad value for a known key rejects the
		// whole text.
		line = lineEnd + 1;
	}
	*this = parsed;
	return B_OK;
}

std::string DisplaySettings::Format() const
{
	std::string text = "# desknote display server settings\n";
	char line[96];
	snprintf(line, sizeof(line), "double_click_interval %lld\n",
		(long long)fDoubleClickInterval);
	text += line;
	for (int32 i = 0; i < DS_WORKSPACE_COUNT; i++) {
		snprintf(line, sizeof(line), "desktop_color %d %d %d %d\n", (int)i, fColors[i].red,
			fColors[i].green, fColors[i].blue);
		text += line;
	}
	return text;
}

status_t DisplaySettings::Load(const std::string& path)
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
			status = status_from_errno(errno);
			break;
		}
		if (bytes == 0)
			break;
		// Checked before the append, so the text never grows past kMaxFileSize; a file of exactly
		// that size still loads.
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

status_t DisplaySettings::Save(const std::string& path) const
{
	status_t status = BPrivate::CreateDirectories(BPrivate::DirectoryOf(path));
	if (status != B_OK)
		return status;
	// Format writes only what the object holds, so comments and unknown keys of a loaded file are
	// lost on saving.
	std::string text = Format();
	return BPrivate::ReplaceFile(path.c_str(), text.data(), text.size());
}

std::string DisplaySettings::DefaultPath()
{
	// The variable counts only as an absolute path. With it unset and HOME as /home/user, the
	// result is /home/user/.config/desknote/display_settings.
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
