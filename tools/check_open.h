#pragma once
// Opening a table file for check to read: check_open_posix.cpp or check_open_windows.cpp.

/// A read-only descriptor of the C runtime on the file, in binary; -1 with errno on failure.
int OpenForCheck(const char* path);
