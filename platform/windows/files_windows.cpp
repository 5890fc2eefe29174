/*
 * Reads, checks and writes files through the C runtime's integer descriptors, passing errno out
 * through the error argument when a call fails. OpenToRead hands out the descriptor that StatusOf,
 * ReadFully and Close take, while WriteOutput needs none because it writes to descriptor 1,
 * standard output. Both copy loops go on until the count is met, since one runtime call may move
 * less than it was asked to.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>        // the C runtime's descriptors, whose errors strerror names
#include <sys/stat.h>

#include <cerrno>

namespace platform::files {

Handle OpenToRead(const char* path, int& error) {
  // Binary, or the runtime would end the file at its first byte 26 and drop carriage returns.
  const int fd = _open(path, _O_RDONLY | _O_BINARY);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoFile : fd;
}

bool StatusOf(Handle file, Status& status, int& error) {
  struct _stat64 found;
  if (_fstat64(static_cast<int>(file), &found) != 0) {
    error = errno;
    return false;
  }
  status = {(found.st_mode & _S_IFMT) == _S_IFREG, static_cast<std::int64_t>(found.st_size)};
  return true;
}

std::int64_t ReadFully(Handle file, std::uint8_t* bytes, std::size_t count, int& error) {
  std::size_t done = 0;
  while (done < count) {
    // _read returns its count as an int, so a piece stops at 1 GiB; 2.5 GiB takes at least three
    // calls.
    const int got = _read(static_cast<int>(file), bytes + done,
                          static_cast<unsigned>(count - done > 1u << 30 ? 1u << 30 : count - done));
    if (got < 0) {
      error = errno;
      return -1;
    }
    // At the end of the file the caller gets a smaller count, not an error.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

void Close(Handle file) { _close(static_cast<int>(file)); }

bool Exists(const char* path, int& error) {
  struct _stat64 found;
  if (_stat64(path, &found) == 0) return true;
  error = errno;
  return false;
}

bool WriteOutput(const char* bytes, std::size_t count, int& error) {
  std::size_t done = 0;
  while (done < count) {
    const std::size_t piece = count - done > 1u << 30 ? 1u << 30 : count - done;
    const int written = _write(1, bytes + done, static_cast<unsigned>(piece));
    if (written <= 0) {
      error = written < 0 ? errno : EIO;  // a write that takes nothing
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace platform::files
