#include "platform/posix/table_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "errors/errors.h"
#include "platform/table_file.h"

namespace tablefile {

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

Handle Open(const char* path, int& error) {
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  const int openErrno = errno;
  struct stat status;
  error = ErrorForErrno(openErrno, stat(path, &status) == 0);
  return kNoFile;
}

std::int64_t Length(Handle file, int& error) {
  struct stat status;
  if (fstat(static_cast<int>(file), &status) == 0) return status.st_size;
  error = ErrorForErrno(errno, true);
  return -1;
}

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

}  // namespace tablefile
