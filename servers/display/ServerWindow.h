// One client window as the server keeps it: where its content lies, how it
// looks and behaves, on which workspaces it is, and the buffers that hold
// its content: one, or two of which the screen shows one while the client
// draws into the other (see Hand-over in ServerProtocol.h).
//
// Ownership: the window owns its buffers; the Desktop owns the windows.
// Threading: main thread only.
#ifndef SERVER_WINDOW_H
#define SERVER_WINDOW_H

#include "Decorator.h"
#include "PixelBuffer.h"
#include "Region.h"

#include <SupportDefs.h>

#include <memory>
#include <string>

struct WindowSpec {
	IntRect content;  // screen pixels
	std::string title;
	int32 look = 1;  // DS_TITLED_WINDOW_LOOK
	int32 feel = 0;  // DS_NORMAL_WINDOW_FEEL
	uint32 flags = 0;
	uint32 workspaces = 0;  // 0: the current workspace
	bool hidden = false;
};

class ServerWindow {
public:
	ServerWindow(int32 id, int32 client, team_id team, const WindowSpec& spec);

	int32 ID() const { return fID; }
	// The connection that made it, and that connection's team (process id).
	int32 Client() const { return fClient; }
	team_id Team() const { return fTeam; }

	const IntRect& Content() const { return fContent; }
	void SetContent(const IntRect& content) { fContent = content; }
	const std::string& Title() const { return fTitle; }
	void SetTitle(const std::string& title)
	{
		fTitle = title;
		fTitleWidth = -1;
	}
	int32 Look() const { return fLook; }
	void SetLook(int32 look) { fLook = look; }
	int32 Feel() const { return fFeel; }
	void SetFeel(int32 feel) { fFeel = feel; }
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags) { fFlags = flags; }
	uint32 Workspaces() const { return fWorkspaces; }
	void SetWorkspaces(uint32 workspaces) { fWorkspaces = workspaces; }
	bool IsOnWorkspace(int32 workspace) const { return (fWorkspaces & (1u << workspace)) != 0; }
	bool IsHidden() const { return fHidden; }
	void SetHidden(bool hidden) { fHidden = hidden; }

	bool IsDesktop() const;
	// Whether clicks and showing may make it the active window.
	bool CanBeActivated() const;
	// Stacking layer: the desktop at the bottom, then normal windows, then
	// floating and modal ones.
	int32 Layer() const;

	// The buffer the screen shows, the only one composing and capturing
	// read; NULL until the client attaches one.
	PixelBuffer* Buffer() const { return fBuffers[fShown].get(); }
	// Buffer 0 or 1; NULL when there is none.
	PixelBuffer* BufferAt(int32 index) const
	{
		return index >= 0 && index < 2 ? fBuffers[index].get() : NULL;
	}
	// Takes ownership of both; the screen shows the first. second may be
	// NULL (a client with one buffer); both NULL: none.
	void SetBuffers(PixelBuffer* first, PixelBuffer* second = NULL);
	// Shows buffer index (0 or 1) from now on. B_BAD_INDEX when there is no
	// such buffer.
	status_t ShowBuffer(int32 index);
	int32 ShownBuffer() const { return fShown; }

	// The frame around the content; the title is measured once.
	DecoratorLayout Layout(const Decorator& decorator) const
	{
		if (fTitleWidth < 0)
			fTitleWidth = decorator.TitleWidth(fTitle.c_str());
		return decorator.Layout(fLook, fFlags, fContent, fTitleWidth);
	}

private:
	int32 fID;
	int32 fClient;
	team_id fTeam;
	IntRect fContent;
	std::string fTitle;
	mutable int32 fTitleWidth;  // pixels, -1 until measured
	int32 fLook;
	int32 fFeel;
	uint32 fFlags;
	uint32 fWorkspaces;
	bool fHidden;
	std::unique_ptr<PixelBuffer> fBuffers[2];
	int32 fShown;
};

#endif  // SERVER_WINDOW_H
