#pragma once
// The POSIX table file: how the system's refusals map onto the fatal report's error numbers.

namespace platform::tablefile {

/// The error number for a failed open or read, from errno and whether the file existed.
int ErrorForErrno(int errnoValue, bool fileExisted);

}  // namespace platform::tablefile
