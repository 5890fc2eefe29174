/*
 * Opens, measures and reads table files, turning each errno into one of the report's error
 * numbers. Both kinds of open go through OpenWith, and OpenInstalled builds its path from the
 * executable's folder before it uses OpenForReading. Reads carry their own offset, so the
 * descriptor's position plays no part.
 */
#include "platform/posix/table_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "errors/errors.h"
#include "platform/table_file.h"

namespace platform::tablefile {

int ErrorForErrno(int errnoValue, bool fileExisted) {
  switch (errnoValue) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kErrorAccessRefused;
    // An existing file is refused like one without permission; a missing one could not be created
    // on the read-only file system.
    case EROFS:
      return fileExisted ? kErrorAccessRefused : kErrorWriteProtected;
    case EMFILE:
    case ENFILE:
      return kErrorNoFreeHandle;
    case ENOMEDIUM:
      return kErrorNotReady;
    case EIO:
    case EBADMSG:
    case EMEDIUMTYPE:
      return kErrorMediaFault;
    case ENXIO:
    case ENODEV:
      return kErrorDeviceFault;
    default:
      return kErrorOther;
  }
}

namespace {

Handle OpenWith(const char* path, int flags, int& error) {
  const int fd = open(path, flags | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  // Saved first, since the stat below may overwrite errno.
  const int openErrno = errno;
  struct stat status;
  error = ErrorForErrno(openErrno, stat(path, &status) == 0);
  return kNoFile;
}

// The running executable's folder, from the kernel's link to it (links to the program
// resolved); empty when it cannot be told.
std::string ExecutableFolder() {
  std::string path(4096, '\0');
  // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
  // counts as cut.
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) == path.size()) return {};
  path.resize(static_cast<size_t>(length));
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace

// Creates a missing file empty; without O_TRUNC an existing one keeps its contents.
Handle Open(const char* path, int& error) { return OpenWith(path, O_RDWR | O_CREAT, error); }

Handle OpenForReading(const char* path, int& error) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const Handle file = OpenWith(path, O_RDONLY | O_NONBLOCK, error);
  // A folder opens for reading where an open for writing refuses it: refused alike here.
  struct stat status;
  if (file != kNoFile && fstat(static_cast<int>(file), &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    Close(file);
    error = ErrorForErrno(EISDIR, true);
    return kNoFile;
  }
  return file;
}

// kNoFile with `error` still 0 means there is no installed file to open; a nonzero `error` means
// the open itself failed.
Handle OpenInstalled(const char* name, int& error) {
  error = 0;
  const std::string folder = ExecutableFolder();
  if (folder.empty()) return kNoFile;
  const std::string path = folder + "/../share/primeseek/" + name;
  if (Absent(path.c_str())) return kNoFile;
  return OpenForReading(path.c_str(), error);
}

// lstat looks at the link itself, so a dangling link is not absent. Nor is a path that fails
// otherwise, such as with EACCES: the open that follows then reports the reason.
bool Absent(const char* path) {
  struct stat status;
  return lstat(path, &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::int64_t Length(Handle file, int& error) {
  struct stat status;
  if (fstat(static_cast<int>(file), &status) == 0) return status.st_size;
  error = ErrorForErrno(errno, true);
  return -1;
}

// Reaching the end early still succeeds: 100 bytes asked at offset 50 of a 120-byte file fill 70,
// and the last 30 keep what they held.
bool ReadAt(Handle file, std::int64_t offset, std::uint8_t* bytes, int count, int& error) {
  int done = 0;
  while (done < count) {
    const ssize_t got = pread(static_cast<int>(file), bytes + done, count - done, offset + done);
    if (got == 0) break;  // the end of the file
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = ErrorForErrno(errno, true);
      return false;
    }
    done += static_cast<int>(got);
  }
  return true;
}

void Close(Handle file) {
  if (file != kNoFile) close(static_cast<int>(file));
}

}  // namespace platform::tablefile
