/*
 * Finds the picture a desktop environment is set to show as its background, and how it is laid
 * out, without keeping a result between calls. The constructor takes the configuration folder and
 * the desktop's name from the environment, and PictureFor() picks a source by that name. For Xfce
 * it reads the channel file and walks its XML by hand; for the others it runs the gsettings tool
 * and parses the printed value. Both ways end in an absolute path and a picture_style, or in false
 * with the caller's picture left alone. Folders() names the directories where such settings are
 * stored.
 */
#include "X11DesktopSettings.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>

extern char** environ;

// A larger file is refused rather than cut short: reading stops with data still left, and
// ReadSmallFile() returns false.
static const size_t kMaxSettingsFile = 4 * 1024 * 1024;
// How long gsettings may take to answer.
static const int kGsettingsTimeout = 2000;  // milliseconds

static std::string Upper(std::string text)
{
	for (char& c : text)
		c = (char)toupper((unsigned char)c);
	return text;
}

X11DesktopSettings::X11DesktopSettings()
{
	// Only absolute paths are taken. When neither variable gives one, fConfig stays empty, so
	// _Xfce() fails and Folders() returns nothing.
	const char* config = getenv("XDG_CONFIG_HOME");
	const char* home = getenv("HOME");
	if (config != NULL && config[0] == '/')
		fConfig = config;
	else if (home != NULL && home[0] == '/')
		fConfig = std::string(home) + "/.config";
	const char* desktop = getenv("XDG_CURRENT_DESKTOP");
	// Upper case lets PictureFor() and Folders() search for names whatever case the session uses.
	fDesktop = Upper(desktop != NULL ? desktop : "");
}

static bool ReadSmallFile(const std::string& path, std::string* text)
{
	// O_NONBLOCK keeps the open from hanging should the path be a FIFO.
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
		return false;
	text->clear();
	char buffer[65536];
	ssize_t got;
	while ((got = read(fd, buffer, sizeof(buffer))) > 0 && text->size() < kMaxSettingsFile)
		text->append(buffer, (size_t)got);
	close(fd);
	// Zero means the end of the file was reached; a read error or the size limit leaves another
	// value, and the partial text must not be used.
	return got == 0;
}

// The XML entities an attribute value may hold.
static std::string Unescape(const std::string& text)
{
	static const struct {
		const char* entity;
		char character;
	} kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'},
		{"&apos;", '\''}};
	std::string plain;
	for (size_t i = 0; i < text.size(); i++) {
		bool replaced = false;
		if (text[i] == '&') {
			for (const auto& known : kEntities) {
				size_t length = strlen(known.entity);
				if (text.compare(i, length, known.entity) == 0) {
					plain += known.character;
					// The loop's own step passes the entity's last character. Replaced text is not
					// scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
					i += length - 1;
					replaced = true;
					break;
				}
			}
		}
		if (!replaced)
			plain += text[i];
	}
	return plain;
}

// The value of attribute name in a tag's text; false when it has none.
static bool Attribute(const std::string& tag, const char* name, std::string* value)
{
	std::string key = std::string(name) + "=";
	for (size_t at = tag.find(key); at != std::string::npos; at = tag.find(key, at + 1)) {
		// A match inside a longer attribute name does not count; the name must start the tag or
		// follow white space.
		if (at > 0 && !isspace((unsigned char)tag[at - 1]))
			continue;
		size_t open = at + key.size();
		if (open >= tag.size() || (tag[open] != '"' && tag[open] != '\''))
			return false;
		size_t close = tag.find(tag[open], open + 1);
		if (close == std::string::npos)
			return false;
		*value = Unescape(tag.substr(open + 1, close - open - 1));
		return true;
	}
	return false;
}

// Every property of an xfconf channel file that has a value, by its path
// ("/backdrop/screen0/..."), in the order of the file.
static std::vector<std::pair<std::string, std::string>> XfconfProperties(const std::string& xml)
{
	std::vector<std::pair<std::string, std::string>> properties;
	// The names of the property elements still open, outermost first; joined with slashes they
	// give the path of the next one.
	std::vector<std::string> path;
	size_t at = 0;
	while ((at = xml.find('<', at)) != std::string::npos) {
		// A comment is skipped whole, since tags inside it would upset the path. An unterminated
		// one ends the scan.
		if (xml.compare(at, 4, "<!--") == 0) {
			size_t end = xml.find("-->", at);
			at = end == std::string::npos ? xml.size() : end + 3;
			continue;
		}
		size_t end = xml.find('>', at);
		if (end == std::string::npos)
			break;
		std::string tag = xml.substr(at + 1, end - at - 1);
		at = end + 1;
		if (tag.compare(0, 9, "/property") == 0) {
			if (!path.empty())
				path.pop_back();
			continue;
		}
		if (tag.compare(0, 9, "property ") != 0)
			continue;
		bool closed = !tag.empty() && tag.back() == '/';
		std::string name;
		// An unusable name still takes a level, so that its end tag pops the right entry; a slash
		// in it could otherwise pass for a deeper path.
		if (!Attribute(tag, "name", &name) || name.empty()
			|| name.find('/') != std::string::npos)
			name = "?";
		std::string full;
		for (const std::string& part : path)
			full += "/" + part;
		full += "/" + name;
		std::string value;
		if (Attribute(tag, "value", &value))
			properties.emplace_back(full, value);
		if (!closed)
			path.push_back(name);
	}
	return properties;
}

static bool XfceStyle(const std::string& value, picture_style* style)
{
	switch (atoi(value.c_str())) {
		case 1:
			*style = PICTURE_CENTERED;
			return true;
		case 2:
			*style = PICTURE_TILED;
			return true;
		case 3:
			*style = PICTURE_STRETCHED;
			return true;
		case 4:
			*style = PICTURE_SCALED;
			return true;
		// Zero means no picture, and so does text that is not a number, because atoi() gives 0 for
		// it.
		case 0:
			return false;
		default:
			// Zoomed (5), spanning screens (6).
			*style = PICTURE_ZOOMED;
			return true;
	}
}

bool X11DesktopSettings::ParseXfceChannel(const std::string& xml, const std::string& monitor,
	int32 workspace, DesktopPicture* picture)
{
	std::map<std::string, std::string> values;
	std::vector<std::string> images;
	std::string suffix = "/workspace" + std::to_string(workspace) + "/last-image";
	const std::string screen = "/backdrop/screen0/monitor";
	for (const auto& property : XfconfProperties(xml)) {
		values[property.first] = property.second;
		const std::string& key = property.first;
		if (key.compare(0, screen.size(), screen) == 0 && key.size() > suffix.size()
			&& key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
			images.push_back(key);
	}
	// This monitor's, else the first monitor's that names one.
	std::string mine = screen + monitor + suffix;
	// The key may now be listed twice, which is harmless: the second is reached only if the first
	// was unusable, and is then skipped too.
	if (values.count(mine) != 0)
		images.insert(images.begin(), mine);
	// Before Xfce 4.12: one image per monitor, by number.
	images.push_back(screen + "0/image-path");
	for (const std::string& key : images) {
		auto found = values.find(key);
		if (found == values.end() || found->second.empty() || found->second[0] != '/')
			continue;
		// The style is taken from beside the image: for ".../monitor0/workspace1/last-image" it is
		// ".../monitor0/workspace1/image-style".
		std::string folder = key.substr(0, key.rfind('/'));
		picture_style style = PICTURE_ZOOMED;
		auto styled = values.find(folder + "/image-style");
		// A style of no picture settles the search; going on would show another monitor's image.
		if (styled != values.end() && !XfceStyle(styled->second, &style))
			return false;
		picture->path = found->second;
		picture->style = style;
		return true;
	}
	return false;
}

std::string X11DesktopSettings::ParseGsettingsValue(const std::string& printed)
{
	std::string value = printed;
	// gsettings ends its output with a newline, which would hide the closing quote from the test
	// below.
	while (!value.empty() && isspace((unsigned char)value.back()))
		value.pop_back();
	if (value.size() >= 2 && (value[0] == '\'' || value[0] == '"') && value.back() == value[0])
		value = value.substr(1, value.size() - 2);
	else
		return "";
	const std::string scheme = "file://";
	if (value.compare(0, scheme.size(), scheme) != 0)
		return value;
	// A file URI: its path, percent-escapes decoded.
	std::string path;
	for (size_t i = scheme.size(); i < value.size(); i++) {
		if (value[i] == '%' && i + 2 < value.size() && isxdigit((unsigned char)value[i + 1])
			&& isxdigit((unsigned char)value[i + 2])) {
			path += (char)strtol(value.substr(i + 1, 2).c_str(), NULL, 16);
			i += 2;
		} else
			path += value[i];
	}
	return path;
}

picture_style X11DesktopSettings::GsettingsStyle(const std::string& options)
{
	if (options == "wallpaper")
		return PICTURE_TILED;
	if (options == "centered")
		return PICTURE_CENTERED;
	if (options == "scaled")
		return PICTURE_SCALED;
	if (options == "stretched")
		return PICTURE_STRETCHED;
	// Also serves an empty or unknown option; _Gsettings() has dealt with "none" before.
	return PICTURE_ZOOMED;
}

bool X11DesktopSettings::_Xfce(const std::string& monitor, int32 workspace,
	DesktopPicture* picture) const
{
	std::string xml;
	if (fConfig.empty()
		|| !ReadSmallFile(fConfig + "/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml",
			&xml))
		return false;
	return ParseXfceChannel(xml, monitor, workspace, picture);
}

// What `gsettings get schema key` prints, "" when it fails or takes too
// long.
static std::string RunGsettings(const char* schema, const char* key)
{
	int pipes[2];
	if (pipe2(pipes, O_CLOEXEC) != 0)
		return "";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipes[1], STDOUT_FILENO);
	posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	const char* arguments[] = {"gsettings", "get", schema, key, NULL};
	pid_t child = -1;
	int failed = posix_spawnp(&child, "gsettings", &actions, NULL, (char* const*)arguments,
		environ);
	posix_spawn_file_actions_destroy(&actions);
	// The parent's write end must go before reading, or the pipe would never report its end and
	// each call would run into the timeout.
	close(pipes[1]);
	std::string output;
	if (failed == 0) {
		struct timespec start;
		clock_gettime(CLOCK_MONOTONIC, &start);
		while (output.size() < 65536) {
			struct timespec now;
			clock_gettime(CLOCK_MONOTONIC, &now);
			// The time left counts from the start, not from the last read: after 1500 ms, poll()
			// may wait 500 more, however often output trickles in.
			int left = kGsettingsTimeout
				- (int)((now.tv_sec - start.tv_sec) * 1000
					+ (now.tv_nsec - start.tv_nsec) / 1000000);
			struct pollfd readable = {pipes[0], POLLIN, 0};
			if (left <= 0 || poll(&readable, 1, left) <= 0) {
				output.clear();
				// Killed so that the waitpid() below, which also reaps the child, does not wait on
				// a stuck process.
				kill(child, SIGKILL);
				break;
			}
			char buffer[4096];
			ssize_t got = read(pipes[0], buffer, sizeof(buffer));
			if (got <= 0)
				break;
			output.append(buffer, (size_t)got);
		}
		int status = 0;
		while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
		}
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
			output.clear();
	}
	close(pipes[0]);
	return output;
}

bool X11DesktopSettings::_Gsettings(const char* schema, const char* key, const char* optionsKey,
	DesktopPicture* picture) const
{
	// Each run blocks the caller and has its own timeout, so the two may take about four seconds
	// together; the second is spared when there is no usable path.
	std::string path = ParseGsettingsValue(RunGsettings(schema, key));
	if (path.empty() || path[0] != '/')
		return false;
	std::string options = ParseGsettingsValue(RunGsettings(schema, optionsKey));
	if (options == "none")
		return false;
	picture->path = path;
	picture->style = GsettingsStyle(options);
	return true;
}

bool X11DesktopSettings::PictureFor(const std::string& monitor, int32 workspace,
	DesktopPicture* picture) const
{
	// Only the desktop that runs: another's settings are not the user's
	// choice here (a window manager alone has none; its colour serves).
	auto runs = [&](const char* name) { return fDesktop.find(name) != std::string::npos; };
	// The first name found decides, and a failure there does not try the next. It is a substring
	// search, so "UBUNTU:GNOME" counts as GNOME.
	if (runs("XFCE"))
		return _Xfce(monitor, workspace, picture);
	if (runs("CINNAMON"))
		return _Gsettings("org.cinnamon.desktop.background", "picture-uri", "picture-options",
			picture);
	if (runs("MATE"))
		return _Gsettings("org.mate.background", "picture-filename", "picture-options",
			picture);
	if (runs("GNOME") || runs("UNITY") || runs("BUDGIE") || runs("PANTHEON"))
		return _Gsettings("org.gnome.desktop.background", "picture-uri", "picture-options",
			picture);
	return false;
}

std::vector<std::string> X11DesktopSettings::Folders() const
{
	if (fConfig.empty())
		return {};
	// Must stay the folder _Xfce() reads its file from.
	if (fDesktop.find("XFCE") != std::string::npos)
		return {fConfig + "/xfce4/xfconf/xfce-perchannel-xml"};
	// dconf's database, or GSettings' key file.
	return {fConfig + "/dconf", fConfig + "/glib-2.0/settings"};
}
