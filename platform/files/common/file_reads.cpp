// The platforms' common reading, over their ReadSomeAt and StatusOf.
#include "platform/files.h"

#include "platform/file_primitives.h"

namespace platform::files {

std::int64_t ReadAt(Handle file, std::int64_t offset, std::uint8_t* bytes, std::size_t count,
                    Fault& fault) {
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t got =
        ReadSomeAt(file, offset + static_cast<std::int64_t>(done), bytes + done, count - done, fault);
    if (got < 0) return -1;
    if (got == 0) break;  // the end of the file
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t Length(Handle file, Fault& fault) {
  Status status;
  return StatusOf(file, status, fault) ? status.length : -1;
}

}  // namespace platform::files
