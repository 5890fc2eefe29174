#pragma once
// Writing a table file whole: under a temporary name beside the target, renamed when complete.
#include <string>
#include <vector>

enum class WriteStep {
  kDone,
  kCreateTemporary,  // no temporary file could be made beside the target
  kWrite,            // writing, syncing or closing the temporary file failed
  kRename,           // the complete file could not take the target's name
};

struct WriteOutcome {
  WriteStep failed = WriteStep::kDone;
  int error = 0;  // the errno of the failure
};

WriteOutcome WriteTableFile(const std::string& path, const std::vector<uint8_t>& bytes);

/// One line for the user about a failed write to path.
std::string DescribeWrite(const WriteOutcome& outcome, const std::string& path);
