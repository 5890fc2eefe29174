#pragma once
// What each platform's file access provides beneath the common code of file_reads.cpp and
// file_writes.cpp, and what that common code gives the platforms back. Only the platforms
// include it; the callers see platform/files.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"

namespace platform::files {

/// One read of up to count bytes at offset: the count read, 0 at the end of the file, -1
/// on failure with the fault set. An interrupted read is the platform's to retry.
std::int64_t ReadSomeAt(Handle file, std::int64_t offset, std::uint8_t* bytes,
                        std::size_t count, Fault& fault);

/// One write of up to count bytes to the file, or to standard output: the count written,
/// -1 on failure with the fault set. An interrupted write is the platform's to retry.
std::int64_t WriteSome(Handle file, const std::uint8_t* bytes, std::size_t count, Fault& fault);
std::int64_t WriteSomeOutput(const std::uint8_t* bytes, std::size_t count, Fault& fault);

/// Writes all the bytes, write after write; false on failure, with the fault set.
bool WriteAll(Handle file, const std::uint8_t* bytes, std::size_t count, Fault& fault);

/// The table file's temporary written whole, on the disk and closed: 0, or the C library's
/// error number of the first step that failed.
int WriteTemporary(TableFileWrite& write, const std::vector<std::uint8_t>& bytes);
/// The complete temporary given the target's name, and no longer removed by the signals and
/// console events that end the process: 0, or the error number of the failed rename.
int MoveOverTarget(TableFileWrite& write);

/// Standard output was closed when the program started: WriteOutput fails from then on.
void NoteOutputClosed();

}  // namespace platform::files
