/*
 * Read-only file access and standard output on bare POSIX calls. A handle is the descriptor
 * itself: it comes from OpenToRead, serves StatusOf and ReadFully, and ends with Close. Failures
 * leave the raw errno in `error`, which a success does not touch.
 */
#include "platform/files.h"

#include <fcntl.h>     // open
#include <sys/stat.h>  // fstat, stat
#include <unistd.h>

#include <cerrno>

namespace platform::files {

Handle OpenToRead(const char* path, int& error) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoFile : fd;
}

bool StatusOf(Handle file, Status& status, int& error) {
  struct stat found;
  if (fstat(static_cast<int>(file), &found) != 0) {
    error = errno;
    return false;
  }
  status = {S_ISREG(found.st_mode), static_cast<std::int64_t>(found.st_size)};
  return true;
}

// Loops because read may deliver less than asked. A result below `count` means the file ended:
// with 60 bytes left and a count of 100, the second read returns 0 and the result is 60.
std::int64_t ReadFully(Handle file, std::uint8_t* bytes, std::size_t count, int& error) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(static_cast<int>(file), bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

void Close(Handle file) { close(static_cast<int>(file)); }

// Follows links, so a dangling one yields false with ENOENT; `error` tells a missing file from one
// that cannot be examined.
bool Exists(const char* path, int& error) {
  struct stat found;
  if (stat(path, &found) == 0) return true;
  error = errno;
  return false;
}

// On false, part of the bytes may already be out.
bool WriteOutput(const char* bytes, std::size_t count, int& error) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t written = write(STDOUT_FILENO, bytes + done, count - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : EIO;  // a write that takes nothing
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace platform::files
