/*
 * Replaces or reads a file as a whole through Win32 calls. A write goes to a new file beside the
 * target, which is flushed, closed and then moved over the target; on a failure the new file is
 * deleted and the old one stays. Paths are widened for the calls, while messages keep the path as
 * given.
 */
#include "tools/table_io.h"

#include <windows.h>

#include <algorithm>

namespace {

std::wstring Wide(const std::string& text) {
  // The length counts the terminator, because -1 asks for the text up to and including it: "ab"
  // gives 3, and the last resize cuts that to 2.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

// The system allocates the text, so LocalFree releases it. The closing full stop and line break
// are cut to fit the message into one line; a code without text is shown by its number.
std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : "";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(code) : message;
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile counts in 32 bits, so a vector of any size goes in pieces of at most 1 MiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

bool WriteTableFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::wstring target = Wide(path);
  const std::wstring temporary = target + L".tmp-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot create a file beside " + path + ": " + SystemMessage(GetLastError());
    return false;
  }
  bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
  // Read before CloseHandle, which may replace the last error.
  DWORD failure = ok ? 0 : GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    failure = GetLastError();
  }
  // The handle must be closed by now: it was opened without sharing, which would block the move.
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    failure = GetLastError();
  }
  if (ok) return true;
  error = "cannot write " + path + ": " + SystemMessage(failure);
  DeleteFileW(temporary.c_str());
  return false;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot read " + path + ": " + SystemMessage(GetLastError());
    return false;
  }
  uint8_t buffer[64 * 1024];
  DWORD got = 0;
  bool ok;
  // A successful read of 0 bytes is the end of the file; a false result is an error.
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  if (!ok) error = "cannot read " + path + ": " + SystemMessage(GetLastError());
  CloseHandle(file);
  return ok;
}
