#include "platform/posix/files_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "errors/errors.h"
#include "platform/file_primitives.h"

namespace platform::files {

int ErrorForErrno(int errnoValue, bool fileExisted) {
  switch (errnoValue) {
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kErrorAccessRefused;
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

Fault FaultOf(int errnoValue, bool fileExisted) {
  return {ErrorForErrno(errnoValue, fileExisted), errnoValue};
}

namespace {

// A failed open of path: whether something of that name is there tells a read-only
// medium that holds the file from one that cannot take a new one.
Handle Refused(const char* path, int openErrno, Fault& fault) {
  struct stat status;
  fault = FaultOf(openErrno, stat(path, &status) == 0);
  return kNoFile;
}

// The running executable's folder, from the kernel's link to it (links to the program
// resolved); empty when it cannot be told.
std::string ExecutableFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) == path.size()) return {};
  path.resize(static_cast<size_t>(length));
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace

Handle OpenOrCreate(const char* path, Fault& fault) {
  // An open with O_CREAT alone would follow a link that leads nowhere and create the file
  // where it points, outside the folder. O_EXCL creates only where the name itself is free.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENOENT) return Refused(path, errno, fault);
    const int created = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created >= 0) return created;
    if (errno != EEXIST) return Refused(path, errno, fault);
    // The name is taken: by a file made since, which the next pass opens, or by a link.
  }
  fault = {};
  return kNoFile;
}

Handle OpenForReading(const char* path, Fault& fault) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Refused(path, errno, fault);
  // A folder opens for reading where an open for writing refuses it: refused alike here.
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    fault = FaultOf(EISDIR);
    return kNoFile;
  }
  return fd;
}

Handle OpenInstalled(const char* name, Fault& fault) {
  fault = {};
  const std::string folder = ExecutableFolder();
  if (folder.empty()) return kNoFile;
  const std::string path = folder + "/../share/primeseek/" + name;
  if (Absent(path.c_str())) return kNoFile;
  return OpenForReading(path.c_str(), fault);
}

bool Absent(const char* path) {
  struct stat status;
  return lstat(path, &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool Exists(const char* path, Fault& fault) {
  struct stat status;
  if (stat(path, &status) == 0) return true;
  fault = FaultOf(errno, false);
  return false;
}

bool StatusOf(Handle file, Status& status, Fault& fault) {
  struct stat found;
  if (fstat(static_cast<int>(file), &found) != 0) {
    fault = FaultOf(errno);
    return false;
  }
  status = {S_ISREG(found.st_mode), static_cast<std::int64_t>(found.st_size)};
  return true;
}

std::int64_t ReadSomeAt(Handle file, std::int64_t offset, std::uint8_t* bytes,
                        std::size_t count, Fault& fault) {
  ssize_t got;
  do {
    got = pread(static_cast<int>(file), bytes, count, offset);
  } while (got < 0 && errno == EINTR);
  if (got < 0) fault = FaultOf(errno);
  return got;
}

std::int64_t WriteSome(Handle file, const std::uint8_t* bytes, std::size_t count, Fault& fault) {
  ssize_t written;
  do {
    written = write(static_cast<int>(file), bytes, count);
  } while (written < 0 && errno == EINTR);
  if (written < 0) fault = FaultOf(errno);
  return written;
}

std::int64_t WriteSomeOutput(const std::uint8_t* bytes, std::size_t count, Fault& fault) {
  return WriteSome(STDOUT_FILENO, bytes, count, fault);
}

void Close(Handle file) {
  if (file != kNoFile) close(static_cast<int>(file));
}

// A descriptor from 0 to 2 that the caller closed would be the next open's, the table's:
// whatever is written to standard error would then land in the table.
void OpenStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    open("/dev/null", O_RDWR);
    if (descriptor == STDOUT_FILENO) NoteOutputClosed();
  }
}

}  // namespace platform::files
