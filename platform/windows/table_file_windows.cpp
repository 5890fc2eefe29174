#include "platform/table_file.h"

#include <windows.h>

#include <string>

#include "errors/errors.h"
#include "platform/windows/table_file_windows.h"

namespace tablefile {
namespace {

std::wstring Wide(const char* path) {
  const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

HANDLE HandleOf(Handle file) { return reinterpret_cast<HANDLE>(file); }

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

Handle Open(const char* path, int& error) {
  const std::wstring name = Wide(path);
  // Shared for writing too: another instance of the program holds the same table open
  // for reading and writing, and neither ever writes.
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const bool existed = GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    error = ErrorForWindowsError(code, existed);
    return kNoFile;
  }
  return reinterpret_cast<Handle>(file);
}

std::int64_t Length(Handle file, int& error) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(HandleOf(file), &size)) {
    error = ErrorForWindowsError(GetLastError(), true);
    return -1;
  }
  return size.QuadPart;
}

bool ReadAt(Handle file, std::int64_t offset, std::uint8_t* bytes, int count, int& error) {
  int done = 0;
  while (done < count) {
    OVERLAPPED at{};
    const auto position = static_cast<ULONGLONG>(offset + done);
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

}  // namespace tablefile
