// Replays saved fuzzer inputs through the message fuzzer's check, so that
// every crash ever found stays fixed in builds without libFuzzer too.
//
// Usage: message_regression_replay <directory or file>...

#include "FuzzReplay.h"
#include "MessageInputCheck.h"

int main(int argc, char** argv)
{
	return ReplayFuzzInputs(argc, argv, CheckMessageInput);
}
