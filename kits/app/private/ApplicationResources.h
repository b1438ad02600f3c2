// What BApplication takes from its executable's resources when it starts:
// the signature it should have and the launch flags.
#ifndef _APPLICATION_RESOURCES_H
#define _APPLICATION_RESOURCES_H

#include <SupportDefs.h>

namespace BPrivate {

// Reads the resources of the team's executable (/proc/self/exe) for the
// application about to start with signature (valid, not NULL):
//
// - A "BEOS:APP_SIG" other than signature is reported on standard error;
//   the application goes on with signature.
// - B_SINGLE_LAUNCH lets one instance of the executable file run at a time,
//   B_EXCLUSIVE_LAUNCH one application of the signature. When one already
//   runs, it is sent B_SILENT_RELAUNCH and the result is B_ALREADY_RUNNING:
//   the new application must not start.
// - B_MULTIPLE_LAUNCH, no flags or no resources: every instance runs.
//
// A team that starts holds its launch claim until it exits. B_OK, or
// B_ALREADY_RUNNING, or the status of a runtime directory that cannot be
// used. Called from the BApplication constructor; may wait up to two
// seconds for a running instance that is still starting to become reachable.
status_t CheckApplicationResources(const char* signature);

}  // namespace BPrivate

#endif  // _APPLICATION_RESOURCES_H
