#pragma once
// The platform seam for the table file: table_file_posix.cpp or table_file_windows.cpp,
// chosen at link time. Failures come back as the error numbers of the fatal report.
#include <cstdint>

namespace platform::tablefile {

using Handle = std::intptr_t;
inline constexpr Handle kNoFile = -1;

/// Opens the file for reading and writing, creating it empty when it is missing.
/// kNoFile on failure, with error set to the report's error number.
Handle Open(const char* path, int& error);

/// Opens an existing file for reading only; a missing file is not created.
/// kNoFile on failure, with error set.
Handle OpenForReading(const char* path, int& error);

/// Opens the file of that name installed with the running program, for reading only:
/// beside the executable on Windows, in ../share/primeseek/ from its folder elsewhere.
/// kNoFile with error 0 when there is none; kNoFile with error set when it cannot be read.
Handle OpenInstalled(const char* name, int& error);

/// True only when nothing of that name exists; a name that cannot be looked up (a folder
/// that refuses it) counts as present, so that opening it reports the refusal.
bool Absent(const char* path);

/// The file's length in bytes; -1 on failure, with error set.
std::int64_t Length(Handle file, int& error);

/// Reads up to count bytes at offset into bytes; bytes beyond the end are left as they are.
/// False on failure, with error set.
bool ReadAt(Handle file, std::int64_t offset, std::uint8_t* bytes, int count, int& error);

void Close(Handle file);

}  // namespace platform::tablefile
