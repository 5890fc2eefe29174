#include "platform/files.h"

// The table file of the web page, read over HTTP (table_file_web.js): the records that the
// program asks for come with range requests, each answer taken only when it holds exactly
// the bytes asked for, of the version of the file that the open saw; a server that answers
// no range sends the table once and it is read from memory, as is a table that the page
// hands over itself. A table the server does not have reads as the empty file that opening
// creates in a folder without one.

#include <cerrno>

#include "errors/errors.h"
#include "platform/file_primitives.h"

extern "C" {
// table_file_web.js. A failure is one of those below, or the HTTP status of a refusal.
int web_table_open(const char* path);  // sleeps; a handle from 0 on, or minus the failure
double web_table_length(int handle);
// Sleeps only while it fetches: held bytes are copied at once.
int web_table_read(int handle, double offset, std::uint8_t* bytes, int count);
void web_table_close(int handle);
}

namespace {

constexpr int kUnreachable = 1;  // no answer, or none in time
constexpr int kWrongAnswer = 2;  // not the bytes asked for, or of another version of the file
constexpr int kBroken = 3;       // the break key, pressed while the read waited

platform::files::Fault FaultOf(int failure) {
  if (failure == kUnreachable) return {kErrorNotReady, EIO};
  if (failure == kWrongAnswer) return {kErrorMediaFault, EIO};
  if (failure == kBroken) return {kErrorBreak, EINTR};
  if (failure == 401 || failure == 403) return {kErrorAccessRefused, EACCES};
  if (failure >= 500 && failure <= 599) return {kErrorDeviceFault, EIO};
  return {kErrorOther, EIO};
}

}  // namespace

namespace platform::files {

Handle OpenOrCreate(const char* path, Fault& fault) {
  const int handle = web_table_open(path);
  if (handle >= 0) return handle;
  fault = FaultOf(-handle);
  return kNoFile;
}

bool StatusOf(Handle file, Status& status, Fault&) {
  status = {true, static_cast<std::int64_t>(web_table_length(static_cast<int>(file)))};
  return true;
}

// The page side reads all that the file holds of the bytes asked for, in one go.
std::int64_t ReadSomeAt(Handle file, std::int64_t offset, std::uint8_t* bytes,
                        std::size_t count, Fault& fault) {
  const auto length = static_cast<std::int64_t>(web_table_length(static_cast<int>(file)));
  const std::int64_t held = offset < length ? length - offset : 0;
  const auto wanted = static_cast<int>(held < static_cast<std::int64_t>(count) ? held : count);
  if (wanted == 0) return 0;
  const int failure =
      web_table_read(static_cast<int>(file), static_cast<double>(offset), bytes, wanted);
  if (failure == 0) return wanted;
  fault = FaultOf(failure);
  return -1;
}

// Every table of the page is read only: the server's.
Handle OpenForReading(const char* path, Fault& fault) { return OpenOrCreate(path, fault); }

// A page has no program installed beside it: the page's table is the one it names.
Handle OpenInstalled(const char*, Fault& fault) {
  fault = {};
  return kNoFile;
}

// Whether the server has the table is known only once it is asked: the open asks.
bool Absent(const char*) { return false; }

void Close(Handle file) {
  if (file != kNoFile) web_table_close(static_cast<int>(file));
}

// A page has no descriptors that a file could take.
void OpenStandardDescriptors() {}

}  // namespace platform::files
