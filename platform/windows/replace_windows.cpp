// A table file replaced whole on Windows: a temporary file made beside the target, moved
// over it, and removed by the console's ending events. Windows has no modes to keep; a
// link in the path is replaced, not followed.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/file_primitives.h"
#include "platform/files.h"
#include "platform/windows/files_windows.h"

namespace platform::files {
namespace {

// The temporary file that the console's event handler removes; empty when there is none.
std::array<wchar_t, 32768> pendingTemporary{};

// Ctrl-C, Ctrl-Break and the console's close: the temporary file goes, then the default
// handler ends the process.
BOOL WINAPI RemoveTemporary(DWORD) {
  if (pendingTemporary[0] != 0) DeleteFileW(pendingTemporary.data());
  return FALSE;
}

WriteOutcome Failed(WriteStep step, int error) { return {step, error}; }

void ForgetTemporary() {
  pendingTemporary[0] = 0;
  SetConsoleCtrlHandler(RemoveTemporary, FALSE);
}

}  // namespace

int WriteTemporary(TableFileWrite& write, const std::vector<std::uint8_t>& bytes) {
  Fault fault;
  int failure = 0;
  if (!WriteAll(write.file, bytes.data(), bytes.size(), fault)) {
    failure = fault.reason;
  } else if (!FlushFileBuffers(HandleOf(write.file))) {
    failure = ErrnoForWindowsError(GetLastError());
  }
  if (!CloseHandle(HandleOf(write.file)) && failure == 0) {
    failure = ErrnoForWindowsError(GetLastError());
  }
  write.file = kNoFile;
  return failure;
}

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
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Failed(WriteStep::kCreateTemporary, ErrnoForWindowsError(GetLastError()));
  }
  write.file = reinterpret_cast<Handle>(file);
  std::copy(temporary.begin(), temporary.end(), pendingTemporary.begin());
  pendingTemporary[temporary.size()] = 0;
  SetConsoleCtrlHandler(RemoveTemporary, TRUE);
  return {};
}

int MoveOverTarget(TableFileWrite& write) {
  if (!MoveFileExW(Wide(write.temporary).c_str(), Wide(write.target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return ErrnoForWindowsError(GetLastError());
  }
  ForgetTemporary();
  return 0;
}

void AbandonTableFile(TableFileWrite& write) {
  Close(write.file);
  write.file = kNoFile;
  DeleteFileW(Wide(write.temporary).c_str());
  ForgetTemporary();
}

}  // namespace platform::files
