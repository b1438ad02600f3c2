// What the messages read from one connection cost while they wait in
// loopers' queues or are being dispatched, so that a peer is read only as
// fast as its messages are handled.
//
// The reader of a connection (the I/O thread, or the looper that owns it)
// routes a frame only while the budget admits it; otherwise it throttles the
// connection: nobody reads it, and what the peer sends waits in the
// connection's buffer and then in the socket. Each routed message carries an
// InboundCharge until its looper has dispatched it (or it is dropped); once
// the charges are down to half of the bound, the last release resumes the
// reading (the router's I/O thread routes what waits and watches the socket
// again).
//
// Thread-safe.
#ifndef _INBOUND_BUDGET_H
#define _INBOUND_BUDGET_H

#include "MessageRouter.h"

#include <SupportDefs.h>

#include <atomic>
#include <memory>

namespace BPrivate {

struct TeamLink;

class InboundBudget {
public:
	// Per connection: messages, and bytes of their frames. A frame larger
	// than kMaxBytes is admitted when nothing else of its connection waits.
	static const int32 kMaxMessages = 128;
	static const int64 kMaxBytes = 4 * 1024 * 1024;

	InboundBudget(MessageRouter::Impl* router, const std::weak_ptr<TeamLink>& link) :
		fRouter(router),
		fLink(link)
	{
	}

	InboundBudget(const InboundBudget&) = delete;
	InboundBudget& operator=(const InboundBudget&) = delete;

	// Whether a frame of that many bytes may be routed now.
	bool Admits(size_t bytes) const;
	void Charge(size_t bytes);
	// Ends a charge; resumes the reading of a throttled connection once the
	// budget is down to half.
	void Release(size_t bytes);

	// For the reader, when the next frame (of that size) is not admitted:
	// marks the connection throttled. False when the budget made room
	// meanwhile and the reader is to go on itself (then nothing changed).
	bool Throttle(size_t nextBytes);
	bool IsThrottled() const { return fThrottled; }

	// The connection was closed for misbehaving: its messages that still
	// wait are dropped unanswered.
	void CutOff() { fCutOff = true; }
	bool IsCutOff() const { return fCutOff; }

private:
	bool _Drained() const;

	MessageRouter::Impl* fRouter;
	std::weak_ptr<TeamLink> fLink;
	std::atomic<int32> fMessages{0};
	std::atomic<int64> fBytes{0};
	std::atomic<bool> fThrottled{false};
	std::atomic<bool> fCutOff{false};
};

// A routed message's share of its connection's budget: moved along with
// the message (a looper that forwards the message it dispatches passes it
// on), released when it is destroyed. Empty for a message sent in the team.
class InboundCharge {
public:
	InboundCharge() = default;
	InboundCharge(const std::shared_ptr<InboundBudget>& budget, size_t bytes);
	InboundCharge(InboundCharge&& other) noexcept;
	InboundCharge& operator=(InboundCharge&& other) noexcept;
	~InboundCharge() { Release(); }

	InboundCharge(const InboundCharge&) = delete;
	InboundCharge& operator=(const InboundCharge&) = delete;

	void Release();
	// Whether the message came over a connection that was cut off.
	bool IsCutOff() const { return fBudget != NULL && fBudget->IsCutOff(); }

private:
	std::shared_ptr<InboundBudget> fBudget;
	size_t fBytes = 0;
};

}  // namespace BPrivate

#endif  // _INBOUND_BUDGET_H
