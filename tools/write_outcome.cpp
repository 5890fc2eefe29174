/*
 * Turns a write's outcome into one line for the user, worded by the step that failed and, where a
 * call gave a reason, ending in strerror's text for the errno.
 */
#include "tools/table_writer.h"

#include <cstring>

// The one-line message of a write's outcome, the same on every platform.
std::string DescribeWrite(const WriteOutcome& outcome, const std::string& path) {
  const std::string reason = std::strerror(outcome.error);
  switch (outcome.failed) {
    case WriteStep::kFollowLink:
      return "cannot follow the symbolic link " + path + ": " + reason;
    // This outcome is made with error 0, so the reason is left out.
    case WriteStep::kNotRegular:
      return "refusing to replace " + path + ": it is not a regular file";
    case WriteStep::kCreateTemporary:
      return "cannot create a file beside " + path + ": " + reason;
    case WriteStep::kWrite:
    case WriteStep::kRename:
      return "cannot write " + path + ": " + reason;
    case WriteStep::kDone:
      break;
  }
  return "wrote " + path;
}
