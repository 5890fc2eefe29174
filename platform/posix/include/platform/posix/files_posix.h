#pragma once
// The POSIX file access: how the system's refusals map onto the callers' terms.
#include "platform/files.h"

namespace platform::files {

/// The fatal report's error number for a failed open or read, from errno and whether the
/// file existed.
int ErrorForErrno(int errnoValue, bool fileExisted);

/// The fault of a failure with this errno.
Fault FaultOf(int errnoValue, bool fileExisted = true);

}  // namespace platform::files
