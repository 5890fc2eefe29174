#include "platform/vt/keys.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codepage/utf8.h"

namespace vt {
namespace {

using platform::ExtendedKey;
using platform::Key;
using platform::Modifiers;
using platform::WithModifiers;
using platform::kBackTab;
using platform::kCentre;
using platform::kDelete;
using platform::kDown;
using platform::kEnd;
using platform::kFunctionKeys;
using platform::kHome;
using platform::kInsert;
using platform::kLeft;
using platform::kPageDown;
using platform::kPageUp;
using platform::kRight;
using platform::kUp;

constexpr uint8_t kEsc = 0x1B;
constexpr Key kEscKey{27, 1};
constexpr Key kUnknownKey{0, 0};

// US-layout scan codes of the printable ASCII characters (both shift states of a key).
constexpr std::array<uint8_t, 128> kAsciiScan = [] {
  std::array<uint8_t, 128> scan{};
  auto row = [&scan](const char* plain, const char* shifted, uint8_t first) {
    for (uint8_t i = 0; plain[i] != 0; ++i) {
      scan[static_cast<uint8_t>(plain[i])] = first + i;
      scan[static_cast<uint8_t>(shifted[i])] = first + i;
    }
  };
  row("1234567890-=", "!@#$%^&*()_+", 2);
  row("qwertyuiop[]", "QWERTYUIOP{}", 16);
  row("asdfghjkl;'`", "ASDFGHJKL:\"~", 30);
  row("\\", "|", 43);
  row("zxcvbnm,./", "ZXCVBNM<>?", 44);
  row(" ", " ", 57);
  return scan;
}();

constexpr std::array<const ExtendedKey*, 12> kNavigationKeys = {
    &kUp, &kDown, &kLeft, &kRight, &kHome, &kEnd,
    &kPageUp, &kPageDown, &kInsert, &kDelete, &kCentre, &kBackTab,
};

// The modifier parameter of a sequence: 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8.
Key WithModifier(const ExtendedKey& key, int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  return WithModifiers(key, Modifiers{(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0});
}

// The Alt form of a decoded extended key (for terminals that send Alt as a leading Esc).
Key WithAlt(Key key) {
  for (const ExtendedKey& function : kFunctionKeys) {
    if (key.scan == function.base) return {0, function.alt};
  }
  for (const ExtendedKey* navigation : kNavigationKeys) {
    if (key.scan == navigation->base) return {0, navigation->alt};
  }
  return key;
}

Key AsciiKey(uint8_t ch) {
  if (ch >= 128) return {ch, 0};
  if (ch == 127 || ch == 8) return {8, 14};  // Backspace, whichever byte the terminal sends
  if (ch == 9) return {9, 15};
  if (ch == 13) return {13, 28};
  if (ch == kEsc) return kEscKey;
  if (ch >= 1 && ch <= 26) return {ch, kAsciiScan['a' + ch - 1]};  // Ctrl with a letter
  if (ch == 0) return {0, 3};  // Ctrl-@ is Ctrl-2
  constexpr std::array<uint8_t, 4> kPunctuationScan = {43, 27, 7, 12};  // Ctrl-\ ] ^ _
  if (ch < 32) return {ch, kPunctuationScan[ch - 28]};
  return {ch, kAsciiScan[ch]};
}

// Alt with a letter or a digit: no character, the scan code of the key (Alt+1..0 are 120..129).
std::optional<Key> AltKey(uint8_t ch) {
  if (ch >= '1' && ch <= '9') return Key{0, static_cast<uint8_t>(120 + ch - '1')};
  if (ch == '0') return Key{0, 129};
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return Key{0, kAsciiScan[ch]};
  return std::nullopt;
}

// A control sequence after its introducer: parameter bytes, intermediate bytes, a final byte.
struct Sequence {
  enum Status { kComplete, kUnfinished, kBroken } status;
  size_t length = 0;            // through the final byte
  std::string_view parameters;  // the parameter bytes
  uint8_t final = 0;
};

constexpr Sequence kUnfinishedSequence{Sequence::kUnfinished, 0, {}, 0};
constexpr Sequence kBrokenSequence{Sequence::kBroken, 0, {}, 0};

bool InSequence(char byte) { return byte >= 0x20 && byte <= 0x7E; }

constexpr size_t kLongestSequence = 32;  // longer is no key but line noise

Sequence ScanSequence(std::string_view bytes, size_t start) {
  size_t pos = start;
  while (pos < bytes.size() && static_cast<uint8_t>(bytes[pos]) >= 0x30 &&
         static_cast<uint8_t>(bytes[pos]) <= 0x3F) {
    ++pos;
  }
  const size_t parametersEnd = pos;
  while (pos < bytes.size() && static_cast<uint8_t>(bytes[pos]) >= 0x20 &&
         static_cast<uint8_t>(bytes[pos]) <= 0x2F) {
    ++pos;
  }
  if (pos - start > kLongestSequence) return kBrokenSequence;
  if (pos == bytes.size()) return kUnfinishedSequence;
  const auto final = static_cast<uint8_t>(bytes[pos]);
  if (final < 0x40 || final > 0x7E) return kBrokenSequence;
  return {Sequence::kComplete, pos + 1, bytes.substr(start, parametersEnd - start), final};
}

// Numbers separated by ';' (an empty one is 0); nothing when other parameter bytes appear.
std::optional<std::vector<int>> Parameters(std::string_view text) {
  std::vector<int> numbers{0};
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 9999);
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// The keys that end in a letter, shared by CSI (ESC [) and SS3 (ESC O).
const ExtendedKey* LetterKey(uint8_t final) {
  switch (final) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'E': return &kCentre;
    case 'F': return &kEnd;
    case 'H': return &kHome;
    case 'P': case 'Q': case 'R': case 'S': return &kFunctionKeys[final - 'P'];
    case 'Z': return &kBackTab;
    default: return nullptr;
  }
}

// ESC [ n ~ (with ; modifier): the editing and function keys by number.
const ExtendedKey* NumberedKey(int number) {
  switch (number) {
    case 1: case 7: return &kHome;
    case 2: return &kInsert;
    case 3: return &kDelete;
    case 4: case 8: return &kEnd;
    case 5: return &kPageUp;
    case 6: return &kPageDown;
    case 11: case 12: case 13: case 14: case 15: return &kFunctionKeys[number - 11];
    case 17: case 18: case 19: case 20: case 21: return &kFunctionKeys[number - 12];
    case 23: case 24: return &kFunctionKeys[number - 13];
    default: return nullptr;
  }
}

Key CsiKey(const Sequence& sequence) {
  const auto parameters = Parameters(sequence.parameters);
  if (!parameters) return kUnknownKey;
  const int modifier = parameters->size() > 1 ? (*parameters)[1] : 1;
  const ExtendedKey* key =
      sequence.final == '~' ? NumberedKey((*parameters)[0]) : LetterKey(sequence.final);
  return key ? WithModifier(*key, modifier) : kUnknownKey;
}

// SS3 keys; the keypad in application mode sends its characters this way too.
Key Ss3Key(const Sequence& sequence) {
  const auto parameters = Parameters(sequence.parameters);
  if (!parameters) return kUnknownKey;
  const uint8_t final = sequence.final;
  if (final == 'M') return AsciiKey(13);
  if (final == 'X') return AsciiKey('=');
  if (final >= 'j' && final <= 'y') return AsciiKey(static_cast<uint8_t>('*' + final - 'j'));
  const ExtendedKey* key = LetterKey(final);
  return key ? WithModifier(*key, parameters->back()) : kUnknownKey;
}

// The Linux console's F1 to F5: ESC [ [ A to E, always one byte after the second '['.
Sequence ScanLinuxFunctionKey(std::string_view bytes) {
  if (bytes.size() < 4) return kUnfinishedSequence;
  const auto final = static_cast<uint8_t>(bytes[3]);
  if (final < 0x40 || final > 0x7E) return kBrokenSequence;
  return {Sequence::kComplete, 4, {}, final};
}

Key LinuxFunctionKey(uint8_t final) {
  if (final >= 'A' && final <= 'E') return {0, kFunctionKeys[final - 'A'].base};
  return kUnknownKey;
}

// A key and the number of bytes it took.
struct Decoded {
  Key key;
  size_t used;
};

// bytes[0] is ESC, bytes[1] '[' or 'O': the sequence that follows, wherever it ends.
Sequence ScanIntroduced(std::string_view bytes) {
  if (bytes[1] == '[' && bytes.size() > 2 && bytes[2] == '[') return ScanLinuxFunctionKey(bytes);
  return ScanSequence(bytes, 2);
}

Key KeyOfSequence(std::string_view bytes, const Sequence& sequence) {
  if (bytes[1] == '[' && bytes[2] == '[') return LinuxFunctionKey(sequence.final);
  return bytes[1] == '[' ? CsiKey(sequence) : Ss3Key(sequence);
}

// Nothing while the sequence may still go on.
std::optional<Decoded> DecodeIntroduced(std::string_view bytes, bool final) {
  const Sequence sequence = ScanIntroduced(bytes);
  if (sequence.status == Sequence::kUnfinished && !final) return std::nullopt;
  if (sequence.status != Sequence::kComplete) {
    // After the quiet time, or when a foreign byte cuts it, the ESC was a key of its own;
    // ESC O with nothing of a sequence after it is Alt+O.
    const bool altO = bytes[1] == 'O' && (bytes.size() == 2 || !InSequence(bytes[2]));
    return altO ? Decoded{*AltKey('O'), 2} : Decoded{kEscKey, 1};
  }
  return Decoded{KeyOfSequence(bytes, sequence), sequence.length};
}

// Some terminals send Alt with an extended key as ESC before the key's own sequence;
// without a complete sequence after it, the first ESC is a key of its own.
std::optional<Decoded> DecodeAltSequence(std::string_view bytes, bool final) {
  const std::string_view inner = bytes.substr(1);
  const Sequence sequence = ScanIntroduced(inner);
  if (sequence.status == Sequence::kUnfinished && !final) return std::nullopt;
  if (sequence.status != Sequence::kComplete) return Decoded{kEscKey, 1};
  return Decoded{WithAlt(KeyOfSequence(inner, sequence)), sequence.length + 1};
}

std::optional<Decoded> DecodeEscape(std::string_view bytes, bool final) {
  if (bytes.size() == 1) {
    if (!final) return std::nullopt;
    return Decoded{kEscKey, 1};
  }
  const auto next = static_cast<uint8_t>(bytes[1]);
  if (next == '[' || next == 'O') return DecodeIntroduced(bytes, final);
  if (next == kEsc && bytes.size() == 2 && !final) return std::nullopt;
  if (next == kEsc && bytes.size() > 2 && (bytes[2] == '[' || bytes[2] == 'O')) {
    return DecodeAltSequence(bytes, final);
  }
  if (const auto alt = AltKey(next)) return Decoded{*alt, 2};
  return Decoded{kEscKey, 1};
}

// A typed character the code page cannot show, and any malformed UTF-8, give '?': the key
// press still counts as one visible character, as the PC shows what it cannot draw.
std::optional<Key> DecodeUtf8(std::string_view bytes, size_t& used, const CodePage& page,
                              bool final) {
  const utf8::Decoded decoded = utf8::Decode(bytes);
  used = decoded.used;
  if (decoded.status == utf8::Status::kUnfinished && !final) return std::nullopt;
  if (decoded.status != utf8::Status::kComplete) return AsciiKey('?');
  const int byte = ByteForCodePoint(page, decoded.point);
  return AsciiKey(byte < 0 ? '?' : static_cast<uint8_t>(byte));
}

}  // namespace

Key KeyOfCode(uint8_t code) { return AsciiKey(code); }

std::optional<Key> DecodeKey(std::string_view bytes, size_t& used, const CodePage& page,
                             bool utf8, bool final) {
  used = 0;
  if (bytes.empty()) return std::nullopt;
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == kEsc) {
    const std::optional<Decoded> decoded = DecodeEscape(bytes, final);
    if (!decoded) return std::nullopt;
    used = decoded->used;
    return decoded->key;
  }
  if (first >= 0x80 && utf8) return DecodeUtf8(bytes, used, page, final);
  used = 1;
  return AsciiKey(first);
}

}  // namespace vt
