#pragma once
// The Windows file access: how the system's error codes map onto the callers' terms, and
// the wide names that the system takes.
#include <windows.h>

#include <string>

#include "platform/files.h"

namespace platform::files {

/// The report's error number for a failure with this code; fileExisted tells a
/// write-protected medium that holds the file (75) from one that cannot take it (70).
int ErrorForWindowsError(DWORD code, bool fileExisted);

/// The C library's error number nearest to the code, for the tool's messages.
int ErrnoForWindowsError(DWORD code);

/// The fault of a failure with this code.
Fault FaultOf(DWORD code, bool fileExisted = true);

/// The name in the ANSI code page, as the C runtime hands it over, in UTF-16.
std::wstring Wide(const std::string& name);

inline HANDLE HandleOf(Handle file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace platform::files
