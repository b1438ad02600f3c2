// BClipboard: the clipboards kept by the display server (DS_GET_CLIPBOARD,
// DS_SET_CLIPBOARD), their data passed as sealed shared memory beside the
// requests, since a clipboard may hold more than a frame.

#include <Clipboard.h>

#include <Application.h>
#include <Message.h>

#include "ServerLink.h"
#include "ServerProtocol.h"

#include <unistd.h>

#include <string>
#include <vector>

using BPrivate::ServerLink;

namespace {

const bigtime_t kTimeout = 5000000;

// The team's link, or NULL with why it is missing.
ServerLink* Link(status_t* status)
{
	ServerLink* link = ServerLink::Default();
	*status = link->InitCheck();
	return *status == B_OK ? link : NULL;
}

BClipboard sSystemClipboard("system");

}  // namespace

BClipboard* be_clipboard = &sSystemClipboard;

BClipboard::BClipboard(const char* name, bool transient) :
	fName(name != NULL && name[0] != '\0' ? name : "system"),
	fData(new BMessage()),
	fLocalCount(0),
	fLockCount(0)
{
}

BClipboard::~BClipboard()
{
	delete fData;
}

bool BClipboard::Lock()
{
	fLock.lock();
	if (fLockCount++ == 0) {
		fOwner = std::this_thread::get_id();
		_Download();
	}
	return true;
}

void BClipboard::Unlock()
{
	if (!IsLocked())
		return;
	if (--fLockCount == 0)
		fOwner = std::thread::id();
	fLock.unlock();
}

bool BClipboard::IsLocked() const
{
	return fOwner == std::this_thread::get_id();
}

BMessage* BClipboard::Data() const
{
	return IsLocked() ? fData : NULL;
}

status_t BClipboard::Clear()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	fData->MakeEmpty();
	return B_OK;
}

status_t BClipboard::Commit()
{
	return Commit(false);
}

status_t BClipboard::Commit(bool failIfChanged)
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	status_t status;
	ServerLink* link = Link(&status);
	if (link == NULL)
		return status;
	int fd = -1;
	int64 size = 0;
	status = ServerLink::CreateSealedMessage(*fData, &fd, &size);
	if (status != B_OK)
		return status;

	BMessage request(DS_SET_CLIPBOARD);
	request.AddString(DS_NAME, fName);
	if (be_app != NULL)
		request.AddMessenger(DS_SOURCE, be_app_messenger);
	request.AddInt64(DS_DATA_SIZE, size);
	if (failIfChanged)
		request.AddInt32(DS_COUNT, (int32)fLocalCount);
	BMessage reply;
	status = link->Request(request, &reply, &fd, 1, NULL, kTimeout);
	close(fd);
	int32 count;
	if (status == B_OK && reply.FindInt32(DS_COUNT, &count) != B_OK)
		status = B_BAD_REPLY;
	if (status != B_OK)
		return status;
	fLocalCount = (uint32)count;
	fDataSource = be_app != NULL ? be_app_messenger : BMessenger();
	return B_OK;
}

status_t BClipboard::Revert()
{
	if (!IsLocked())
		return B_NOT_ALLOWED;
	return _Download();
}

uint32 BClipboard::SystemCount() const
{
	status_t status;
	ServerLink* link = Link(&status);
	if (link == NULL)
		return 0;
	BMessage request(DS_GET_CLIPBOARD);
	request.AddString(DS_NAME, fName);
	request.AddBool(DS_COUNT_ONLY, true);
	BMessage reply;
	int32 count;
	if (link->Request(request, &reply, NULL, 0, NULL, kTimeout) != B_OK
		|| reply.FindInt32(DS_COUNT, &count) != B_OK)
		return 0;
	return (uint32)count;
}

status_t BClipboard::_Download()
{
	status_t status;
	ServerLink* link = Link(&status);
	if (link == NULL)
		return status;
	BMessage request(DS_GET_CLIPBOARD);
	request.AddString(DS_NAME, fName);
	BMessage reply;
	std::vector<int> fds;
	status = link->Request(request, &reply, NULL, 0, &fds, kTimeout);
	int32 count;
	int64 size;
	if (status == B_OK
		&& (reply.FindInt32(DS_COUNT, &count) != B_OK
			|| reply.FindInt64(DS_DATA_SIZE, &size) != B_OK || (size > 0) != (fds.size() == 1)))
		status = B_BAD_REPLY;

	BMessage data;
	if (status == B_OK && size > 0) {
		std::string bytes;
		int fd = fds[0];
		fds.clear();
		status = ServerLink::ReadSharedData(fd, DS_MAX_CLIPBOARD_DATA, &bytes);
		if (status == B_OK)
			status = data.Unflatten(bytes.data(), (ssize_t)bytes.size());
	}
	for (int fd : fds)
		close(fd);
	if (status != B_OK)
		return status;
	*fData = data;
	fLocalCount = (uint32)count;
	if (reply.FindMessenger(DS_SOURCE, &fDataSource) != B_OK)
		fDataSource = BMessenger();
	return B_OK;
}
