/*
 * Replaces a file in one step: the bytes go to a new file beside the target, are synced, and only
 * then take its name by rename. A failure before that leaves the target untouched, and the outcome
 * names the step and its errno.
 */
#include "tools/table_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    // A signal before any byte was written is no failure. A partial write only moves done on: of
    // 1000 bytes, 600 may go first and 400 next.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

WriteOutcome Failed(WriteStep step, int error) { return {step, error}; }

// Fills the temporary file and closes it; the errno of the first failure.
int FillTemporary(int fd, const std::vector<uint8_t>& bytes) {
  // mkstemp makes the file private; a table is as readable as any new file.
  int failure = 0;
  // The chain stops at the first failure, so errno is read before close can overwrite it.
  if (fchmod(fd, CreationMode()) != 0 || !WriteAll(fd, bytes) || fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  return failure;
}

}  // namespace

WriteOutcome WriteTableFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // mkstemp writes the real name over the X's in place, so rename and unlink below use it.
  std::string temporary = path + ".tmp-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Failed(WriteStep::kCreateTemporary, errno);
  WriteOutcome outcome;
  if (const int failure = FillTemporary(fd, bytes); failure != 0) {
    outcome = Failed(WriteStep::kWrite, failure);
  } else if (rename(temporary.c_str(), path.c_str()) != 0) {
    outcome = Failed(WriteStep::kRename, errno);
  }
  if (outcome.failed != WriteStep::kDone) unlink(temporary.c_str());
  return outcome;
}

std::string DescribeWrite(const WriteOutcome& outcome, const std::string& path) {
  const std::string reason = std::strerror(outcome.error);
  switch (outcome.failed) {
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
