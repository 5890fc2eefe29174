// Arbitrary terminal bytes through the key reader, read whole, in split reads and as whole
// pieces. Input: one byte of settings (bit 0 UTF-8, bit 1 code page 737, the rest seeds the
// sizes of the reads), then the bytes as the terminal sends them.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "platform/vt/charset.h"
#include "platform/vt/key_reader.h"
#include "platform/vt/keys.h"

namespace {

using platform::Key;

void Check(bool condition) {
  if (!condition) std::abort();
}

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

vt::TerminalCharset MakeOneByteCharset(const CodePage& page) {
  const std::map<char32_t, uint8_t> upper = OneByteCharset(page);
  std::map<uint8_t, char32_t> typed;
  for (const auto& [character, code] : upper) typed.emplace(code, character);
  return vt::CharsetFor(
      page,
      [&upper](char32_t character) {
        if (character < 0x80) return std::string(1, static_cast<char>(character));
        const auto found = upper.find(character);
        return found == upper.end() ? std::string() : std::string(1, static_cast<char>(found->second));
      },
      [&typed](uint8_t byte) {
        if (byte < 0x80) return static_cast<char32_t>(byte);
        const auto found = typed.find(byte);
        return found == typed.end() ? char32_t{0} : found->second;
      });
}

// Each code page's one-byte character set, made once for the run.
const vt::TerminalCharset& OneByteTerminal(const CodePage& page) {
  static const vt::TerminalCharset latin = MakeOneByteCharset(CodePageFor(437));
  static const vt::TerminalCharset greek = MakeOneByteCharset(CodePageFor(737));
  return page.number == 737 ? greek : latin;
}

struct Settings {
  bool utf8;
  const CodePage* page;
};

// A fresh reader for the settings; the keys' room is kept from input to input.
void StartReading(vt::KeyReader& reader, const Settings& settings) {
  vt::DiscardKeys(reader);
  reader.page = settings.page;
  reader.terminal = vt::Capabilities{};
  reader.terminal.utf8 = settings.utf8;
  if (!settings.utf8) reader.terminal.charset = &OneByteTerminal(*settings.page);
}

// Reads of 1 to 16 bytes, their sizes drawn from the seed, all within the quiet time.
void AddSplit(vt::KeyReader& reader, std::string_view stream, uint32_t seed) {
  const vt::Clock::time_point now{};
  uint32_t state = seed * 2654435761u + 1;
  for (size_t pos = 0; pos < stream.size();) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const size_t size = 1 + state % 16;
    vt::AddBytes(reader, stream.substr(pos, size), now);
    pos += size;
  }
  Check(vt::QuietTimeLeftMs(reader, now) != 0);
}

bool SameKeys(const vt::KeyReader& reader, const std::vector<Key>& expected) {
  return reader.keys.size() == expected.size() &&
         std::equal(expected.begin(), expected.end(), reader.keys.begin());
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
  static vt::KeyReader reader;
  static std::vector<Key> whole;
  // The stream read at once, then finished as its quiet time ends.
  StartReading(reader, settings);
  vt::AddBytes(reader, stream, vt::Clock::time_point{});
  vt::FinishPending(reader);
  Check(vt::QuietTimeLeftMs(reader, vt::Clock::time_point{}) == -1);
  whole.assign(reader.keys.begin(), reader.keys.end());
  // A key decoded from the bytes at hand never changes when more bytes arrive.
  StartReading(reader, settings);
  AddSplit(reader, stream, data[0] >> 2);
  vt::FinishPending(reader);
  Check(SameKeys(reader, whole));
  // As one piece, with no quiet time to wait: the same keys.
  StartReading(reader, settings);
  vt::AddWholePiece(reader, stream);
  Check(SameKeys(reader, whole));
  return 0;
}
