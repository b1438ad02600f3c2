// The budget of a connection's routed messages (see InboundBudget.h).

#include "InboundBudget.h"

#include "MessageRouterImpl.h"

namespace BPrivate {

bool InboundBudget::Admits(size_t bytes) const
{
	int32 messages = fMessages;
	if (messages == 0)
		return true;
	return messages < kMaxMessages && fBytes + (int64)bytes <= kMaxBytes;
}

void InboundBudget::Charge(size_t bytes)
{
	fMessages++;
	fBytes += (int64)bytes;
}

bool InboundBudget::_Drained() const
{
	return fMessages <= kMaxMessages / 2 && fBytes <= kMaxBytes / 2;
}

void InboundBudget::Release(size_t bytes)
{
	fMessages--;
	fBytes -= (int64)bytes;
	if (!fThrottled || !_Drained())
		return;
	bool throttled = true;
	if (fThrottled.compare_exchange_strong(throttled, false)) {
		fRouter->ScheduleResume(fLink.lock());
	}
}

bool InboundBudget::Throttle(size_t nextBytes)
{
	fThrottled = true;
	// A release that came before the mark saw no throttle to lift.
	if (!Admits(nextBytes))
		return true;
	bool throttled = true;
	// False: a release lifted it meanwhile and the I/O thread will read.
	return !fThrottled.compare_exchange_strong(throttled, false);
}

InboundCharge::InboundCharge(const std::shared_ptr<InboundBudget>& budget, size_t bytes) :
	fBudget(budget),
	fBytes(bytes)
{
	if (fBudget != NULL)
		fBudget->Charge(bytes);
}

InboundCharge::InboundCharge(InboundCharge&& other) noexcept :
	fBudget(std::move(other.fBudget)),
	fBytes(other.fBytes)
{
	other.fBudget = NULL;
}

InboundCharge& InboundCharge::operator=(InboundCharge&& other) noexcept
{
	if (this != &other) {
		Release();
		fBudget = std::move(other.fBudget);
		fBytes = other.fBytes;
		other.fBudget = NULL;
	}
	return *this;
}

void InboundCharge::Release()
{
	if (fBudget == NULL)
		return;
	std::shared_ptr<InboundBudget> budget = std::move(fBudget);
	fBudget = NULL;
	budget->Release(fBytes);
}

}  // namespace BPrivate
