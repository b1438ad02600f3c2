// The test host's record of what it receives: every message its loopers
// dispatch, counted, timed and, with a log file, written there one line per
// message (MessageText.h), with the looper's name first. It can abort or
// stall the host on a chosen message.
#ifndef _HOST_MESSAGE_LOG_H
#define _HOST_MESSAGE_LOG_H

#include <Message.h>
#include <MessageFilter.h>

#include "MessageText.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace shelf_test_host {

const uint32 kTimesRequest = 'TIME';

inline int64 MonotonicNanoseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64)now.tv_sec * 1000000000 + now.tv_nsec;
}

// Counts, times and logs every message that the team's loopers receive, and
// dies or stalls on the chosen one. Shared by the loopers' filters, so it
// locks.
class MessageLog {
public:
	MessageLog(int fd, int32 dieAt, int32 holdAt) : fFD(fd), fDieAt(dieAt), fHoldAt(holdAt) {}

	void Record(const char* looper, const BMessage& message)
	{
		if (message.what == kTimesRequest)
			return;
		int64 now = MonotonicNanoseconds();
		int32 number;
		{
			std::lock_guard<std::mutex> guard(fLock);
			number = ++fCount;
			if (fTimedCount++ == 0)
				fFirst = now;
			fLast = now;
			if (fFD >= 0) {
				std::string line = std::string(looper) + " "
					+ testing_support::MessageText(message) + "\n";
				ssize_t ignored = write(fFD, line.data(), line.size());
				(void)ignored;
			}
		}
		if (number == fDieAt)
			abort();
		if (number == fHoldAt) {
			for (;;)
				pause();
		}
	}

	// The times since the previous call, which it starts afresh.
	void TakeTimes(BMessage* reply)
	{
		std::lock_guard<std::mutex> guard(fLock);
		reply->AddInt64("first", fFirst);
		reply->AddInt64("last", fLast);
		reply->AddInt32("count", fTimedCount);
		fFirst = fLast = 0;
		fTimedCount = 0;
	}

private:
	std::mutex fLock;
	int fFD;
	int32 fDieAt;
	int32 fHoldAt;
	int32 fCount = 0;
	int32 fTimedCount = 0;
	int64 fFirst = 0;
	int64 fLast = 0;
};

class LogFilter : public BMessageFilter {
public:
	LogFilter(MessageLog* log, const char* looper) :
		BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE),
		fLog(log),
		fLooperName(looper)
	{
	}

	filter_result Filter(BMessage* message, BHandler** target) override
	{
		fLog->Record(fLooperName.c_str(), *message);
		return B_DISPATCH_MESSAGE;
	}

private:
	MessageLog* fLog;
	std::string fLooperName;
};

}  // namespace shelf_test_host

#endif  // _HOST_MESSAGE_LOG_H
