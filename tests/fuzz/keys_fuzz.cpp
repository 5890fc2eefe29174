// Arbitrary terminal bytes through the key decoder, read whole and in split reads.
// Input: one byte of settings (bit 0 UTF-8, bit 1 code page 737, the rest seeds the
// sizes of the reads), then the bytes as the terminal sends them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/keys.h"

namespace {

// An unfinished sequence waits for more bytes; it never holds more than this many.
constexpr size_t kLongestWait = 64;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Settings {
  bool utf8;
  const CodePage* page;
};

// Decodes what pending holds, as the keyboard queue does, and keeps the undecoded rest.
void DecodePending(std::string& pending, bool final, const Settings& settings,
                   std::vector<Key>& keys) {
  size_t start = 0;
  while (start < pending.size()) {
    const std::string_view rest = std::string_view(pending).substr(start);
    size_t used = 0;
    const std::optional<Key> key = DecodeKey(rest, used, *settings.page, settings.utf8, final);
    if (!key) {
      Check(!final && rest.size() < kLongestWait);
      break;
    }
    Check(used >= 1 && used <= rest.size());
    const auto first = static_cast<uint8_t>(rest[0]);
    // A printable ASCII byte, or any byte of a terminal that is not UTF-8, is its own key
    // (ESC and the control bytes aside).
    if ((first >= 0x20 && first < 0x7F) || (first >= 0x80 && !settings.utf8)) {
      Check(key->ch == first && used == 1);
    }
    keys.push_back(*key);
    start += used;
  }
  pending.erase(0, start);
}

std::vector<Key> DecodeWhole(const std::string& stream, const Settings& settings) {
  std::vector<Key> keys;
  std::string pending = stream;
  DecodePending(pending, false, settings, keys);
  DecodePending(pending, true, settings, keys);
  Check(pending.empty());
  return keys;
}

// Reads of 1 to 16 bytes, their sizes drawn from the seed.
std::vector<Key> DecodeSplit(const std::string& stream, const Settings& settings, uint32_t seed) {
  std::vector<Key> keys;
  std::string pending;
  uint32_t state = seed * 2654435761u + 1;
  for (size_t pos = 0; pos < stream.size();) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const size_t size = 1 + state % 16;
    pending += stream.substr(pos, size);
    pos += size;
    DecodePending(pending, false, settings, keys);
  }
  DecodePending(pending, true, settings, keys);
  Check(pending.empty());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Settings settings{(data[0] & 1) != 0, &CodePageFor((data[0] & 2) != 0 ? 737 : 437)};
  const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A key decoded from the bytes at hand never changes when more bytes arrive.
  Check(DecodeSplit(stream, settings, data[0] >> 2) == DecodeWhole(stream, settings));
  return 0;
}
