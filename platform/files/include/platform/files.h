#pragma once
// The file access of the table and of primetable: opening, reading, writing and replacing a
// file, and standard input, output and error made sure. One implementation per platform
// (platform/posix, platform/windows; the page's, platform/web, opens and reads), chosen at
// link time; the loops over partial reads and writes, the steps of a table file's finish and
// the messages are the platforms' common code (file_reads.cpp, file_writes.cpp).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::files {

using Handle = std::intptr_t;
inline constexpr Handle kNoFile = -1;

/// Why an operation failed, in the terms of both callers. A failure sets both.
struct Fault {
  int error = 0;   // the fatal report's error number (errors/errors.h); 0 for no failure
  int reason = 0;  // the C library's error number, for the tool's messages (strerror)
};

/// Opens the file for reading and writing; where nothing has that name, creates it empty
/// there. A symbolic link is followed only to a file that exists: where it leads nowhere,
/// nothing is created, and kNoFile comes back with no fault, as for a file not there.
/// kNoFile on failure, with the fault set.
Handle OpenOrCreate(const char* path, Fault& fault);

/// Opens an existing file for reading only, without waiting (a FIFO opens at once); a
/// missing file is not created, and a folder is refused (EISDIR, error 75), as opening it
/// for writing refuses it. kNoFile on failure, with the fault set.
Handle OpenForReading(const char* path, Fault& fault);

/// Opens the file of that name installed with the running program, for reading only:
/// beside the executable on Windows, in ../share/primeseek/ from its folder elsewhere.
/// kNoFile with no fault when there is none; kNoFile with the fault when it cannot be read.
Handle OpenInstalled(const char* name, Fault& fault);

/// True only when nothing of that name exists; a name that cannot be looked up (a folder
/// that refuses it) counts as present, so that opening it reports the refusal.
bool Absent(const char* path);

/// True when the name leads to something, its links followed; false with the fault.
bool Exists(const char* path, Fault& fault);

struct Status {
  bool regular = false;  // a plain file, not a folder, a device or a FIFO
  std::int64_t length = 0;
};

/// What the open file is; false on failure, with the fault set.
bool StatusOf(Handle file, Status& status, Fault& fault);

/// The file's length in bytes; -1 on failure, with the fault set.
std::int64_t Length(Handle file, Fault& fault);

/// Reads up to count bytes at offset into bytes, fewer only at the end of the file; the
/// bytes beyond it are left as they are. The count read, or -1 on failure with the fault.
std::int64_t ReadAt(Handle file, std::int64_t offset, std::uint8_t* bytes, std::size_t count,
                    Fault& fault);

/// Closes the file; kNoFile is no file and is left alone.
void Close(Handle file);

/// Gives each of descriptors 0 to 2 that the caller left closed the null device, so that
/// no file opened later takes its number and receives what is meant for the terminal.
/// Standard output that was closed stays closed to WriteOutput, which then fails (EBADF).
/// The first thing each program does.
void OpenStandardDescriptors();

/// Writes all the bytes to standard output; false on failure, with the fault set.
bool WriteOutput(const char* bytes, std::size_t count, Fault& fault);

/// A table file written whole: under a temporary name beside the target, given the
/// target's name when complete, so that a failed or interrupted build leaves the old table.
enum class WriteStep {
  kDone,
  kFollowLink,       // the target is a symbolic link that leads nowhere
  kNotRegular,       // the target exists and is not a regular file
  kCreateTemporary,  // no temporary file could be made beside the target
  kWrite,            // writing, syncing or closing the temporary file failed
  kRename,           // the complete file could not take the target's name
};

struct WriteOutcome {
  WriteStep failed = WriteStep::kDone;
  int error = 0;  // the C library's error number of the failure
};

/// A table file being written. Until it is finished or abandoned, the signals and console
/// events that end the process remove the temporary file first.
struct TableFileWrite {
  std::string target;  // the file that is replaced: the path, or where its links lead
  std::string temporary;
  Handle file = kNoFile;  // the temporary file
  std::uint32_t permissions = 0;  // the replaced file's, or a new one's, where files have them
};

/// Checks the target and creates the temporary file beside it.
WriteOutcome BeginTableFile(const std::string& path, TableFileWrite& write);
/// Writes the bytes and gives the file the target's name.
WriteOutcome FinishTableFile(TableFileWrite& write, const std::vector<std::uint8_t>& bytes);
/// Removes the temporary file.
void AbandonTableFile(TableFileWrite& write);

/// One line for the user about a failed write to path, the path as ShownArgument shows it.
std::string DescribeWrite(const WriteOutcome& outcome, const std::string& path);

}  // namespace platform::files
