#pragma once
// The Windows error codes behind the table file's error numbers, for the test of the table.
#include <windows.h>

namespace platform::tablefile {

/// The report's error number for a failure with this code; fileExisted tells a
/// write-protected medium that holds the file (75) from one that cannot take it (70).
int ErrorForWindowsError(DWORD code, bool fileExisted);

}  // namespace platform::tablefile
