#pragma once
// Writing a table file whole: under a temporary name beside the target, renamed when
// complete, so that a failed or interrupted build leaves the old table as it was.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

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
  int error = 0;  // the errno of the failure
};

/// A table file being written. Until it is finished or abandoned, SIGINT, SIGTERM and
/// SIGHUP remove the temporary file before they end the process.
struct TableFileWrite {
  std::string target;  // the file that is replaced: the path, or where its links lead
  std::string temporary;
  int fd = -1;
  mode_t mode = 0;  // the replaced file's, or that of any new file
};

/// Checks the target and creates the temporary file beside it.
WriteOutcome BeginTableFile(const std::string& path, TableFileWrite& write);
/// Writes the bytes and gives the file the target's name.
WriteOutcome FinishTableFile(TableFileWrite& write, const std::vector<uint8_t>& bytes);
/// Removes the temporary file.
void AbandonTableFile(TableFileWrite& write);

/// One line for the user about a failed write to path.
std::string DescribeWrite(const WriteOutcome& outcome, const std::string& path);
