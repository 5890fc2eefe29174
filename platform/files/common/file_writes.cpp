// The platforms' common writing, over their WriteSome and WriteSomeOutput, the steps of a
// table file's finish, over their WriteTemporary and MoveOverTarget, and the one-line
// message of a table file's write.
#include "platform/files.h"

#include <cerrno>
#include <cstring>

#include "codepage/shown_argument.h"
#include "errors/errors.h"
#include "platform/file_primitives.h"

namespace platform::files {
namespace {

bool outputClosed = false;

template <typename WriteOnce>
bool WriteAllBy(WriteOnce writeOnce, const std::uint8_t* bytes, std::size_t count,
                Fault& fault) {
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t written = writeOnce(bytes + done, count - done);
    if (written < 0) return false;
    if (written == 0) {  // a write that takes nothing would never end
      fault = {kErrorOther, EIO};
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool WriteAll(Handle file, const std::uint8_t* bytes, std::size_t count, Fault& fault) {
  return WriteAllBy([&](const std::uint8_t* from, std::size_t left) {
    return WriteSome(file, from, left, fault);
  }, bytes, count, fault);
}

void NoteOutputClosed() { outputClosed = true; }

bool WriteOutput(const char* bytes, std::size_t count, Fault& fault) {
  // The null device stands in for a closed output only so that no file takes its number;
  // what went there would be lost without a word. It fails as the closed descriptor would.
  if (outputClosed) {
    fault = {kErrorOther, EBADF};
    return false;
  }
  return WriteAllBy([&](const std::uint8_t* from, std::size_t left) {
    return WriteSomeOutput(from, left, fault);
  }, reinterpret_cast<const std::uint8_t*>(bytes), count, fault);
}

WriteOutcome FinishTableFile(TableFileWrite& write, const std::vector<std::uint8_t>& bytes) {
  if (const int failure = WriteTemporary(write, bytes); failure != 0) {
    AbandonTableFile(write);
    return {WriteStep::kWrite, failure};
  }
  if (const int failure = MoveOverTarget(write); failure != 0) {
    AbandonTableFile(write);
    return {WriteStep::kRename, failure};
  }
  return {};
}

std::string DescribeWrite(const WriteOutcome& outcome, const std::string& path) {
  const std::string reason = std::strerror(outcome.error);
  const std::string shown = ShownArgument(path);
  switch (outcome.failed) {
    case WriteStep::kFollowLink:
      return "cannot follow the symbolic link " + shown + ": " + reason;
    case WriteStep::kNotRegular:
      return "refusing to replace " + shown + ": it is not a regular file";
    case WriteStep::kCreateTemporary:
      return "cannot create a file beside " + shown + ": " + reason;
    case WriteStep::kWrite:
    case WriteStep::kRename:
      return "cannot write " + shown + ": " + reason;
    case WriteStep::kDone:
      break;
  }
  return "wrote " + shown;
}

}  // namespace platform::files
