#include "SdlBackend.h"

#include "Desktop.h"
#include "PixelBuffer.h"
#include "SdlInput.h"
#include "SdlWindowIdentity.h"

#include <SDL.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DESKNOTE_LSAN 1
#endif
#endif
#if !defined(DESKNOTE_LSAN) && defined(__SANITIZE_ADDRESS__)
#define DESKNOTE_LSAN 1
#endif
#ifdef DESKNOTE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

static std::mutex sErrorLock;
static std::string sLastError;

static void SetLastError(const std::string& error)
{
	std::lock_guard<std::mutex> lock(sErrorLock);
	sLastError = error;
}

std::string SdlBackend::LastError()
{
	std::lock_guard<std::mutex> lock(sErrorLock);
	return sLastError;
}

// SDL's video drivers that make windows nobody can see.
static bool ShowsNothing(const char* driver)
{
	return strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
}

// Whether SDL_VIDEODRIVER (one name, or several separated by commas) names
// the driver.
static bool Requested(const char* driver)
{
	const char* asked = getenv("SDL_VIDEODRIVER");
	if (asked == NULL)
		return false;
	size_t length = strlen(driver);
	for (const char* at = asked; *at != '\0';) {
		const char* end = strchr(at, ',');
		size_t size = end != NULL ? (size_t)(end - at) : strlen(at);
		if (size == length && strncasecmp(at, driver, length) == 0)
			return true;
		if (end == NULL)
			break;
		at = end + 1;
	}
	return false;
}

static std::string NoDisplayReason()
{
	std::string where;
	for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
		const char* value = getenv(name);
		if (value == NULL || value[0] == '\0')
			continue;
		where += where.empty() ? "" : ", ";
		where += std::string(name) + "=" + value;
	}
	return "no display was reachable" + (where.empty() ? std::string() : " (" + where + ")");
}

SdlBackend::SdlBackend() :
	fEventFD(-1),
	fWidth(0),
	fHeight(0),
	fStartDone(false),
	fStartStatus(B_NO_INIT),
	fPresentQueued(false),
	fQuitting(false),
	fWakeEventType((uint32)-1),
	fFrames(0),
	fClipboardEventType((uint32)-1),
	fOwnsClipboard(false),
	fSetPending(false),
	fReadsAsked(0),
	fReadsDone(0),
	fWindow(NULL),
	fSurface(NULL),
	fRenderer(NULL),
	fTexture(NULL)
{
}

SdlBackend::~SdlBackend()
{
	if (fThread.joinable()) {
		{
			std::lock_guard<std::mutex> lock(fFrameLock);
			fQuitting = true;
		}
		SDL_Event wake = {};
		wake.type = fWakeEventType;
		SDL_PushEvent(&wake);
		fThread.join();
	}
	if (fEventFD >= 0)
		close(fEventFD);
}

status_t SdlBackend::Init(const BackendOptions& options)
{
	if (options.width <= 0 || options.height <= 0 || options.width > PixelBuffer::kMaxDimension
		|| options.height > PixelBuffer::kMaxDimension)
		return B_BAD_VALUE;
	fEventFD = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (fEventFD < 0)
		return B_NO_MORE_FDS;

	fThread = std::thread(&SdlBackend::_Run, this, options);
	std::unique_lock<std::mutex> lock(fStartLock);
	fStarted.wait(lock, [this] { return fStartDone; });
	if (fStartStatus != B_OK) {
		lock.unlock();
		fThread.join();
	}
	return fStartStatus;
}

status_t SdlBackend::_Open(const BackendOptions& options)
{
	// The server handles its own signals, and a session should not keep
	// the outer desktop's screen saver away.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
	SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
	// The window's pixels are its own, not a texture of a renderer: a 2D
	// frame needs no GL driver (on a machine without a GPU, Mesa's software
	// one with its threads).
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	SetSessionWindowClass();
	// SDL's start talks to the session bus, and libdbus keeps a block it
	// never frees, once per process; keep it out of leak reports.
#ifdef DESKNOTE_LSAN
	__lsan_disable();
#endif
	int started = SDL_Init(SDL_INIT_VIDEO);
#ifdef DESKNOTE_LSAN
	__lsan_enable();
#endif
	if (started != 0) {
		SetLastError(SDL_GetError());
		return B_ERROR;
	}
	const char* driver = SDL_GetCurrentVideoDriver();
	if (driver != NULL && ShowsNothing(driver) && !Requested(driver)) {
		SetLastError(NoDisplayReason());
		return kNoDisplay;
	}
	fWakeEventType = SDL_RegisterEvents(2);
	fClipboardEventType = fWakeEventType + 1;

	int32 width = options.width;
	int32 height = options.height;
	uint32 flags = SDL_WINDOW_RESIZABLE;
	if (options.fullScreen) {
		SDL_DisplayMode mode;
		if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
			width = std::min<int32>(mode.w, PixelBuffer::kMaxDimension);
			height = std::min<int32>(mode.h, PixelBuffer::kMaxDimension);
		}
		flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
	}
	fWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
		SDL_WINDOWPOS_UNDEFINED, width, height, flags);
	if (fWindow == NULL) {
		SetLastError(SDL_GetError());
		return B_ERROR;
	}
	SetSessionWindowIcon(fWindow);
	// The window's own pixels where the video driver has them (X11: shared
	// memory that the X server reads): a frame is its damaged pixels put
	// there, with no GL driver in the process.
	fSurface = SDL_GetWindowSurface(fWindow);
	if (fSurface == NULL) {
		// A driver without them (SDL's Wayland): a renderer, which scales the
		// screen with the window and maps the pointer back to its pixels.
		fRenderer = SDL_CreateRenderer(fWindow, -1, 0);
		if (fRenderer == NULL)
			fRenderer = SDL_CreateRenderer(fWindow, -1, SDL_RENDERER_SOFTWARE);
		if (fRenderer == NULL) {
			SetLastError(SDL_GetError());
			return B_ERROR;
		}
		SDL_RenderSetLogicalSize(fRenderer, width, height);
		fTexture = SDL_CreateTexture(fRenderer, SDL_PIXELFORMAT_RGB888,
			SDL_TEXTUREACCESS_STREAMING, width, height);
		if (fTexture == NULL) {
			SetLastError(SDL_GetError());
			return B_ERROR;
		}
	}
	SDL_StartTextInput();

	fWidth = width;
	fHeight = height;
	if (fSurface == NULL) {
		std::lock_guard<std::mutex> lock(fFrameLock);
		fStaging.assign((size_t)width * height, 0);
	}
	return B_OK;
}

void SdlBackend::_Close()
{
	if (fTexture != NULL)
		SDL_DestroyTexture(fTexture);
	if (fRenderer != NULL)
		SDL_DestroyRenderer(fRenderer);
	if (fWindow != NULL)
		SDL_DestroyWindow(fWindow);
	fTexture = NULL;
	fRenderer = NULL;
	fSurface = NULL;
	fWindow = NULL;
	SDL_Quit();
}

void SdlBackend::_Run(BackendOptions options)
{
	status_t status = _Open(options);
	{
		std::lock_guard<std::mutex> lock(fStartLock);
		fStartStatus = status;
		fStartDone = true;
	}
	fStarted.notify_all();
	if (status != B_OK) {
		_Close();
		return;
	}

	SdlInput translator;
	std::vector<InputEvent> events;
	while (true) {
		SDL_Event event;
		if (SDL_WaitEvent(&event) == 0) {
			SetLastError(SDL_GetError());
			InputEvent quit;
			quit.type = INPUT_QUIT;
			_Post({quit});
			break;
		}
		if (event.type == fWakeEventType) {
			bool quitting;
			{
				std::lock_guard<std::mutex> lock(fFrameLock);
				quitting = fQuitting;
			}
			if (quitting)
				break;
			_Upload();
			continue;
		}
		if (event.type == fClipboardEventType) {
			_ServeClipboard();
			continue;
		}
		if (event.type == SDL_CLIPBOARDUPDATE) {
			std::lock_guard<std::mutex> lock(fClipboardLock);
			fOwnsClipboard = false;
		}
		if (event.type == SDL_WINDOWEVENT
			&& (event.window.event == SDL_WINDOWEVENT_EXPOSED
				|| event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
			_ShowAll(event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);

		events.clear();
		translator.Translate(event, Desktop::Now(), &events);
		if (!events.empty())
			_Post(events);
	}
	_Close();
}

void SdlBackend::_Post(const std::vector<InputEvent>& events)
{
	{
		std::lock_guard<std::mutex> lock(fInputLock);
		fInput.insert(fInput.end(), events.begin(), events.end());
	}
	uint64 one = 1;
	ssize_t written = write(fEventFD, &one, sizeof(one));
	(void)written;
}

void SdlBackend::TakeEvents(std::vector<InputEvent>* events)
{
	uint64 count;
	ssize_t bytes = read(fEventFD, &count, sizeof(count));
	(void)bytes;
	std::lock_guard<std::mutex> lock(fInputLock);
	events->insert(events->end(), fInput.begin(), fInput.end());
	fInput.clear();
}

void SdlBackend::Present(const PixelBuffer& screen, const Region& damage)
{
	bool wake = false;
	{
		std::lock_guard<std::mutex> lock(fFrameLock);
		Region area(damage);
		area.IntersectWith(IntRect{0, 0, std::min(fWidth, screen.Width()),
			std::min(fHeight, screen.Height())});
		if (fSurface != NULL) {
			// Straight into the window's pixels, which the SDL thread puts
			// on the window.
			area.IntersectWith(IntRect{0, 0, fSurface->w, fSurface->h});
			for (int32 i = 0; i < area.CountRects(); i++) {
				_CopyToSurface(area.RectAt(i), (const uint8*)screen.Bits(), screen.Stride());
			}
		} else {
			for (int32 i = 0; i < area.CountRects(); i++) {
				IntRect rect = area.RectAt(i);
				for (int32 y = rect.top; y < rect.bottom; y++) {
					memcpy(&fStaging[(size_t)y * fWidth + rect.left],
						(const uint8*)screen.Bits() + (size_t)y * screen.Stride()
							+ (size_t)rect.left * 4,
						(size_t)rect.Width() * 4);
				}
			}
		}
		fPendingDamage.Include(area);
		if (!fPresentQueued && !fPendingDamage.IsEmpty()) {
			fPresentQueued = true;
			wake = true;
		}
	}
	if (wake) {
		SDL_Event event = {};
		event.type = fWakeEventType;
		SDL_PushEvent(&event);
	}
}

// On the SDL thread: what Present staged since the last frame, shown.
void SdlBackend::_Upload()
{
	std::lock_guard<std::mutex> lock(fFrameLock);
	fPresentQueued = false;
	if (fPendingDamage.IsEmpty())
		return;
	if (fSurface == NULL) {
		IntRect bounds = fPendingDamage.Bounds();
		SDL_Rect rect = {bounds.left, bounds.top, bounds.Width(), bounds.Height()};
		SDL_UpdateTexture(fTexture, &rect, &fStaging[(size_t)bounds.top * fWidth + bounds.left],
			fWidth * 4);
		fPendingDamage.MakeEmpty();
		_Show();
		return;
	}
	// Only the damaged rectangles are put on the window.
	Region damage(fPendingDamage);
	damage.IntersectWith(IntRect{0, 0, fSurface->w, fSurface->h});
	fPendingDamage.MakeEmpty();
	std::vector<SDL_Rect> rects;
	rects.reserve(damage.CountRects());
	for (int32 i = 0; i < damage.CountRects(); i++) {
		IntRect rect = damage.RectAt(i);
		rects.push_back(SDL_Rect{rect.left, rect.top, rect.Width(), rect.Height()});
	}
	if (!rects.empty()) {
		SDL_UpdateWindowSurfaceRects(fWindow, rects.data(), (int)rects.size());
		fFrames++;
	}
}

// A rectangle of the screen's pixels (within the screen and the surface; the
// screen's rows stride bytes apart) into the window's surface, in its format.
// Called with fFrameLock held.
void SdlBackend::_CopyToSurface(const IntRect& rect, const uint8* screen, int32 stride)
{
	uint8* target = (uint8*)fSurface->pixels + (size_t)rect.top * fSurface->pitch
		+ (size_t)rect.left * fSurface->format->BytesPerPixel;
	SDL_ConvertPixels(rect.Width(), rect.Height(), SDL_PIXELFORMAT_RGB888,
		screen + (size_t)rect.top * stride + (size_t)rect.left * 4, stride,
		fSurface->format->format, target, fSurface->pitch);
}

// On the SDL thread: the whole window again, after X lost it or it changed
// its size (its surface then is a new one: the screen at its top left, black
// beyond it).
void SdlBackend::_ShowAll(bool resized)
{
	if (fSurface == NULL) {
		_Show();
		return;
	}
	std::lock_guard<std::mutex> lock(fFrameLock);
	if (resized) {
		// The screen's pixels are kept from the old surface, which the new
		// one replaces.
		IntRect kept = IntRect{0, 0, fWidth, fHeight}.Intersect(
			IntRect{0, 0, fSurface->w, fSurface->h});
		int32 keptStride = kept.Width() * 4;
		std::vector<uint32> pixels((size_t)kept.Width() * kept.Height());
		if (!kept.IsEmpty()) {
			SDL_ConvertPixels(kept.Width(), kept.Height(), fSurface->format->format,
				fSurface->pixels, fSurface->pitch, SDL_PIXELFORMAT_RGB888, pixels.data(),
				keptStride);
		}
		fSurface = SDL_GetWindowSurface(fWindow);
		if (fSurface == NULL) {
			SetLastError(SDL_GetError());
			return;
		}
		SDL_FillRect(fSurface, NULL, SDL_MapRGB(fSurface->format, 0, 0, 0));
		kept = kept.Intersect(IntRect{0, 0, fSurface->w, fSurface->h});
		if (!kept.IsEmpty())
			_CopyToSurface(kept, (const uint8*)pixels.data(), keptStride);
	}
	SDL_UpdateWindowSurface(fWindow);
	fFrames++;
}

void SdlBackend::SetSystemClipboard(const std::string& text)
{
	{
		std::lock_guard<std::mutex> lock(fClipboardLock);
		fTextToSet = text;
		fSetPending = true;
		// Ours from now on: a read meanwhile must not fetch the old text.
		fOwnsClipboard = true;
	}
	SDL_Event event = {};
	event.type = fClipboardEventType;
	SDL_PushEvent(&event);
}

bool SdlBackend::ReadSystemClipboard(std::string* text)
{
	std::unique_lock<std::mutex> lock(fClipboardLock);
	if (fOwnsClipboard)
		return false;
	int64 ticket = ++fReadsAsked;
	lock.unlock();
	SDL_Event event = {};
	event.type = fClipboardEventType;
	if (SDL_PushEvent(&event) != 1)
		return false;
	lock.lock();
	if (!fClipboardRead.wait_for(lock, std::chrono::milliseconds(1500),
			[&] { return fReadsDone >= ticket; }))
		return false;
	*text = fTextRead;
	return true;
}

// On the SDL thread: puts the text to set on the outer clipboard, and reads
// it for the reads that wait.
void SdlBackend::_ServeClipboard()
{
	std::unique_lock<std::mutex> lock(fClipboardLock);
	if (fSetPending) {
		std::string text = fTextToSet;
		fSetPending = false;
		lock.unlock();
		SDL_SetClipboardText(text.c_str());
		lock.lock();
	}
	if (fReadsDone >= fReadsAsked)
		return;
	int64 asked = fReadsAsked;
	lock.unlock();
	char* outer = SDL_GetClipboardText();
	std::string text = outer != NULL ? outer : "";
	SDL_free(outer);
	lock.lock();
	fTextRead = text;
	fReadsDone = asked;
	fClipboardRead.notify_all();
}

void SdlBackend::_Show()
{
	SDL_RenderClear(fRenderer);
	SDL_RenderCopy(fRenderer, fTexture, NULL, NULL);
	SDL_RenderPresent(fRenderer);
	fFrames++;
}
