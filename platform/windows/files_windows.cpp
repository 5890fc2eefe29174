#include "platform/windows/files_windows.h"

#include <io.h>  // the C runtime's standard output, in its text mode

#include <cerrno>
#include <string>

#include "errors/errors.h"
#include "platform/file_primitives.h"

namespace platform::files {
namespace {

// Reads and writes are asked for at most this much at once: the counts are 32 bits wide.
constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

bool ExistsWide(const std::wstring& name) {
  return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Handle Refused(const std::wstring& name, DWORD code, Fault& fault) {
  fault = FaultOf(code, ExistsWide(name));
  return kNoFile;
}

// Shared for writing too: another instance of the program holds the same table open for
// reading and writing, and neither ever writes.
HANDLE CreateShared(const std::wstring& name, DWORD access, DWORD disposition) {
  return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

Handle OpenWide(const std::wstring& name, DWORD access, DWORD disposition, Fault& fault) {
  const HANDLE file = CreateShared(name, access, disposition);
  if (file != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(file);
  return Refused(name, GetLastError(), fault);
}

bool AbsentWide(const std::wstring& name) {
  if (ExistsWide(name)) return false;
  const DWORD code = GetLastError();
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// The running executable's folder, in full even where the ANSI code page cannot spell it;
// empty when it cannot be told.
std::wstring ExecutableFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

DWORD Piece(std::size_t count) {
  return static_cast<DWORD>(count < kLargestPiece ? count : kLargestPiece);
}

}  // namespace

int ErrorForWindowsError(DWORD code, bool fileExisted) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kErrorAccessRefused;
    case ERROR_WRITE_PROTECT:
      return fileExisted ? kErrorAccessRefused : kErrorWriteProtected;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kErrorNoFreeHandle;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_WRONG_DISK:
      return kErrorNotReady;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_NOT_DOS_DISK:
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
      return kErrorMediaFault;
    case ERROR_BAD_UNIT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
      return kErrorDeviceFault;
    default:
      return kErrorOther;
  }
}

int ErrnoForWindowsError(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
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
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

Fault FaultOf(DWORD code, bool fileExisted) {
  return {ErrorForWindowsError(code, fileExisted), ErrnoForWindowsError(code)};
}

std::wstring Wide(const std::string& name) {
  const int length = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

Handle OpenOrCreate(const char* path, Fault& fault) {
  // Created only where the name itself is free (CREATE_NEW): a link that leads nowhere
  // holds the name, and nothing is made where it points.
  const std::wstring name = Wide(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE file = CreateShared(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (file != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(file);
    DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) return Refused(name, code, fault);
    file = CreateShared(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    if (file != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(file);
    code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      return Refused(name, code, fault);
    }
    // The name is taken: by a file made since, which the next pass opens, or by a link.
  }
  fault = {};
  return kNoFile;
}

Handle OpenForReading(const char* path, Fault& fault) {
  return OpenWide(Wide(path), GENERIC_READ, OPEN_EXISTING, fault);
}

Handle OpenInstalled(const char* name, Fault& fault) {
  fault = {};
  const std::wstring folder = ExecutableFolder();
  if (folder.empty()) return kNoFile;
  const std::wstring path = folder + L"\\" + Wide(name);
  if (AbsentWide(path)) return kNoFile;
  return OpenWide(path, GENERIC_READ, OPEN_EXISTING, fault);
}

bool Absent(const char* path) { return AbsentWide(Wide(path)); }

bool Exists(const char* path, Fault& fault) {
  if (ExistsWide(Wide(path))) return true;
  fault = FaultOf(GetLastError(), false);
  return false;
}

bool StatusOf(Handle file, Status& status, Fault& fault) {
  const DWORD type = GetFileType(HandleOf(file));
  const DWORD code = GetLastError();
  if (type == FILE_TYPE_UNKNOWN && code != NO_ERROR) {
    fault = FaultOf(code);
    return false;
  }
  status = {type == FILE_TYPE_DISK, 0};
  LARGE_INTEGER size;
  if (status.regular && !GetFileSizeEx(HandleOf(file), &size)) {
    fault = FaultOf(GetLastError());
    return false;
  }
  if (status.regular) status.length = size.QuadPart;
  return true;
}

std::int64_t ReadSomeAt(Handle file, std::int64_t offset, std::uint8_t* bytes,
                        std::size_t count, Fault& fault) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<ULONGLONG>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(offset) >> 32);
  DWORD read = 0;
  if (ReadFile(HandleOf(file), bytes, Piece(count), &read, &at)) return read;
  const DWORD code = GetLastError();
  if (code == ERROR_HANDLE_EOF) return 0;
  fault = FaultOf(code);
  return -1;
}

std::int64_t WriteSome(Handle file, const std::uint8_t* bytes, std::size_t count, Fault& fault) {
  DWORD written = 0;
  if (WriteFile(HandleOf(file), bytes, Piece(count), &written, nullptr)) return written;
  fault = FaultOf(GetLastError());
  return -1;
}

// Standard output goes through the C runtime's descriptor, in its text mode, so that its
// lines end as Windows' lines do.
std::int64_t WriteSomeOutput(const std::uint8_t* bytes, std::size_t count, Fault& fault) {
  const int written = _write(1, bytes, Piece(count));
  if (written < 0) fault = {kErrorOther, errno};
  return written;
}

void Close(Handle file) {
  if (file != kNoFile) CloseHandle(HandleOf(file));
}

// The C runtime keeps descriptors 0 to 2 taken even when the process has no such handles,
// and files are opened as Windows handles: no file can take their place. Only a missing
// standard output is noted, so that the tool's answers are not lost without a word.
void OpenStandardDescriptors() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) NoteOutputClosed();
}

}  // namespace platform::files
