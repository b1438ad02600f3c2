#include "SwayIpc.h"

#include "JsonReader.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static const char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
static const size_t kHeaderSize = sizeof(kMagic) + 8;

SwayIpc::SwayIpc() : fSocket(-1)
{
}

SwayIpc::~SwayIpc()
{
	_Close();
}

void SwayIpc::_Close()
{
	if (fSocket >= 0)
		close(fSocket);
	fSocket = -1;
	fInput.clear();
}

status_t SwayIpc::Connect()
{
	const char* path = getenv("SWAYSOCK");
	if (path == NULL || path[0] == '\0')
		path = getenv("I3SOCK");
	if (path == NULL || path[0] == '\0')
		return B_ENTRY_NOT_FOUND;
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (strlen(path) >= sizeof(address.sun_path))
		return B_NAME_TOO_LONG;
	strcpy(address.sun_path, path);
	fSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fSocket < 0)
		return errno;
	if (connect(fSocket, (struct sockaddr*)&address, sizeof(address)) != 0) {
		status_t status = errno;
		_Close();
		return status;
	}
	status_t status = _Send(kSubscribe, "[\"workspace\"]");
	if (status == B_OK)
		status = _Send(kGetWorkspaces, "");
	if (status != B_OK) {
		_Close();
		return status;
	}
	fcntl(fSocket, F_SETFL, fcntl(fSocket, F_GETFL) | O_NONBLOCK);
	return B_OK;
}

status_t SwayIpc::_Send(uint32 type, const std::string& payload)
{
	if (fSocket < 0)
		return B_NO_INIT;
	std::string message(kMagic, sizeof(kMagic));
	uint32 length = (uint32)payload.size();
	message.append((const char*)&length, 4);
	message.append((const char*)&type, 4);
	message += payload;
	// Requests are small: the socket takes them whole, or the peer is stuck.
	size_t done = 0;
	while (done < message.size()) {
		ssize_t sent = send(fSocket, message.data() + done, message.size() - done,
			MSG_NOSIGNAL);
		if (sent < 0 && errno == EINTR)
			continue;
		if (sent < 0 && errno == EAGAIN) {
			// Non-blocking once connected: a full socket means the
			// compositor does not read; the request is dropped.
			return B_WOULD_BLOCK;
		}
		if (sent <= 0)
			return errno != 0 ? errno : B_ERROR;
		done += (size_t)sent;
	}
	return B_OK;
}

status_t SwayIpc::Activate(int32 workspace)
{
	if (workspace < 0 || workspace >= 32)
		return B_BAD_INDEX;
	return _Send(kRunCommand, "workspace number " + std::to_string(workspace + 1));
}

bool SwayIpc::Read(std::vector<int32>* workspaces)
{
	if (fSocket < 0)
		return false;
	char buffer[16384];
	while (true) {
		ssize_t got = recv(fSocket, buffer, sizeof(buffer), 0);
		if (got > 0) {
			fInput.append(buffer, (size_t)got);
			continue;
		}
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			break;
		_Close();
		return false;
	}
	while (fInput.size() >= kHeaderSize) {
		if (memcmp(fInput.data(), kMagic, sizeof(kMagic)) != 0) {
			_Close();
			return false;
		}
		uint32 length;
		uint32 type;
		memcpy(&length, fInput.data() + sizeof(kMagic), 4);
		memcpy(&type, fInput.data() + sizeof(kMagic) + 4, 4);
		if (length > kMaxPayload) {
			_Close();
			return false;
		}
		if (fInput.size() < kHeaderSize + length)
			break;
		std::string payload = fInput.substr(kHeaderSize, length);
		fInput.erase(0, kHeaderSize + length);
		_Handle(type, payload, workspaces);
	}
	return true;
}

void SwayIpc::_Handle(uint32 type, const std::string& payload, std::vector<int32>* workspaces)
{
	JsonValue value;
	if (JsonValue::Parse(payload, &value) != B_OK)
		return;
	if (type == kGetWorkspaces) {
		for (const JsonValue& workspace : value.Items()) {
			const JsonValue* focused = workspace.Member("focused");
			const JsonValue* number = workspace.Member("num");
			const JsonValue* name = workspace.Member("name");
			if (focused != NULL && focused->Boolean() && number != NULL) {
				_Focused(number->Number(), name != NULL ? name->String() : "", workspaces);
				break;
			}
		}
		return;
	}
	if (type != (uint32)kWorkspaceEvent)
		return;
	const JsonValue* change = value.Member("change");
	const JsonValue* current = value.Member("current");
	if (change == NULL || change->String() != "focus" || current == NULL)
		return;
	const JsonValue* number = current->Member("num");
	const JsonValue* name = current->Member("name");
	if (number != NULL)
		_Focused(number->Number(), name != NULL ? name->String() : "", workspaces);
}

void SwayIpc::_Focused(double number, const std::string& name, std::vector<int32>* workspaces)
{
	if (number >= 1 && number <= 32 && number == (int32)number) {
		workspaces->push_back((int32)number - 1);
		return;
	}
	if (name != fUnnumbered) {
		fprintf(stderr,
			"display_server: workspace \"%s\" of the compositor has no number "
			"from 1 to 32; the notes stay on the workspace they were on\n",
			name.c_str());
	}
	fUnnumbered = name;
}
