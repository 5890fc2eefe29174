// A table file replaced whole on POSIX: the target found through its links, a temporary
// file made beside it with mkstemp, renamed over it, and removed by an ending signal.
#include <fcntl.h>
#include <signal.h>  // the temporary file's removal on an ending signal
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file_primitives.h"
#include "platform/files.h"

namespace platform::files {
namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// The temporary file that the signal handlers remove; empty when there is none.
std::array<char, PATH_MAX> pendingTemporary{};
std::array<struct sigaction, kEndingSignals.size()> previousActions{};

void RemoveTemporaryAndEnd(int signalNumber) {
  if (pendingTemporary[0] != 0) unlink(pendingTemporary.data());
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Signals held off while the pending name and the handlers change.
sigset_t HoldEndingSignals() {
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int s : kEndingSignals) sigaddset(&ending, s);
  sigprocmask(SIG_BLOCK, &ending, &previous);
  return previous;
}

void ReleaseSignals(const sigset_t& previous) { sigprocmask(SIG_SETMASK, &previous, nullptr); }

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndEnd;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
    // A signal that the caller ignores (nohup) stays ignored.
    if (previousActions[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void RestoreHandlers() {
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], &previousActions[i], nullptr);
  }
}

mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

WriteOutcome Failed(WriteStep step, int error) { return {step, error}; }

// The file that path names: where its symbolic links lead, if it is one.
WriteOutcome ResolveTarget(const std::string& path, TableFileWrite& write) {
  struct stat status;
  write.target = path;
  if (lstat(path.c_str(), &status) != 0) {  // a new file
    write.permissions = CreationMode();
    return {};
  }
  if (S_ISLNK(status.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return Failed(WriteStep::kFollowLink, errno);
    write.target = resolved;
    std::free(resolved);
    if (stat(write.target.c_str(), &status) != 0) return Failed(WriteStep::kFollowLink, errno);
  }
  if (!S_ISREG(status.st_mode)) return Failed(WriteStep::kNotRegular, 0);
  write.permissions = status.st_mode & 07777;
  return {};
}

}  // namespace

// mkstemp makes the file private; the table keeps the mode of the one it replaces.
int WriteTemporary(TableFileWrite& write, const std::vector<std::uint8_t>& bytes) {
  const int fd = static_cast<int>(write.file);
  Fault fault;
  int failure = 0;
  if (fchmod(fd, static_cast<mode_t>(write.permissions)) != 0) {
    failure = errno;
  } else if (!WriteAll(write.file, bytes.data(), bytes.size(), fault)) {
    failure = fault.reason;
  } else if (fsync(fd) != 0) {
    failure = errno;
  }
  if (close(fd) != 0 && failure == 0) failure = errno;
  write.file = kNoFile;
  return failure;
}

WriteOutcome BeginTableFile(const std::string& path, TableFileWrite& write) {
  if (WriteOutcome resolved = ResolveTarget(path, write); resolved.failed != WriteStep::kDone) {
    return resolved;
  }
  write.temporary = write.target + ".tmp-XXXXXX";
  if (write.temporary.size() >= pendingTemporary.size()) {
    return Failed(WriteStep::kCreateTemporary, ENAMETOOLONG);
  }
  const sigset_t previous = HoldEndingSignals();
  const int fd = mkstemp(write.temporary.data());
  const int failure = errno;
  if (fd >= 0) {
    write.file = fd;
    std::memcpy(pendingTemporary.data(), write.temporary.c_str(), write.temporary.size() + 1);
    InstallHandlers();
  }
  ReleaseSignals(previous);
  if (fd < 0) return Failed(WriteStep::kCreateTemporary, failure);
  return {};
}

int MoveOverTarget(TableFileWrite& write) {
  const sigset_t previous = HoldEndingSignals();
  const bool renamed = rename(write.temporary.c_str(), write.target.c_str()) == 0;
  const int failure = renamed ? 0 : errno;
  if (renamed) pendingTemporary[0] = 0;
  ReleaseSignals(previous);
  if (renamed) RestoreHandlers();
  return failure;
}

void AbandonTableFile(TableFileWrite& write) {
  Close(write.file);
  write.file = kNoFile;
  const sigset_t previous = HoldEndingSignals();
  unlink(write.temporary.c_str());
  pendingTemporary[0] = 0;
  RestoreHandlers();
  ReleaseSignals(previous);
}

}  // namespace platform::files
