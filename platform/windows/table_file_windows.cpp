/*
 * Opens, measures and reads table files through Win32 handles, and turns failures into the
 * report's error numbers. The three public ways to open a file build a UTF-16 name and meet in
 * OpenWide, whose handle then goes to Length, ReadAt and Close. ReadAt passes its own offset to
 * each read, so callers need no seek and may read in any order.
 */
#include "platform/table_file.h"

#include <windows.h>

#include <string>

#include "errors/errors.h"
#include "platform/windows/table_file_windows.h"

namespace platform::tablefile {
namespace {

std::wstring Wide(const char* path) {
  // A length of -1 makes the count include the closing zero: "ab" gives 3, and the resize below
  // cuts the string back to 2. A failed conversion yields an empty name.
  const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

HANDLE HandleOf(Handle file) { return reinterpret_cast<HANDLE>(file); }

Handle OpenWide(const std::wstring& name, DWORD access, DWORD disposition, int& error) {
  const HANDLE file = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return reinterpret_cast<Handle>(file);
  // Taken before GetFileAttributesW, which sets its own error code when it fails.
  const DWORD code = GetLastError();
  const bool existed = GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  error = ErrorForWindowsError(code, existed);
  return kNoFile;
}

bool AbsentWide(const std::wstring& name) {
  if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD code = GetLastError();
  // Only these two codes prove absence. A file that is there but refuses the query, for instance
  // with access denied, does not count as absent.
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// The running executable's folder, in full even where the ANSI code page cannot spell it;
// empty when it cannot be told.
std::wstring ExecutableFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A name too long for the buffer is cut and reported with the buffer's size, so that length is
  // refused as well as 0.
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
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

// OPEN_ALWAYS creates a missing file, so a successful open may give a table of length 0.
Handle Open(const char* path, int& error) {
  // Shared for writing too: another instance of the program holds the same table open
  // for reading and writing, and neither ever writes.
  return OpenWide(Wide(path), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, error);
}

Handle OpenForReading(const char* path, int& error) {
  return OpenWide(Wide(path), GENERIC_READ, OPEN_EXISTING, error);
}

// kNoFile with error still 0 means that the folder is unknown or the file is absent; any other
// failure gets its number from OpenWide. The absence test comes first so that a missing file is
// not reported as an error.
Handle OpenInstalled(const char* name, int& error) {
  error = 0;
  const std::wstring folder = ExecutableFolder();
  if (folder.empty()) return kNoFile;
  const std::wstring path = folder + L"\\" + Wide(name);
  if (AbsentWide(path)) return kNoFile;
  return OpenWide(path, GENERIC_READ, OPEN_EXISTING, error);
}

bool Absent(const char* path) { return AbsentWide(Wide(path)); }

std::int64_t Length(Handle file, int& error) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(HandleOf(file), &size)) {
    error = ErrorForWindowsError(GetLastError(), true);
    return -1;
  }
  return size.QuadPart;
}

// True does not promise count bytes: past the end of the file the rest of the buffer keeps what
// the caller put there, so the caller must fill it beforehand if that matters.
bool ReadAt(Handle file, std::int64_t offset, std::uint8_t* bytes, int count, int& error) {
  int done = 0;
  while (done < count) {
    OVERLAPPED at{};
    const auto position = static_cast<ULONGLONG>(offset + done);
    // The 64-bit position goes in as two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD read = 0;
    if (!ReadFile(HandleOf(file), bytes + done, static_cast<DWORD>(count - done), &read, &at)) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) return true;  // beyond the end: the bytes stay as they are
      error = ErrorForWindowsError(code, true);
      return false;
    }
    if (read == 0) return true;
    done += static_cast<int>(read);
  }
  return true;
}

void Close(Handle file) {
  if (file != kNoFile) CloseHandle(HandleOf(file));
}

}  // namespace platform::tablefile
