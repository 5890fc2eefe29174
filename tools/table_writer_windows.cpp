/*
 * Writes a table under a temporary name and moves it over the target, in a begin, finish or
 * abandon sequence on Win32 calls. The new file's handle is wrapped in a C runtime descriptor, so
 * that TableFileWrite can carry it as an fd. pendingTemporary is shared with the console handler,
 * so only one write may be open at a time. Failures are reported as errno values.
 */
#include "tools/table_writer.h"

#include <windows.h>

#include <fcntl.h>  // _O_BINARY
#include <io.h>     // the C runtime's descriptors on a Windows file

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

// The temporary file that the console's event handler removes; empty when there is none.
std::array<wchar_t, 32768> pendingTemporary{};

std::wstring Wide(const std::string& text) {
  // The count includes the terminator, which the final resize cuts. An empty result can also mean
  // a failed conversion.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

// Ctrl-C, Ctrl-Break and the console's close: the temporary file goes, then the default
// handler ends the process.
BOOL WINAPI RemoveTemporary(DWORD) {
  if (pendingTemporary[0] != 0) DeleteFileW(pendingTemporary.data());
  return FALSE;
}

// WriteOutcome carries an errno, which DescribeWrite turns into text with strerror, so Win32 codes
// are mapped here; those not listed become EIO.
int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

WriteOutcome Failed(WriteStep step, int error) { return {step, error}; }

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // _write returns its count as an int, so a piece must not exceed INT_MAX; 1 MiB stays far
    // below it.
    const auto chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 20));
    const int written = _write(fd, bytes.data() + done, chunk);
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

void ForgetTemporary() {
  // Emptied first, so that an event arriving before the handler is unregistered finds no name.
  pendingTemporary[0] = 0;
  SetConsoleCtrlHandler(RemoveTemporary, FALSE);
}

}  // namespace

// Windows has no modes to keep; a link in the path is replaced, not followed.
WriteOutcome BeginTableFile(const std::string& path, TableFileWrite& write) {
  write.target = path;
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return Failed(WriteStep::kNotRegular, 0);
  }
  write.temporary = path + ".tmp-" + std::to_string(GetCurrentProcessId());
  const std::wstring temporary = Wide(write.temporary);
  if (temporary.empty() || temporary.size() >= pendingTemporary.size()) {
    return Failed(WriteStep::kCreateTemporary, ENAMETOOLONG);
  }
  // CREATE_NEW fails when the name exists, so a file already there is not overwritten.
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(WriteStep::kCreateTemporary, ErrnoOf(GetLastError()));
  // On success the descriptor owns the handle, and _close closes both; on failure the handle still
  // has to be closed here. _O_BINARY keeps a 0x0A byte from being written as two bytes.
  write.fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
  if (write.fd < 0) {
    CloseHandle(file);
    DeleteFileW(temporary.c_str());
    return Failed(WriteStep::kCreateTemporary, EMFILE);
  }
  std::copy(temporary.begin(), temporary.end(), pendingTemporary.begin());
  pendingTemporary[temporary.size()] = 0;
  SetConsoleCtrlHandler(RemoveTemporary, TRUE);
  return {};
}

WriteOutcome FinishTableFile(TableFileWrite& write, const std::vector<uint8_t>& bytes) {
  int failure = 0;
  // errno may be 0 when _write returns 0; EIO takes its place, because a failure of 0 means
  // success below.
  if (!WriteAll(write.fd, bytes) || _commit(write.fd) != 0) failure = errno != 0 ? errno : EIO;
  if (_close(write.fd) != 0 && failure == 0) failure = errno;
  write.fd = -1;
  if (failure != 0) {
    AbandonTableFile(write);
    return Failed(WriteStep::kWrite, failure);
  }
  // The descriptor must be closed by now: the file was opened without sharing, which would block
  // the move.
  if (!MoveFileExW(Wide(write.temporary).c_str(), Wide(write.target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure = ErrnoOf(GetLastError());
    AbandonTableFile(write);
    return Failed(WriteStep::kRename, failure);
  }
  ForgetTemporary();
  return {};
}

void AbandonTableFile(TableFileWrite& write) {
  if (write.fd >= 0) _close(write.fd);
  write.fd = -1;
  DeleteFileW(Wide(write.temporary).c_str());
  ForgetTemporary();
}
