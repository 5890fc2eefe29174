// Arbitrary terminal bytes through the real keyboard, read whole and in split reads.
// Input: one byte of settings (bit 0 UTF-8, bit 1 code page 737, the rest seeds the
// sizes of the reads), then the bytes as the terminal sends them.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <map>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/testing.h"
#include "platform/vt/keys.h"
#include "tests/fake_terminal.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Settings {
  bool utf8;
  const CodePage* page;
};

// A terminal of one byte a character: ISO-8859-1 for code page 437, ISO-8859-7's Greek
// for 737 (a terminal takes no glyph in C1, so the code page itself cannot be one).
std::map<char32_t, uint8_t> OneByteCharset(const CodePage& page) {
  std::map<char32_t, uint8_t> upper;
  if (page.number == 737) {
    for (char32_t greek = 0x0386; greek <= 0x03CE; ++greek) {
      if (greek != 0x0387 && greek != 0x038B && greek != 0x038D && greek != 0x03A2) {
        upper[greek] = static_cast<uint8_t>(greek - 0x02D0);
      }
    }
  } else {
    for (char32_t latin = 0xA0; latin <= 0xFF; ++latin) upper[latin] = static_cast<uint8_t>(latin);
  }
  return upper;
}

// A fresh terminal with nothing queued, and a fresh keyboard reading it.
void StartReading(const Settings& settings) {
  fake::Reset();
  if (!settings.utf8) fake::UseCharset("one byte", OneByteCharset(*settings.page));
  ResetKeyboard();
  Check(StartConsole(settings.page->number).empty());
}

// Every key the keyboard decodes, into `keys`; the vector is kept from input to input.
void TakeKeys(std::vector<Key>& keys) {
  keys.clear();
  while (WaitKeyboard(false) == KeyboardEvent::kKey) keys.push_back(TakeKey());
  Check(CheckKeyboard() == KeyboardEvent::kClosed);
}

// True when the keyboard decodes exactly `expected`, up to the end of input.
bool DecodesAs(const std::vector<Key>& expected) {
  for (const Key& key : expected) {
    if (WaitKeyboard(false) != KeyboardEvent::kKey || TakeKey() != key) return false;
  }
  return WaitKeyboard(false) != KeyboardEvent::kKey && CheckKeyboard() == KeyboardEvent::kClosed;
}

// Reads of 1 to 16 bytes, their sizes drawn from the seed.
void FeedSplit(std::string_view stream, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 1;
  for (size_t pos = 0; pos < stream.size();) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const size_t size = 1 + state % 16;
    fake::Feed(stream.substr(pos, size));
    pos += size;
  }
}

// A printable ASCII byte, or any byte of a terminal that is not UTF-8, is its own key
// (ESC and the control bytes aside); every key takes at least one byte.
void CheckDecoder(std::string_view stream, const Settings& settings) {
  for (size_t start = 0; start < stream.size();) {
    const std::string_view rest = stream.substr(start);
    size_t used = 0;
    const std::optional<Key> key = vt::DecodeKey(rest, used, *settings.page, settings.utf8, true);
    Check(key.has_value() && used >= 1 && used <= rest.size());
    const auto first = static_cast<uint8_t>(rest[0]);
    if ((first >= 0x20 && first < 0x7F) || (first >= 0x80 && !settings.utf8)) {
      Check(key->ch == first && used == 1);
    }
    start += used;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Settings settings{(data[0] & 1) != 0, &CodePageFor((data[0] & 2) != 0 ? 737 : 437)};
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckDecoder(stream, settings);
  // A key decoded from the bytes at hand never changes when more bytes arrive.
  static std::vector<Key> whole;
  StartReading(settings);
  if (!stream.empty()) fake::Feed(stream);
  TakeKeys(whole);
  StartReading(settings);
  FeedSplit(stream, data[0] >> 2);
  Check(DecodesAs(whole));
  return 0;
}
