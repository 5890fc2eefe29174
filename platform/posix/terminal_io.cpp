#include "platform/posix/terminal_io.h"

#include <fcntl.h>  // a write that cannot block, in the signal paths
#include <poll.h>   // ppoll: the race-free wait
#include <time.h>   // the signal paths' time limit
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace posix {
namespace {

// How long a signal waits for a terminal that reads nothing before it gives up its bytes.
constexpr long kSignalWriteLimitMs = 500;

std::atomic<bool> terminalGone{false};
std::mutex outputMutex;

long MillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

bool NeverCut() { return false; }

}  // namespace

std::mutex& OutputMutex() { return outputMutex; }

void WriteWithinLimit(std::string_view text) {
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  const long deadline = MillisecondsNow() + kSignalWriteLimitMs;
  const char* bytes = text.data();
  size_t length = text.size();
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
      continue;
    }
    const long left = deadline - MillisecondsNow();
    if (written == 0 || (errno != EAGAIN && errno != EINTR) || left <= 0) break;
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    poll(&output, 1, static_cast<int>(left));
  }
  // The flags belong to the open terminal, which the shell shares: put them back.
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags);
}

bool WriteUnlessCut(std::string_view text, bool (*cut)()) {
  const char* bytes = text.data();
  size_t length = text.size();
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
    } else if (written == 0 || errno != EINTR) {
      return true;
    }
    if (length > 0 && cut()) return false;
  }
  return true;
}

void WriteAll(std::string_view text) { WriteUnlessCut(text, NeverCut); }

bool RingBell() {
  std::lock_guard lock(OutputMutex());
  ssize_t written;
  do {
    written = write(STDOUT_FILENO, "\a", 1);
  } while (written < 0 && errno == EINTR);
  if (written < 0 && errno == EIO) terminalGone = true;
  return !terminalGone;
}

Ready PollInput(int timeoutMs, const sigset_t* unblocked) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
  const int ready = ppoll(&input, 1, timeoutMs < 0 ? nullptr : &timeout, unblocked);
  if (ready < 0 && errno == EINTR) return Ready::kInterrupted;
  if (ready == 0) return Ready::kTimeout;
  if (ready > 0 && (input.revents & POLLIN) != 0) return Ready::kInput;
  terminalGone = true;
  return Ready::kClosed;
}

std::string ReadInput() {
  char bytes[4096];
  ssize_t count;
  do {
    count = read(STDIN_FILENO, bytes, sizeof bytes);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) terminalGone = true;
  return count > 0 ? std::string(bytes, static_cast<size_t>(count)) : std::string();
}

// A signal on the way (a resize, a continue) interrupts neither the test nor the read.
void DiscardInput() {
  char bytes[4096];
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (input.revents & POLLIN) == 0) return;
    ssize_t count;
    do {
      count = read(STDIN_FILENO, bytes, sizeof bytes);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) return;
  }
}

bool TerminalGone() { return terminalGone; }

}  // namespace posix
