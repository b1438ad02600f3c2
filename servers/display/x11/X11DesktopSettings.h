// The picture the user's desktop settings name for the desktop, for an X11
// desktop that sets no root pixmap: Xfce's backdrop of a monitor and
// workspace (the xfce4-desktop channel of xfconf, read from its XML file),
// else GNOME's, Cinnamon's or MATE's background (gsettings, where those
// schemas are installed): only the desktop XDG_CURRENT_DESKTOP names, since
// another's settings are not what the user chose here (a window manager
// alone names none; the desktop colour serves).
//
// Ownership: plain values. Threading: any one thread; PictureFor may wait
// for gsettings (a moment at most).
#ifndef X11_DESKTOP_SETTINGS_H
#define X11_DESKTOP_SETTINGS_H

#include <SupportDefs.h>

#include <string>
#include <vector>

// How a desktop lays its picture over the screen.
enum picture_style {
	PICTURE_CENTERED,  // at its size, centred
	PICTURE_TILED,  // repeated from the top-left
	PICTURE_STRETCHED,  // to the screen's width and height
	PICTURE_SCALED,  // as large as fits, its proportions kept
	PICTURE_ZOOMED  // as small as covers, its proportions kept
};

struct DesktopPicture {
	std::string path;  // absolute
	picture_style style = PICTURE_ZOOMED;
};

class X11DesktopSettings {
public:
	// From the environment: XDG_CONFIG_HOME (else ~/.config) and
	// XDG_CURRENT_DESKTOP.
	X11DesktopSettings();

	// The picture named for the monitor (its RandR name) and workspace;
	// false when the settings name none.
	bool PictureFor(const std::string& monitor, int32 workspace, DesktopPicture* picture) const;
	// The folders whose files hold these settings (watched for changes).
	std::vector<std::string> Folders() const;

	// Xfce's channel file: the last image of monitor<monitor>/workspace<N>
	// on screen 0, else of the first monitor that has that workspace, else
	// the old single image-path; image-style 0 (none) names no picture.
	static bool ParseXfceChannel(const std::string& xml, const std::string& monitor,
		int32 workspace, DesktopPicture* picture);
	// A gsettings value as `gsettings get` prints it ('...' or "..."),
	// unquoted; a file:// URI becomes its path.
	static std::string ParseGsettingsValue(const std::string& printed);
	static picture_style GsettingsStyle(const std::string& options);

private:
	bool _Xfce(const std::string& monitor, int32 workspace, DesktopPicture* picture) const;
	bool _Gsettings(const char* schema, const char* key, const char* optionsKey,
		DesktopPicture* picture) const;

	std::string fConfig;
	std::string fDesktop;
};

#endif  // X11_DESKTOP_SETTINGS_H
