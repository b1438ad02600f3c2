// ModalResult: one value handed from a modal window to its waiter.

#include "ModalResult.h"

#include <Window.h>

namespace BPrivate {

ModalResult::ModalResult() : fHasValue(false), fValue(0)
{
}

bool ModalResult::Post(int32 value)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fHasValue)
			return false;
		fHasValue = true;
		fValue = value;
	}
	fPosted.notify_all();
	return true;
}

bool ModalResult::IsPosted() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fHasValue;
}

int32 ModalResult::Wait(BWindow* callerWindow)
{
	if (callerWindow != NULL)
		callerWindow->UpdateIfNeeded();
	std::unique_lock<std::mutex> lock(fLock);
	fPosted.wait(lock, [this] { return fHasValue; });
	return fValue;
}

}  // namespace BPrivate
