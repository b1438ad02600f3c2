// Replays the shelf scripting fuzzer's seed corpus and saved regressions
// through its driver, so that every input that once crashed or hung the
// window stays fixed in builds without libFuzzer too.
//
// Usage: shelf_scripting_replay <directory or file>...

#include "FuzzReplay.h"
#include "ShelfScriptingDriver.h"

int main(int argc, char** argv)
{
	shelf_scripting::Setup();
	return ReplayFuzzInputs(argc, argv, shelf_scripting::Deliver);
}
