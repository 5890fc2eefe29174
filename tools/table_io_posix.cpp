/*
 * Replaces or reads a file as a whole with POSIX calls. New contents go to a temporary file in the
 * target's directory, which is synced and closed before rename gives it the target's name, so a
 * failed write leaves the old file in place. Failures come back as false, with errno's text in
 * error.
 */
#include "tools/table_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// umask tells the current mask only by setting another, so 0 is set and the old mask put back at
// once. A mask of 022 gives 0666 & ~022 = 0644.
mode_t CreationMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteTableFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string temporary = path + ".tmp-XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot create a file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; a table is as readable as any new file.
  bool ok = fchmod(fd, CreationMode()) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  // Saved now, since close and unlink may change errno before the message is built.
  int failure = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (ok) return true;
  error = "cannot write " + path + ": " + std::strerror(failure);
  unlink(temporary.c_str());
  return false;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t buffer[64 * 1024];
  ssize_t got = 0;
  // Pieces are appended, so bytes must come in empty to hold the file alone.
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  if (got != 0) error = "cannot read " + path + ": " + std::strerror(errno);
  close(fd);
  return got == 0;
}
