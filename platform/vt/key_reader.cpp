/*
 * Gathers terminal bytes in pendingBytes and queues the keys decoded from their front. AddBytes
 * leaves an unfinished sequence pending and restarts its quiet time, while AddWholePiece and
 * FinishPending decode it as it stands. The page must be set before any bytes are decoded, since
 * it is dereferenced.
 */
#include "platform/vt/key_reader.h"

#include <optional>

#include "platform/vt/keys.h"

namespace vt {
namespace {

// How long an Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr auto kEscQuietTime = std::chrono::milliseconds(30);

void DecodePending(KeyReader& reader, bool final) {
  std::string& bytes = reader.pendingBytes;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t used = 0;
    std::optional<platform::Key> key =
        DecodeKey(std::string_view(bytes).substr(start), used, *reader.page,
                  reader.terminal.utf8, final);
    if (!key) break;
    // DecodeKey passes such a byte through unmapped, so the character set's table turns it into
    // the code typed.
    if (!reader.terminal.utf8 && reader.terminal.charset != nullptr && key->ch >= 0x80) {
      key = KeyOfCode(reader.terminal.charset->typed[key->ch]);
    }
    reader.keys.push_back(*key);
    start += used;
  }
  bytes.erase(0, start);
}

}  // namespace

void AddBytes(KeyReader& reader, std::string_view bytes, Clock::time_point now) {
  reader.pendingBytes += bytes;
  reader.pendingSince = now;
  DecodePending(reader, false);
}

void AddWholePiece(KeyReader& reader, std::string_view piece) {
  reader.pendingBytes += piece;
  DecodePending(reader, true);
}

int QuietTimeLeftMs(const KeyReader& reader, Clock::time_point now) {
  if (reader.pendingBytes.empty()) return -1;
  const auto left = reader.pendingSince + kEscQuietTime - now;
  // Rounded up, so 29.6 ms after the last bytes gives 1, not 0: the wait never ends early.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0 ? static_cast<int>(ms) : 0;
}

void FinishPending(KeyReader& reader) { DecodePending(reader, true); }

void DiscardKeys(KeyReader& reader) {
  reader.keys.clear();
  reader.pendingBytes.clear();
}

}  // namespace vt
