// The display server's settings: each workspace's desktop colour and the
// double-click interval. Kept in a small text file, by default
// $XDG_CONFIG_HOME/desknote/display_settings (~/.config when unset):
//
//   # comment
//   double_click_interval 500000        (microseconds)
//   desktop_color <workspace> <red> <green> <blue>
//
// Threading: one thread at a time.
#ifndef DISPLAY_SETTINGS_H
#define DISPLAY_SETTINGS_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <string>

class DisplaySettings {
public:
	DisplaySettings();

	rgb_color DesktopColor(int32 workspace) const;
	// B_BAD_INDEX for a workspace outside 0 .. 31.
	status_t SetDesktopColor(int32 workspace, rgb_color color);
	bigtime_t DoubleClickInterval() const { return fDoubleClickInterval; }
	void SetDoubleClickInterval(bigtime_t interval) { fDoubleClickInterval = interval; }

	// Reads settings text. B_OK, or B_BAD_DATA (and nothing changed) when a
	// line is not understood or a value is out of range. Lines with unknown
	// keys are skipped, so that newer files still load.
	status_t Parse(const char* text, size_t length);
	std::string Format() const;

	// B_OK, B_ENTRY_NOT_FOUND when there is no file (the defaults stay),
	// B_BAD_DATA, or the error of reading it. A file that someone else could
	// have put there or changed (UserFile.h's OpenUserFile: a link, not the
	// user's, writable by others, or in such a folder) is not read:
	// B_NOT_ALLOWED, the defaults stay, and why is told on standard error.
	status_t Load(const std::string& path);
	// Writes the file atomically (AtomicFile.h), making
	// its directory (0700) when missing.
	status_t Save(const std::string& path) const;

	// $XDG_CONFIG_HOME/desknote/display_settings, or under ~/.config.
	static std::string DefaultPath();

	static const rgb_color kDefaultDesktopColor;
	static constexpr bigtime_t kDefaultDoubleClickInterval = 500000;
	// Largest settings file read, in bytes.
	static constexpr size_t kMaxFileSize = 64 * 1024;

private:
	rgb_color fColors[32];
	bigtime_t fDoubleClickInterval;
};

#endif  // DISPLAY_SETTINGS_H
