// Access to a BMessage's delivery state for the messaging layer, the
// flattener and the tests. Not for programs.
#ifndef _MESSAGE_PRIVATE_H
#define _MESSAGE_PRIVATE_H

#include <Message.h>

#include <utility>

// Where a message goes and where its reply goes: the part of the flattened
// header the messaging layer sets for each delivery.
struct BMessage::Address {
	int32 target = -1;
	bool preferred = false;
	team_id replyTeam = -1;
	int32 replyPort = -1;
	int32 replyTarget = -1;
	bool replyPreferred = false;
	bool replyRequired = false;
	bool replyDone = false;
	bool isReply = false;
};

class BMessage::Private {
public:
	typedef BMessage::Address Address;

	explicit Private(BMessage* message) : fMessage(message) {}
	explicit Private(const BMessage* message) : fMessage(const_cast<BMessage*>(message)) {}

	// The message's own address, as Flatten() writes it.
	Address OwnAddress() const { return fMessage->_OwnAddress(); }
	// The message flattened as Flatten() does, but with address in its
	// header; the message itself does not change.
	ssize_t FlattenedSize(const Address& address) const
	{
		uint8 flags;
		return fMessage->_FlattenedSize(fMessage->_HeaderSize(address, &flags));
	}
	status_t Flatten(const Address& address, char* buffer, ssize_t size) const
	{
		return fMessage->_Flatten(address, buffer, size);
	}

	int32 Target() const { return fMessage->fTarget; }
	bool UsePreferredTarget() const { return fMessage->fPreferred; }
	void SetTarget(int32 token, bool preferred)
	{
		fMessage->fTarget = token;
		fMessage->fPreferred = preferred;
	}

	int32 ReplyPort() const { return fMessage->fReplyPort; }
	int32 ReplyTarget() const { return fMessage->fReplyTarget; }
	team_id ReplyTeam() const { return fMessage->fReplyTeam; }
	bool ReplyPreferred() const { return fMessage->fReplyPreferred; }
	bool HasReplyAddress() const { return fMessage->fReplyTeam >= 0; }
	void SetReply(team_id team, int32 port, int32 token, bool preferred)
	{
		fMessage->fReplyTeam = team;
		fMessage->fReplyPort = port;
		fMessage->fReplyTarget = token;
		fMessage->fReplyPreferred = preferred;
	}
	void ClearReply()
	{
		SetReply(-1, -1, -1, false);
		fMessage->fReplyRequired = false;
	}

	bool ReplyRequired() const { return fMessage->fReplyRequired; }
	void SetReplyRequired(bool required) { fMessage->fReplyRequired = required; }
	bool ReplyDone() const { return fMessage->fReplyDone; }
	void SetReplyDone(bool done) { fMessage->fReplyDone = done; }
	bool IsReply() const { return fMessage->fIsReply; }
	void SetIsReply(bool isReply) { fMessage->fIsReply = isReply; }
	bool WasDelivered() const { return fMessage->fWasDelivered; }
	void SetWasDelivered(bool delivered) { fMessage->fWasDelivered = delivered; }
	bool WasDropped() const { return fMessage->fWasDropped; }
	void SetWasDropped(bool dropped) { fMessage->fWasDropped = dropped; }
	int32 CurrentSpecifier() const { return fMessage->fCurrentSpecifier; }
	void SetCurrentSpecifier(int32 index) { fMessage->fCurrentSpecifier = index; }

	// Makes this message's what, fields and current specifier those of
	// other, as an assignment would, without copying: other is left with
	// this message's old contents. A reply this message still owed goes
	// out first; its delivery state is reset, other's stays as it was.
	void TakeContentsOf(BMessage* other)
	{
		BMessage& to = *fMessage;
		to._SendNoReplyIfOwed();
		to._ResetDeliveryState();
		// Each index reads the message that owns it: neither follows.
		to._DropIndex();
		other->_DropIndex();
		std::swap(to.what, other->what);
		std::swap(to.fFields, other->fFields);
		std::swap(to.fFieldCount, other->fFieldCount);
		std::swap(to.fFieldCapacity, other->fFieldCapacity);
		std::swap(to.fData, other->fData);
		std::swap(to.fDataSize, other->fDataSize);
		std::swap(to.fDataCapacity, other->fDataCapacity);
		std::swap(to.fCurrentSpecifier, other->fCurrentSpecifier);
	}

	// Called by ~BMessage() for a message whose sender still waits for a
	// reply (IsSourceWaiting() and no reply sent). The messaging layer
	// installs it; it sends B_NO_REPLY to the waiting sender.
	typedef void (*NoReplyHook)(BMessage* message);
	static void SetNoReplyHook(NoReplyHook hook);
	static NoReplyHook GetNoReplyHook();

private:
	BMessage* fMessage;
};

#endif  // _MESSAGE_PRIVATE_H
