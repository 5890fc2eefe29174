#pragma once
// The table tool's own file access, beside the table's: a file read from its start to its
// end, a name looked up, and standard output. files_posix.cpp or files_windows.cpp, chosen
// at link time. Failures come back as the C library's error numbers, for strerror.
#include <cstddef>
#include <cstdint>

namespace platform::files {

using Handle = std::intptr_t;
inline constexpr Handle kNoFile = -1;

/// Opens an existing file to read from its start, without waiting (a FIFO opens at once);
/// kNoFile on failure, with error set.
Handle OpenToRead(const char* path, int& error);

struct Status {
  bool regular = false;  // a plain file, not a folder, a device or a FIFO
  std::int64_t length = 0;
};

/// What the open file is; false on failure, with error set.
bool StatusOf(Handle file, Status& status, int& error);

/// Reads up to count bytes, fewer only at the end of the file; -1 on failure, with error.
std::int64_t ReadFully(Handle file, std::uint8_t* bytes, std::size_t count, int& error);

void Close(Handle file);

/// True when something of that name can be looked up; false with the reason in error.
bool Exists(const char* path, int& error);

/// Writes all the bytes to standard output; false on failure, with error set.
bool WriteOutput(const char* bytes, std::size_t count, int& error);

}  // namespace platform::files
