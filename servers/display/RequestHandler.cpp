/*
 * Turns client messages into calls on the desktop and, for a message with a serial, into one
 * reply. Handle() puts the request, its descriptors and an empty reply into a Call, finds the row
 * of kRequests with the same code, and lets it run the method that reads the fields. That method's
 * status goes back beside the serial. The exception is _Invalidate(), which may set fReplyWaits
 * and store an entry in fHandOvers; AnswerHandOvers(), called again and again, then sends that
 * reply once the backend has stopped reading the buffer.
 */
#include "RequestHandler.h"

#include "Backend.h"
#include "ClientConnection.h"
#include "Desktop.h"
#include "DisplaySettings.h"
#include "KeyMap.h"

#include <AppDefs.h>
#include <Connection.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <ServerProtocol.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>

RequestHandler::RequestHandler(Desktop& desktop, Backend& backend, Context& context) :
	fDesktop(desktop),
	fBackend(backend),
	fContext(context),
	fClipboards(backend),
	fReplyWaits(false)
{
}

// Both text limits count bytes as strlen() does, not characters, and a text of exactly the limit
// still passes.
static const size_t kMaxTitleLength = 1024;
static const size_t kMaxTextLength = 4096;
// Going over this is no error: _Invalidate() then drops the list and treats the whole window as
// changed.
static const int32 kMaxInvalidRects = 1024;

// A field that may be missing, but must have the right type when present.
static bool OptionalInt32(const BMessage& message, const char* name, int32* value)
{
	// A missing field counts as success, so callers set their default before the call. A field of
	// another type yields a different error and makes the caller refuse the request.
	status_t status = message.FindInt32(name, value);
	return status == B_OK || status == B_NAME_NOT_FOUND;
}

static bool OptionalBool(const BMessage& message, const char* name, bool* value)
{
	status_t status = message.FindBool(name, value);
	return status == B_OK || status == B_NAME_NOT_FOUND;
}

// Tells three cases apart: a title (present, B_OK), none (not present, B_OK) and a bad one (an
// error). _UpdateWindow() uses present to decide whether the title changes at all, while
// _CreateWindow() needs only the text.
static status_t ReadTitle(const BMessage& message, bool* present, std::string* title)
{
	const char* text = NULL;
	status_t status = message.FindString(DS_TITLE, &text);
	*present = status == B_OK;
	if (status == B_NAME_NOT_FOUND)
		return B_OK;
	if (status != B_OK)
		return B_BAD_VALUE;
	// Measured before the copy, so an overlong title never reaches the caller's string.
	if (strlen(text) > kMaxTitleLength)
		return B_NAME_TOO_LONG;
	*title = text;
	return B_OK;
}

// The buffers a request comes with, one or two descriptors of the same
// sizes: the shown one, and the one the client draws into (NULL for a
// client with one). The caller owns them.
static status_t ReadBuffers(const BMessage& request, std::vector<int>& fds, int32 width,
	int32 height, PixelBuffer** buffer, PixelBuffer** second)
{
	*buffer = NULL;
	*second = NULL;
	int32 stride;
	// At least one descriptor is required here; a caller for which buffers are optional, as
	// _CreateWindow() is, must test for an empty list first.
	if (fds.empty() || fds.size() > 2 || request.FindInt32(DS_STRIDE, &stride) != B_OK)
		return B_BAD_VALUE;
	// Holds what is mapped until every descriptor has succeeded. If the second mapping fails, the
	// first buffer is freed on return and both results stay NULL.
	std::unique_ptr<PixelBuffer> mapped[2];
	for (size_t i = 0; i < fds.size(); i++) {
		int fd = fds[i];
		// The slot is cleared before the mapping, so the caller of Handle() won't close a
		// descriptor that has been handed on, whether or not the mapping works.
		fds[i] = -1;
		PixelBuffer* one = NULL;
		status_t status = PixelBuffer::MapClientBuffer(fd, width, height, stride, &one);
		if (status != B_OK) {
			// Closes only the descriptors not yet tried. With two, a failure at i = 0 closes
			// fds[1], and a failure at i = 1 finds nothing left to close.
			for (size_t j = i + 1; j < fds.size(); j++) {
				close(fds[j]);
				fds[j] = -1;
			}
			return status;
		}
		mapped[i].reset(one);
	}
	*buffer = mapped[0].release();
	*second = mapped[1].release();
	return B_OK;
}

// One row per request: its code, and the call that decodes its fields,
// checking each, and acts on them. A request with another code is refused
// with B_BAD_VALUE.
const RequestHandler::Request RequestHandler::kRequests[] =
	{
		{DS_CREATE_WINDOW,
			[](RequestHandler& self, Call& call) {
	return self._CreateWindow(call.client, call.request, call.fds, &call.reply);
		 }},
		{DS_DELETE_WINDOW,
			[](RequestHandler& self, Call& call) {
	return self._DeleteWindow(call.client, call.window);
		 }},
							  {DS_SET_BUFFER,
								  [](RequestHandler& self, Call& call) {
	// Setting a buffer and resizing share one method; the last argument alone tells the desktop
	// which of the two was asked for.
	return self._SetBuffer(call.client, call.request, call.fds, false);
							   }},
	{DS_RESIZE_WINDOW,
		[](RequestHandler& self, Call& call) {
	return self._SetBuffer(call.client, call.request, call.fds, true);
	 }},
	{DS_MOVE_WINDOW,
		[](RequestHandler& self, Call& call) {
	return self._MoveWindow(call.client, call.window, call.request);
	 }},
	{DS_UPDATE_WINDOW,
		[](RequestHandler& self, Call& call) {
	return self._UpdateWindow(call.client, call.request);
	 }},
	{DS_SHOW_WINDOW,
		[](RequestHandler& self, Call& call) {
	return self._ShowWindow(call.client, call.window, call.request);
	 }},
	{DS_ACTIVATE_WINDOW,
		[](RequestHandler& self, Call& call) {
	return self._ActivateWindow(call.client, call.window, call.request);
	 }},
	{DS_INVALIDATE,
		[](RequestHandler& self, Call& call) {
	return self._Invalidate(call.client, call.request);
	 }},
	{DS_GET_SCREEN,
		[](RequestHandler& self, Call& call) {
	self._GetScreen(&call.reply);
	// The cast makes the lambda return status_t, which it must to convert to the function pointer
	// type of Request::handle.
	return (status_t)B_OK;
	 }},
	{DS_ACTIVATE_WORKSPACE,
		[](RequestHandler& self, Call& call) { return self._ActivateWorkspace(call.request); }},
	{DS_GET_DESKTOP_COLOR,
		[](RequestHandler& self, Call& call) {
	return self._GetDesktopColor(call.request, &call.reply);
	 }},
	{DS_SET_DESKTOP_COLOR,
		[](RequestHandler& self, Call& call) { return self._SetDesktopColor(call.request); }},
	{DS_CAPTURE,
		[](RequestHandler& self, Call& call) {
	return self._Capture(call.request, &call.reply, &call.replyFD);
	 }},
	{DS_LIST_WINDOWS,
		[](RequestHandler& self, Call& call) {
	self._ListWindows(&call.reply);
	return (status_t)B_OK;
	 }},
	{DS_INJECT_INPUT,
		[](RequestHandler& self, Call& call) { return self._InjectInput(call.request); }},
	{DS_SYNC,
		[](RequestHandler& self, Call& call) {
	// Composes before returning, and Handle() queues the reply only afterwards, so a client that
	// gets the answer knows the composition has been run.
	self.fContext.ComposeNow();
	return (status_t)B_OK;
	 }},
	{DS_GET_INFO,
		[](RequestHandler& self, Call& call) {
	self._GetInfo(&call.reply);
	return (status_t)B_OK;
	 }},
	{DS_START_DRAG,
		[](RequestHandler& self, Call& call) {
	return self._StartDrag(call.client, call.request, call.fds);
	 }},
	{DS_GET_CLIPBOARD,
		[](RequestHandler& self, Call& call) {
	return self._GetClipboard(call.request, &call.reply, &call.replyFD);
	 }},
	{DS_SET_CLIPBOARD,
		[](RequestHandler& self, Call& call) {
	return self._SetClipboard(call.request, call.fds, &call.reply);
	 }},
	{DS_SET_NOTES,
		[](RequestHandler& self, Call& call) {
	return self._SetNotes(call.client, call.request);
	 }},
	};

void RequestHandler::Handle(ClientConnection* client, BMessage& request, std::vector<int>& fds)
{
	// The reply starts without a descriptor and the window as -1. Handlers that take call.window
	// don't look up DS_WINDOW themselves.
	Call call{client, request, fds, BMessage(DS_REPLY), -1, -1};
	request.FindInt32(DS_WINDOW, &call.window);
	// Stands when no row matches, so an unknown code is answered like a malformed request.
	status_t status = B_BAD_VALUE;
	for (const Request& row : kRequests) {
		if (row.code == request.what) {
			status = row.handle(*this, call);
			break;
		}
	}
	BMessage& reply = call.reply;
	int& replyFD = call.replyFD;

	// Set by _Invalidate() for this request only. It must be cleared here, or the next request
	// would lose its reply; the stored entry in fHandOvers answers this one.
	if (fReplyWaits) {
		fReplyWaits = false;
		return;
	}
	int32 serial;
	// Without a serial the client expects no answer, so a failure can only be logged, and a
	// descriptor made for the reply has to be closed here.
	if (request.FindInt32(DS_SERIAL, &serial) != B_OK) {
		if (status != B_OK) {
			// The precision of four stops the printing at the end of the code, which has no
			// terminating zero.
			fprintf(stderr, "display_server: client %d: request '%.4s' failed: %s\n",
				(int)client->ID(), (const char*)&request.what, strerror(status));
		}
		if (replyFD >= 0)
			close(replyFD);
		return;
	}
	// A handler may fail after adding fields, as _Capture() does when dup() fails. Clearing them
	// leaves a failed reply with just its serial and status.
	if (status != B_OK) {
		reply.MakeEmpty();
		reply.what = DS_REPLY;
	}
	reply.AddInt32(DS_SERIAL, serial);
	reply.AddInt32(DS_STATUS, status);
	if (client->Queue(reply, replyFD >= 0 ? &replyFD : NULL, replyFD >= 0 ? 1 : 0)
		== B_BAD_VALUE) {
		// Larger than a frame may be: the client still hears why.
		BMessage tooLarge(DS_REPLY);
		tooLarge.AddInt32(DS_SERIAL, serial);
		tooLarge.AddInt32(DS_STATUS, B_NO_MEMORY);
		client->Queue(tooLarge);
	}
	// Handlers pass their own duplicate in replyFD, and it is closed here whether or not the reply
	// could be queued.
	if (replyFD >= 0)
		close(replyFD);
}

status_t RequestHandler::_DeleteWindow(ClientConnection* client, int32 window)
{
	status_t status = fDesktop.DeleteWindow(client->ID(), window);
	// Only a successful deletion is reported to the client object, matching the WindowAdded() call
	// in _CreateWindow().
	if (status == B_OK)
		client->WindowRemoved();
	return status;
}

status_t RequestHandler::_MoveWindow(ClientConnection* client, int32 window,
	const BMessage& request)
{
	BPoint where;
	// NaN compares false with everything and would slip through the size tests, so finiteness is
	// checked first. The bound of 1e7 keeps the conversion to int32 in range.
	if (request.FindPoint(DS_WHERE, &where) != B_OK || !isfinite(where.x) || !isfinite(where.y)
		|| fabsf(where.x) > 1e7f || fabsf(where.y) > 1e7f)
		return B_BAD_VALUE;
	// Rounds down rather than toward zero, so positions left of or above the origin behave like
	// the others: -0.5 becomes -1, where a plain cast would give 0.
	return fDesktop.MoveWindow(client->ID(), window, (int32)floorf(where.x),
		(int32)floorf(where.y));
}

status_t RequestHandler::_ShowWindow(ClientConnection* client, int32 window,
	const BMessage& request)
{
	bool hidden;
	return request.FindBool(DS_HIDDEN, &hidden) == B_OK
		? fDesktop.ShowWindow(client->ID(), window, hidden)
		: B_BAD_VALUE;
}

status_t RequestHandler::_ActivateWindow(ClientConnection* client, int32 window,
	const BMessage& request)
{
	// A request without DS_ACTIVE asks for activation; false has to be sent explicitly.
	bool active = true;
	return OptionalBool(request, DS_ACTIVE, &active)
		? fDesktop.ActivateWindow(client->ID(), window, active)
		: B_BAD_VALUE;
}

void RequestHandler::_GetScreen(BMessage* reply)
{
	reply->AddRect(DS_FRAME, fDesktop.ScreenBounds().ToBRect());
	reply->AddInt32(DS_COLOR_SPACE, B_RGB32);
	reply->AddInt32(DS_WORKSPACE, fDesktop.CurrentWorkspace());
	reply->AddInt32(DS_COUNT, DS_WORKSPACE_COUNT);
	reply->AddString(DS_BACKEND, fBackend.Name());
	reply->AddInt64(DS_CLICK_INTERVAL, fDesktop.Settings().DoubleClickInterval());
}

status_t RequestHandler::_ActivateWorkspace(const BMessage& request)
{
	int32 workspace;
	return request.FindInt32(DS_WORKSPACE, &workspace) == B_OK
		? fDesktop.ActivateWorkspace(workspace, Desktop::Now())
		: B_BAD_VALUE;
}

status_t RequestHandler::_GetDesktopColor(const BMessage& request, BMessage* reply)
{
	int32 workspace = fDesktop.CurrentWorkspace();
	if (!OptionalInt32(request, DS_WORKSPACE, &workspace))
		return B_BAD_VALUE;
	// Checked here because the method answers directly with a color: valid workspaces run from 0
	// to DS_WORKSPACE_COUNT - 1.
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT)
		return B_BAD_INDEX;
	reply->AddColor(DS_COLOR, fDesktop.ShownDesktopColor(workspace));
	return B_OK;
}

status_t RequestHandler::_SetDesktopColor(const BMessage& request)
{
	int32 workspace = fDesktop.CurrentWorkspace();
	// Set before the optional read, so that the color is meant as the default unless the client
	// says otherwise.
	bool makeDefault = true;
	rgb_color color;
	if (!OptionalInt32(request, DS_WORKSPACE, &workspace)
		|| !OptionalBool(request, DS_MAKE_DEFAULT, &makeDefault)
		|| request.FindColor(DS_COLOR, 0, &color) != B_OK)
		return B_BAD_VALUE;
	return fDesktop.SetDesktopColor(workspace, color, makeDefault);
}

status_t RequestHandler::_CreateWindow(ClientConnection* client, const BMessage& request,
	std::vector<int>& fds, BMessage* reply)
{
	// Tested before any descriptor is taken out of fds, so the caller of Handle() still closes
	// them all. The same holds for each return before ReadBuffers().
	if (client->CountWindows() >= kMaxWindowsPerClient)
		return B_NO_MEMORY;
	WindowSpec spec;
	BRect frame;
	if (request.FindRect(DS_FRAME, &frame) != B_OK)
		return B_BAD_VALUE;
	spec.content = IntRect::FromBRect(frame);
	bool hasTitle;
	status_t status = ReadTitle(request, &hasTitle, &spec.title);
	if (status != B_OK)
		return status;

	int32 type;
	// The type fills in both look and feel first; DS_LOOK and DS_FEEL are read after it and
	// override either one. Swapping the two steps would let the type overwrite the explicit
	// values.
	if (request.FindInt32(DS_TYPE, &type) == B_OK) {
		if (!ds_look_and_feel_for_type(type, &spec.look, &spec.feel))
			return B_BAD_VALUE;
	}
	// Messages carry these bit sets as int32, so they are read signed and cast afterwards, which
	// keeps all the bits.
	int32 flags = 0;
	int32 workspaces = 0;
	if (!OptionalInt32(request, DS_LOOK, &spec.look)
		|| !OptionalInt32(request, DS_FEEL, &spec.feel)
		|| !OptionalInt32(request, DS_FLAGS, &flags)
		|| !OptionalInt32(request, DS_WORKSPACES, &workspaces)
		|| !OptionalBool(request, DS_HIDDEN, &spec.hidden))
		return B_BAD_VALUE;
	spec.flags = (uint32)flags;
	spec.workspaces = (uint32)workspaces;

	PixelBuffer* buffer = NULL;
	PixelBuffer* second = NULL;
	// Buffers are optional at creation: without descriptors the desktop gets NULL for both. With
	// them, the content must have an area, since its width and height are the size the buffers are
	// mapped with.
	if (!fds.empty()) {
		if (spec.content.IsEmpty())
			return B_BAD_VALUE;
		status = ReadBuffers(request, fds, spec.content.Width(), spec.content.Height(), &buffer,
			&second);
		if (status != B_OK)
			return status;
	}
	int32 id;
	uint32 resolved;
	status = fDesktop.CreateWindow(client->ID(), client->Team(), spec, buffer, &id, &resolved,
		second);
	if (status != B_OK)
		return status;
	// Counted only once the desktop has accepted the window, so refused requests don't use up the
	// client's limit of kMaxWindowsPerClient.
	client->WindowAdded();
	reply->AddInt32(DS_WINDOW, id);
	// Sends back the workspaces as the desktop resolved them, which may differ from the ones
	// requested.
	reply->AddInt32(DS_WORKSPACES, (int32)resolved);
	if (fDesktop.ContentHasAlpha(fDesktop.FindWindow(id)))
		reply->AddBool(DS_PREMULTIPLIED, true);
	return B_OK;
}

status_t RequestHandler::_SetBuffer(ClientConnection* client, const BMessage& request,
	std::vector<int>& fds, bool resize)
{
	// The size comes from the request, not from the window, because with resize set the new buffer
	// need not match the present content.
	int32 window, width, height;
	if (request.FindInt32(DS_WINDOW, &window) != B_OK
		|| request.FindInt32(DS_BUFFER_WIDTH, &width) != B_OK
		|| request.FindInt32(DS_BUFFER_HEIGHT, &height) != B_OK)
		return B_BAD_VALUE;
	PixelBuffer* buffer = NULL;
	PixelBuffer* second = NULL;
	status_t status = ReadBuffers(request, fds, width, height, &buffer, &second);
	if (status != B_OK)
		return status;
	return fDesktop.SetBuffer(client->ID(), window, buffer, resize, second);
}

status_t RequestHandler::_UpdateWindow(ClientConnection* client, const BMessage& request)
{
	int32 window;
	if (request.FindInt32(DS_WINDOW, &window) != B_OK)
		return B_BAD_VALUE;
	WindowUpdate update;
	status_t status = ReadTitle(request, &update.setTitle, &update.title);
	if (status != B_OK)
		return status;
	int32 flags, workspaces;
	// Ties each optional field to its flag in the update, so the loop can record separately which
	// ones were sent. A new int32 property needs one more row.
	struct {
		const char* name;
		bool* present;
		int32* value;
	} fields[] = {
		{DS_LOOK, &update.setLook, &update.look},
		{DS_FEEL, &update.setFeel, &update.feel},
		{DS_FLAGS, &update.setFlags, &flags},
		{DS_WORKSPACES, &update.setWorkspaces, &workspaces},
	};
	for (const auto& field : fields) {
		status = request.FindInt32(field.name, field.value);
		// One field of the wrong type refuses the whole update; nothing has been passed to the
		// desktop yet, so no part of it is applied.
		if (status != B_OK && status != B_NAME_NOT_FOUND)
			return B_BAD_VALUE;
		*field.present = status == B_OK;
	}
	update.flags = (uint32)flags;
	update.workspaces = (uint32)workspaces;
	return fDesktop.UpdateWindow(client->ID(), window, update);
}

status_t RequestHandler::_Invalidate(ClientConnection* client, const BMessage& request)
{
	int32 window;
	// -1 means that the client names no buffer; a lower number is refused below.
	int32 shown = -1;
	if (request.FindInt32(DS_WINDOW, &window) != B_OK
		|| !OptionalInt32(request, DS_BUFFER, &shown) || shown < -1)
		return B_BAD_VALUE;
	type_code type;
	int32 count = 0;
	if (request.GetInfo(DS_RECT, &type, &count) == B_OK && type != B_RECT_TYPE)
		return B_BAD_VALUE;
	// The result is the same as sending no rectangles: the list stays empty and
	// InvalidateContent() gets a count of 0.
	if (count > kMaxInvalidRects)
		count = 0;  // so many rectangles: the whole window
	std::vector<IntRect> rects;
	for (int32 i = 0; i < count; i++) {
		BRect rect;
		if (request.FindRect(DS_RECT, i, &rect) != B_OK)
			return B_BAD_VALUE;
		IntRect area = IntRect::FromBRect(rect);
		if (!area.IsEmpty())
			rects.push_back(area);
	}
	// Rectangles were sent but all were empty. Passing an empty list on would mean the whole
	// window, so the request either ends here or, when it names a buffer, carries one empty
	// rectangle.
	if (count > 0 && rects.empty()) {
		if (shown < 0)
			return B_OK;
		// Only the buffer changes hands: nothing to recompose.
		rects.push_back(IntRect{0, 0, 0, 0});
	}
	// The buffer the hand-over leaves to the client: its answer waits while
	// the outer desktop still reads it.
	ServerWindow* target = fDesktop.FindWindow(window);
	// Must be read before InvalidateContent(), which performs the hand-over. It stays NULL unless
	// the window belongs to this client and the named buffer differs from the one shown now.
	PixelBuffer* left = target != NULL && shown >= 0 && shown != target->ShownBuffer()
			&& target->Client() == client->ID()
		? target->Buffer()
		: NULL;
	status_t status = fDesktop.InvalidateContent(client->ID(), window, rects.data(),
		(int32)rects.size(), shown);
	int32 serial;
	// The reply is put off only if the hand-over succeeded, the backend still reads the old buffer
	// and there is a serial to answer. The entry keeps ids and a key rather than pointers, as
	// client and buffer may be gone by the time it is used.
	if (status == B_OK && left != NULL && fBackend.ReadsClientBuffer(left->Key())
		&& request.FindInt32(DS_SERIAL, &serial) == B_OK) {
		fHandOvers.push_back(HandOver{client->ID(), serial, left->Key()});
		fReplyWaits = true;
	}
	return status;
}

void RequestHandler::AnswerHandOvers()
{
	for (auto it = fHandOvers.begin(); it != fHandOvers.end();) {
		ClientConnection* client = fContext.FindClient(it->client);
		// An entry stays only while its client exists and the buffer is still being read. If the
		// client has gone, the entry is dropped without a reply.
		if (client != NULL && fBackend.ReadsClientBuffer(it->buffer)) {
			++it;
			continue;
		}
		if (client != NULL && !client->IsDead()) {
			BMessage reply(DS_REPLY);
			reply.AddInt32(DS_SERIAL, it->serial);
			reply.AddInt32(DS_STATUS, B_OK);
			client->Queue(reply);
		}
		// erase() returns the following entry, so the iterator is advanced by hand only for
		// entries that stay.
		it = fHandOvers.erase(it);
	}
}

status_t RequestHandler::_Capture(const BMessage& request, BMessage* reply, int* fd)
{
	// The whole screen is the area to start from; DS_RECT is optional, but one of the wrong type
	// is refused.
	BRect rect = fDesktop.ScreenBounds().ToBRect();
	status_t status = request.FindRect(DS_RECT, &rect);
	bool withPointer = false;
	if ((status != B_OK && status != B_NAME_NOT_FOUND)
		|| !OptionalBool(request, DS_WITH_POINTER, &withPointer))
		return B_BAD_VALUE;
	PixelBuffer* capture = NULL;
	status = fDesktop.Capture(rect, &capture, withPointer);
	if (status != B_OK)
		return status;
	reply->AddRect(DS_RECT, rect);
	reply->AddInt32(DS_BUFFER_WIDTH, capture->Width());
	reply->AddInt32(DS_BUFFER_HEIGHT, capture->Height());
	reply->AddInt32(DS_STRIDE, capture->Stride());
	if (capture->HasAlpha())
		reply->AddBool(DS_PREMULTIPLIED, true);
	*fd = dup(capture->SharedFD());
	// The duplicated descriptor keeps the shared pixels alive after the capture is deleted. The
	// capture's sizes must be added to the reply before this point.
	delete capture;
	return *fd >= 0 ? B_OK : (status_t)B_NO_MORE_FDS;
}

void RequestHandler::_ListWindows(BMessage* reply)
{
	const WindowStack& windows = fDesktop.Windows();
	// The reply holds parallel lists: value i of each field belongs to window i. Every pass must
	// therefore add exactly one value to each field, or the later windows would be misaligned.
	for (int32 i = 0; i < windows.CountWindows(); i++) {
		ServerWindow* window = windows.WindowAt(i);
		reply->AddInt32(DS_WINDOW, window->ID());
		reply->AddInt32(DS_TEAM, window->Team());
		reply->AddString(DS_TITLE, window->Title().c_str());
		reply->AddRect(DS_FRAME, window->Content().ToBRect());
		reply->AddInt32(DS_WORKSPACES, (int32)window->Workspaces());
		reply->AddInt32(DS_LOOK, window->Look());
		reply->AddInt32(DS_FEEL, window->Feel());
		reply->AddInt32(DS_FLAGS, (int32)window->Flags());
		reply->AddBool(DS_HIDDEN, window->IsHidden());
		reply->AddBool(DS_ACTIVE, window->ID() == fDesktop.ActiveWindow());
	}
}

status_t RequestHandler::_InjectInput(const BMessage& request)
{
	int32 kind;
	if (request.FindInt32(DS_INPUT, &kind) != B_OK)
		return B_BAD_VALUE;
	InputEvent event;
	event.when = Desktop::Now();
	// Stays true for mouse and wheel events, and decides below where the modifiers start from.
	bool pointer = true;
	switch ((uint32)kind) {
		case B_MOUSE_MOVED:
			event.type = INPUT_MOUSE_MOVED;
			break;
		case B_MOUSE_DOWN:
			event.type = INPUT_MOUSE_DOWN;
			break;
		case B_MOUSE_UP:
			event.type = INPUT_MOUSE_UP;
			break;
		case B_MOUSE_WHEEL_CHANGED:
			event.type = INPUT_WHEEL;
			break;
		case B_KEY_DOWN:
			event.type = INPUT_KEY_DOWN;
			pointer = false;
			break;
		case B_KEY_UP:
			event.type = INPUT_KEY_UP;
			pointer = false;
			break;
		case DS_INPUT_TEXT:
			event.type = INPUT_TEXT;
			pointer = false;
			break;
		default:
			return B_BAD_VALUE;
	}
	// An event without a position happens where the pointer is now.
	BPoint where = fDesktop.Router().Pointer();
	status_t status = request.FindPoint(DS_WHERE, &where);
	if ((status != B_OK && status != B_NAME_NOT_FOUND) || !isfinite(where.x)
		|| !isfinite(where.y))
		return B_BAD_VALUE;
	event.x = where.x;
	event.y = where.y;
	event.buttons = fDesktop.Router().Buttons();
	// Pointer events start from the modifiers held now, while key and text events start from none,
	// so a client must send those it wants with a key.
	event.modifiers = pointer ? fDesktop.Router().Modifiers() : 0;
	if (!OptionalInt32(request, "buttons", &event.buttons)
		|| !OptionalInt32(request, "modifiers", &event.modifiers)
		|| !OptionalInt32(request, "clicks", &event.clicks)
		|| !OptionalInt32(request, "key", &event.key)
		|| !OptionalInt32(request, "raw_char", &event.rawChar))
		return B_BAD_VALUE;
	int32 changed;
	// DS_BUTTON names the button that changes, applied to the buttons held. With buttons at 1,
	// pressing 2 gives 3, and releasing 2 from 3 gives 1. It is refused for any other kind of
	// event.
	status = request.FindInt32(DS_BUTTON, &changed);
	if (status == B_OK && event.type == INPUT_MOUSE_DOWN)
		event.buttons |= changed;
	else if (status == B_OK && event.type == INPUT_MOUSE_UP)
		event.buttons &= ~changed;
	else if (status != B_NAME_NOT_FOUND)
		return B_BAD_VALUE;
	if (event.key < 0 || event.key > 127 || event.clicks < 0 || event.buttons < 0)
		return B_BAD_VALUE;
	const char* bytes = NULL;
	status = request.FindString("bytes", &bytes);
	if (status == B_OK) {
		if (strlen(bytes) > kMaxTextLength)
			return B_BAD_VALUE;
		event.bytes = bytes;
	} else if (status != B_NAME_NOT_FOUND)
		return B_BAD_VALUE;
	status = request.FindFloat("be:wheel_delta_x", &event.wheelX);
	if (status != B_OK && status != B_NAME_NOT_FOUND)
		return B_BAD_VALUE;
	status = request.FindFloat("be:wheel_delta_y", &event.wheelY);
	if (status != B_OK && status != B_NAME_NOT_FOUND)
		return B_BAD_VALUE;
	// Key events may name a character instead of a key. With raw_char 0 and bytes "a", the
	// character is 97 and KeyMap finds the key for it. Longer bytes are not used for this.
	if ((event.type == INPUT_KEY_DOWN || event.type == INPUT_KEY_UP) && event.key == 0) {
		uint32 character = event.rawChar;
		if (character == 0 && event.bytes.size() == 1)
			character = (uint8)event.bytes[0];
		event.key = KeyMap::KeyForCharacter(character);
	}
	// Reached only when every field has passed, so a refused request leaves the input state
	// untouched.
	fDesktop.HandleInput(event);
	return B_OK;
}

void RequestHandler::_GetInfo(BMessage* reply)
{
	reply->AddInt64(DS_FRAMES, fDesktop.GetCompositor().FramesComposed());
	reply->AddInt64(DS_PIXELS, fDesktop.GetCompositor().PixelsWritten());
	reply->AddInt32(DS_CLIENTS, fContext.CountClients());
	reply->AddInt32(DS_WINDOWS, fDesktop.Windows().CountWindows());
	reply->AddString(DS_BACKEND, fBackend.Name());
	reply->AddInt32(DS_DRAG_SESSION, fDesktop.Router().DragSessionID());
	// The context adds its own fields last; its default implementation adds none.
	fContext.AddPresentationInfo(reply);
}
