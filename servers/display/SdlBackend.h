// The screen in an SDL2 window of the chosen size, or full screen; SDL
// picks X11 or Wayland (SDL_VIDEODRIVER as SDL reads it). When it reaches
// neither, SDL falls back to drivers whose windows nobody sees; Init refuses
// those (kNoDisplay) unless SDL_VIDEODRIVER names them.
//
// SDL runs on a thread of its own that blocks in SDL_WaitEvent: it owns the
// window, translates input and hands it over through a queue and an eventfd
// (EventFD) that wakes the main thread. Present copies the damaged pixels
// into the window's own surface and wakes the SDL thread with an SDL user
// event; that thread puts only those rectangles on the window
// (SDL_UpdateWindowSurfaceRects; on X11 through shared memory), so a frame
// costs its damaged pixels and no GL driver is loaded.
// The screen keeps its size at the window's top left when the window
// changes. A video driver without window surfaces (SDL's Wayland) gets a
// renderer instead, fed from a staging copy of the screen, which scales the
// screen with the window. Nothing spins:
// both threads sleep until there is input or a frame.
//
// The outer desktop's clipboard is SDL's, which only the SDL thread may
// touch: SetSystemClipboard hands the text over and wakes it, and
// ReadSystemClipboard asks it for the text and waits (at most about a second,
// as long as X gives a selection's owner to answer). SDL reports when
// another program takes the clipboard from us (SDL_CLIPBOARDUPDATE), but not
// when it changes between other programs; so while we own it nothing is
// read, and otherwise every read asks.
#ifndef SDL_BACKEND_H
#define SDL_BACKEND_H

#include "Backend.h"
#include "Region.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SdlBackend : public Backend {
public:
	SdlBackend();
	~SdlBackend() override;

	const char* Name() const override { return "sdl"; }
	status_t Init(const BackendOptions& options) override;
	int32 Width() const override { return fWidth; }
	int32 Height() const override { return fHeight; }
	int EventFD() const override { return fEventFD; }
	void TakeEvents(std::vector<InputEvent>* events) override;
	void Present(const PixelBuffer& screen, const Region& damage) override;
	int64 FramesPresented() const override { return fFrames.load(); }
	void SetSystemClipboard(const std::string& text) override;
	bool ReadSystemClipboard(std::string* text) override;

	// Why the last Init of any SdlBackend failed, for messages.
	static std::string LastError();

	// Init's status when no display was reachable: SDL came up only on a
	// driver that shows nothing (offscreen, dummy), which SDL_VIDEODRIVER
	// did not ask for.
	static const status_t kNoDisplay = B_ENTRY_NOT_FOUND;

private:
	void _Run(BackendOptions options);
	status_t _Open(const BackendOptions& options);
	void _Close();
	void _Upload();
	void _CopyToSurface(const IntRect& rect, const uint8* screen, int32 stride);
	void _ShowAll(bool resized);
	void _Show();
	void _Post(const std::vector<InputEvent>& events);
	void _ServeClipboard();

	int fEventFD;
	int32 fWidth;
	int32 fHeight;
	std::thread fThread;

	// Start-up handshake with the SDL thread.
	std::mutex fStartLock;
	std::condition_variable fStarted;
	bool fStartDone;
	status_t fStartStatus;

	// Input from the SDL thread.
	std::mutex fInputLock;
	std::vector<InputEvent> fInput;

	// Frames to the SDL thread.
	std::mutex fFrameLock;
	std::vector<uint32> fStaging;  // under a renderer only
	Region fPendingDamage;
	bool fPresentQueued;
	bool fQuitting;
	uint32 fWakeEventType;

	std::atomic<int64> fFrames;

	// The clipboard, between the main thread and the SDL thread.
	std::mutex fClipboardLock;
	std::condition_variable fClipboardRead;
	uint32 fClipboardEventType;
	bool fOwnsClipboard;  // no other program took it since we set it
	bool fSetPending;
	std::string fTextToSet;
	int64 fReadsAsked;
	int64 fReadsDone;
	std::string fTextRead;

	// Owned by the SDL thread. The window's surface (guarded by fFrameLock
	// too) where the driver gives one, else the renderer and its texture.
	struct SDL_Window* fWindow;
	struct SDL_Surface* fSurface;
	struct SDL_Renderer* fRenderer;
	struct SDL_Texture* fTexture;
};

#endif  // SDL_BACKEND_H
