#pragma once
// The platform seam for the table file: table_file_posix.cpp or table_file_windows.cpp,
// chosen at link time. Failures come back as the error numbers of the fatal report.
#include <cstdint>

namespace tablefile {

using Handle = std::intptr_t;
inline constexpr Handle kNoFile = -1;

/// Opens the file for reading and writing, creating it empty when it is missing.
/// kNoFile on failure, with error set to the report's error number.
Handle Open(const char* path, int& error);

/// The file's length in bytes; -1 on failure, with error set.
std::int64_t Length(Handle file, int& error);

/// Reads up to count bytes at offset into bytes; bytes beyond the end are left as they are.
/// False on failure, with error set.
bool ReadAt(Handle file, std::int64_t offset, std::uint8_t* bytes, int count, int& error);

void Close(Handle file);

}  // namespace tablefile
