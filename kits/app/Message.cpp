// BMessage: construction, copying, the no-reply hook and the simple queries.

#include <Message.h>

#include "MessageField.h"
#include "MessagePrivate.h"

#include <atomic>

namespace {

std::atomic<BMessage::Private::NoReplyHook> sNoReplyHook{NULL};

bool is_printable(uint8 c)
{
	// Excludes the space (0x20) and DEL (0x7f).
	return c > 0x20 && c < 0x7f;
}

}  // namespace

void BMessage::Private::SetNoReplyHook(NoReplyHook hook)
{
	sNoReplyHook.store(hook);
}

BMessage::Private::NoReplyHook BMessage::Private::GetNoReplyHook()
{
	return sNoReplyHook.load();
}

BMessage::BMessage() : BMessage((uint32)0)
{
}

BMessage::BMessage(uint32 what) : what(what)
{
	_InitStorage();
	_ResetDeliveryState();
	fCurrentSpecifier = -1;
}

BMessage::BMessage(const BMessage& other) : what(other.what)
{
	_InitStorage();
	_ResetDeliveryState();
	fCurrentSpecifier = -1;
	// A constructor has no status to return, so a failed copy shows as what 0 with no current
	// specifier.
	if (_CopyFieldsFrom(other) == B_OK)
		fCurrentSpecifier = other.fCurrentSpecifier;
	else
		what = 0;
}

BMessage::~BMessage()
{
	_SendNoReplyIfOwed();
	_FreeStorage();
}

BMessage& BMessage::operator=(const BMessage& other)
{
	if (this == &other)
		return *this;
	// Must precede the reset, which clears fWasDelivered and the return address; afterwards the
	// waiting sender could no longer be answered.
	_SendNoReplyIfOwed();
	_ResetDeliveryState();
	if (_CopyFieldsFrom(other) == B_OK) {
		what = other.what;
		fCurrentSpecifier = other.fCurrentSpecifier;
	} else {
		what = 0;
		fCurrentSpecifier = -1;
	}
	return *this;
}

void BMessage::_ResetDeliveryState()
{
	fTarget = -1;
	fPreferred = false;
	fReplyPort = -1;
	fReplyTarget = -1;
	fReplyTeam = -1;
	fReplyPreferred = false;
	fReplyRequired = false;
	fReplyDone = false;
	fIsReply = false;
	fWasDelivered = false;
	fWasDropped = false;
}

void BMessage::_SendNoReplyIfOwed()
{
	if (!fWasDelivered || !fReplyRequired || fReplyDone)
		return;
	Private::NoReplyHook hook = Private::GetNoReplyHook();
	if (hook != NULL)
		hook(this);
	// Set even when no hook is installed, so the debt is settled once.
	fReplyDone = true;
}

bool BMessage::IsSystem() const
{
	// For '_ABC', 0x5F414243, the shifts give 0x5F, then 0x41, 0x42 and 0x43, all printable, so it
	// is a system code; '_A C' fails on its space.
	return (what >> 24) == '_' && is_printable((uint8)(what >> 16))
		&& is_printable((uint8)(what >> 8)) && is_printable((uint8)what);
}

bool BMessage::IsReply() const
{
	return fIsReply;
}
