/*
 * Feeds terminal bytes to vt::DecodeKey and to the KeyReader around it, and checks the keys that
 * come out as pairs of character and PC scan code. DecodeKey is tried on single keys through
 * ExpectKeys, on whole streams through DecodeAll, and on input cut short, where its final argument
 * decides between waiting and taking what is there. The KeyReader tests add time: bytes go in with
 * the moment they arrive, and what is pending is asked for, finished or discarded. The moments are
 * made up, so no test sleeps.
 */
#include "platform/vt/keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/vt/key_reader.h"

using namespace vt;
using namespace platform;

namespace {

// The key is written as character, then scan code; a character of 0 marks a key known by its scan
// code alone. The used count may be less than the length of the bytes: ESC [ A x uses 3 and leaves
// the x for the next call.
struct Case {
  std::string bytes;
  Key key;
  size_t used;
};

// Makes bytes readable in a failure message: 0x21 to 0x7E stay as they are, the rest, the blank
// included, become hex, so ESC [ A reads \x1B[A.
std::string Printable(std::string_view bytes) {
  std::string text;
  // Unsigned, because a signed char would turn 0xCE into a negative number, which prints as eight
  // hex digits and overruns the four-character form.
  for (unsigned char c : bytes) {
    if (c >= 0x21 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

void ExpectKeys(const std::vector<Case>& cases, const CodePage& page, bool utf8) {
  for (const Case& c : cases) {
    // A complete key decodes the same whether or not more input may follow.
    for (bool final : {false, true}) {
      SCOPED_TRACE(Printable(c.bytes) + (final ? " final" : ""));
      // No case uses 99 bytes, so the check below passes only if DecodeKey has set the count.
      size_t used = 99;
      const auto key = DecodeKey(c.bytes, used, page, utf8, final);
      // Leaves this function on failure, before the empty optional would be read; the cases after
      // it are then not tried.
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(key->ch, c.key.ch);
      EXPECT_EQ(key->scan, c.key.scan);
      EXPECT_EQ(used, c.used);
    }
  }
}

// Takes keys off the front until DecodeKey has none to give. The view is a copy, so shortening it
// leaves the caller's bytes alone. Each key must use at least one byte, or the loop would not end.
std::vector<Key> DecodeAll(std::string_view bytes, const CodePage& page, bool utf8, bool final) {
  std::vector<Key> keys;
  size_t used = 0;
  while (const auto key = DecodeKey(bytes, used, page, utf8, final)) {
    keys.push_back(*key);
    bytes.remove_prefix(used);
  }
  return keys;
}

// References, as the Reader below keeps the page's address. The pages differ from 0x80 up: Σ is
// 0xE4 in 437 and 0x91 in 737.
const CodePage& Page437() { return CodePageFor(437); }
const CodePage& Page737() { return CodePageFor(737); }

// A control character carries the scan code of its letter's key: Ctrl-Z has 44 as Z does. So the
// line feed is Ctrl-J with 36, while the carriage return is Enter with 28. DEL and backspace give
// the same key.
TEST(DecodeKey, PlainAndControlCharacters) {
  ExpectKeys({
      {"a", {'a', 30}, 1},
      {"Z", {'Z', 44}, 1},
      {"1", {'1', 2}, 1},
      {"2", {'2', 3}, 1},
      {"0", {'0', 11}, 1},
      {" ", {' ', 57}, 1},
      {"?", {'?', 53}, 1},
      {"~", {'~', 41}, 1},
      {"|", {'|', 43}, 1},
      {"ab", {'a', 30}, 1},
      {"\r", {13, 28}, 1},
      {"\x7F", {8, 14}, 1},
      {"\b", {8, 14}, 1},
      {"\t", {9, 15}, 1},
      {"\n", {10, 36}, 1},
      {"\x03", {3, 46}, 1},   // Ctrl-C is an ordinary character
      {"\x16", {22, 47}, 1},  // Ctrl-V
      {"\x0F", {15, 24}, 1},  // Ctrl-O
      {"\x13", {19, 31}, 1},  // Ctrl-S
      {"\x11", {17, 16}, 1},  // Ctrl-Q
      {"\x1A", {26, 44}, 1},  // Ctrl-Z
      {"\x1D", {29, 27}, 1},  // Ctrl-]
      {std::string(1, '\0'), {0, 3}, 1},
  }, Page437(), true);
}

TEST(DecodeKey, CursorAndEditingKeys) {
  ExpectKeys({
      {"\x1B[A", {0, kScanUp}, 3},
      {"\x1B[B", {0, kScanDown}, 3},
      {"\x1B[C", {0, kScanRight}, 3},
      {"\x1B[D", {0, kScanLeft}, 3},
      {"\x1BOA", {0, kScanUp}, 3},
      {"\x1BOD", {0, kScanLeft}, 3},
      {"\x1B[H", {0, 71}, 3},
      {"\x1B[1~", {0, 71}, 4},
      {"\x1B[7~", {0, 71}, 4},
      {"\x1BOH", {0, 71}, 3},
      {"\x1B[F", {0, 79}, 3},
      {"\x1B[4~", {0, 79}, 4},
      {"\x1B[8~", {0, 79}, 4},
      {"\x1BOF", {0, 79}, 3},
      {"\x1B[5~", {0, 73}, 4},
      {"\x1B[6~", {0, 81}, 4},
      {"\x1B[2~", {0, 82}, 4},
      {"\x1B[3~", {0, 83}, 4},
      {"\x1B[Z", {0, 15}, 3},
      {"\x1B[Ax", {0, kScanUp}, 3},
  }, Page437(), true);
}

// The numbers before the tilde have gaps: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23. The
// scan codes jump too, from 68 for F10 to 133 for F11.
TEST(DecodeKey, FunctionKeys) {
  ExpectKeys({
      {"\x1BOP", {0, 59}, 3},
      {"\x1BOQ", {0, 60}, 3},
      {"\x1BOR", {0, 61}, 3},
      {"\x1BOS", {0, 62}, 3},
      {"\x1B[11~", {0, 59}, 5},
      {"\x1B[14~", {0, 62}, 5},
      {"\x1B[15~", {0, 63}, 5},
      {"\x1B[17~", {0, 64}, 5},
      {"\x1B[21~", {0, 68}, 5},
      {"\x1B[23~", {0, 133}, 5},
      {"\x1B[24~", {0, 134}, 5},
      {"\x1B[[A", {0, 59}, 4},  // the Linux console's F1 to F5
      {"\x1B[[C", {0, 61}, 4},
      {"\x1B[[E", {0, 63}, 4},
  }, Page437(), true);
}

// The modifier number is one more than a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 6 is Ctrl
// with Shift, and 9 is Meta alone. F1 to F10 count up from 84 with Shift, 94 with Ctrl and 104
// with Alt: Ctrl+F5 is 94 + 4 = 98.
TEST(DecodeKey, ModifiersGiveThePcExtendedCodes) {
  ExpectKeys({
      {"\x1B[1;2P", {0, 84}, 6},    // Shift+F1
      {"\x1B[1;5P", {0, 94}, 6},    // Ctrl+F1
      {"\x1B[1;3P", {0, 104}, 6},   // Alt+F1
      {"\x1BO5P", {0, 94}, 4},      // Ctrl+F1 from older terminals
      {"\x1B[15;5~", {0, 98}, 7},   // Ctrl+F5
      {"\x1B[21;3~", {0, 113}, 7},  // Alt+F10
      {"\x1B[21;2~", {0, 93}, 7},   // Shift+F10
      {"\x1B[24;2~", {0, 136}, 7},  // Shift+F12
      {"\x1B[23;5~", {0, 137}, 7},  // Ctrl+F11
      {"\x1B[1;5D", {0, 115}, 6},   // Ctrl+Left
      {"\x1B[1;5C", {0, 116}, 6},   // Ctrl+Right
      {"\x1B[1;6D", {0, 115}, 6},   // Ctrl+Shift+Left: Ctrl wins
      {"\x1B[1;5H", {0, 119}, 6},   // Ctrl+Home
      {"\x1B[1;5F", {0, 117}, 6},   // Ctrl+End
      {"\x1B[3;5~", {0, 147}, 6},   // Ctrl+Delete
      {"\x1B[1;3A", {0, 152}, 6},   // Alt+Up
      {"\x1B[1;2A", {0, kScanUp}, 6},  // Shift+Up has no code of its own
      {"\x1B[1;9B", {0, 160}, 6},      // Meta counts as Alt
      {"\x1B\x1B[A", {0, 152}, 4},     // Alt+Up sent as a leading Esc
      {"\x1B\x1BOP", {0, 104}, 4},     // Alt+F1 likewise
  }, Page437(), true);
}

// Letters give their key's scan code in either case; digits run from 120 for 1 to 129 for 0, which
// comes after 9. Some literals are split because a hex escape takes in every hex digit that
// follows, so "\x1Ba" would be a single escape.
TEST(DecodeKey, AltWithLettersAndDigits) {
  ExpectKeys({
      {"\x1Bq", {0, 16}, 2},
      {"\x1Bp", {0, 25}, 2},
      {"\x1B" "a", {0, 30}, 2},
      {"\x1Bl", {0, 38}, 2},
      {"\x1Bz", {0, 44}, 2},
      {"\x1Bm", {0, 50}, 2},
      {"\x1BQ", {0, 16}, 2},
      {"\x1B" "1", {0, 120}, 2},
      {"\x1B" "9", {0, 128}, 2},
      {"\x1B" "0", {0, 129}, 2},
  }, Page437(), true);
}

// An unknown sequence must be used up whole. If only its Esc were taken, the rest would come in as
// typed characters.
TEST(DecodeKey, OtherSequencesAreOneKeyWithoutCodes) {
  ExpectKeys({
      {"\x1B[99~", {0, 0}, 5},
      {"\x1B[200~", {0, 0}, 6},
      {"\x1B[?1;2c", {0, 0}, 7},
      {"\x1B[1;5X", {0, 0}, 6},
      {"\x1B[[Z", {0, 0}, 4},
      {"\x1BOz", {0, 0}, 3},
      {"\x1B[ q", {0, 0}, 4},  // an intermediate byte
      // The keypad in application mode sends its characters as SS3.
      {"\x1BOM", {13, 28}, 3},
      {"\x1BOp", {'0', 11}, 3},
      {"\x1BOk", {'+', 13}, 3},
  }, Page437(), true);
}

// Only the Esc is used here, so what follows is decoded next as keys of its own: ESC and a
// carriage return are Esc, then Enter. ESC O is the exception, as it is complete as Alt+O.
TEST(DecodeKey, EscFollowedByWhatCannotContinueItIsTheEscKey) {
  ExpectKeys({
      {"\x1B\r", {27, 1}, 1},
      {"\x1B-", {27, 1}, 1},
      {"\x1B[1\r", {27, 1}, 1},  // a control byte inside a sequence breaks it
      {"\x1B[[\r", {27, 1}, 1},
      {"\x1BO\r", {0, 24}, 2},   // ESC O cut short is Alt+O
      {"\x1B[" + std::string(40, '1') + "~", {27, 1}, 1},  // line noise, not a key
  }, Page437(), true);
}

TEST(DecodeKey, UnfinishedInputWaitsUnlessFinal) {
  struct Unfinished {
    std::string bytes;
    Key finalKey;
    size_t finalUsed;
  };
  const std::vector<Unfinished> cases = {
      {"\x1B", {27, 1}, 1},
      {"\x1B[", {27, 1}, 1},
      {"\x1B[1;5", {27, 1}, 1},
      {"\x1B[[", {27, 1}, 1},
      {"\x1BO", {0, 24}, 2},
      {"\x1BO5", {27, 1}, 1},
      {"\x1B\x1B", {27, 1}, 1},
      {"\x1B\x1B[", {27, 1}, 1},
      {"\x1B\x1BO", {27, 1}, 1},
      {"\xCE", {'?', 53}, 1},
      {"\xE2\x82", {'?', 53}, 2},
      {"\xF0\x9F\x98", {'?', 53}, 3},
  };
  for (const Unfinished& c : cases) {
    SCOPED_TRACE(Printable(c.bytes));
    size_t used = 99;
    // The same bytes are asked about twice: first with more input possible, where no key may come,
    // then as final, where one must.
    EXPECT_FALSE(DecodeKey(c.bytes, used, Page737(), true, false).has_value());
    const auto key = DecodeKey(c.bytes, used, Page737(), true, true);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, c.finalKey);
    EXPECT_EQ(used, c.finalUsed);
  }
  // Empty input holds no key even when final, and the count must be set to 0 all the same.
  size_t used = 99;
  EXPECT_FALSE(DecodeKey("", used, Page437(), true, true).has_value());
  EXPECT_EQ(used, 0u);
}

TEST(DecodeKey, SplitReadsDecodeOnlyWhenComplete) {
  struct Split {
    std::string bytes;
    Key key;
  };
  const std::vector<Split> cases = {
      {"\x1B[1;5D", {0, 115}},
      {"\x1B[24~", {0, 134}},
      {"\x1BOP", {0, 59}},
      {"\x1B[[B", {0, 60}},
      {"\x1B\x1B[B", {0, 160}},
      {"\xCE\xA3", {0x91, 0}},
      {"\xE2\x94\x80", {0xC4, 0}},
  };
  for (const Split& c : cases) {
    SCOPED_TRACE(Printable(c.bytes));
    size_t used = 99;
    // Every shorter beginning must wait, from one byte up to one less than the whole. The whole
    // must then decode without final, since nothing more is needed to know the key.
    for (size_t length = 1; length < c.bytes.size(); ++length) {
      EXPECT_FALSE(DecodeKey(c.bytes.substr(0, length), used, Page737(), true, false))
          << "decoded after " << length << " bytes";
    }
    const auto key = DecodeKey(c.bytes, used, Page737(), true, false);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, c.key);
    EXPECT_EQ(used, c.bytes.size());
  }
}

TEST(DecodeKey, AStreamOfKeys) {
  // The bytes split as x, ESC [ A, y, ESC O S, DEL, ESC a, carriage return and ESC: eight keys,
  // with ESC a as Alt+A.
  const std::vector<Key> expected = {
      {'x', 45}, {0, kScanUp}, {'y', 21}, {0, 62}, {8, 14}, {0, 30}, {13, 28}, {27, 1},
  };
  EXPECT_EQ(DecodeAll("x\x1B[Ay\x1BOS\x7F\x1B" "a\r\x1B", Page437(), true, true), expected);
  // Without final the trailing Esc waits for what may follow.
  EXPECT_EQ(DecodeAll("x\x1B[Ay\x1BOS\x7F\x1B" "a\r\x1B", Page437(), true, false).size(),
            expected.size() - 1);
}

// Characters from beyond ASCII have scan code 0, as no PC key is named for them. The same code
// means different letters by page: 0xE1 is ά in 737 and ß in 437.
TEST(DecodeKey, Utf8MapsToTheCodePage) {
  ExpectKeys({
      {"\xCE\xA3", {0x91, 0}, 2},      // Σ
      {"\xCE\xB1", {0x98, 0}, 2},      // α
      {"\xCF\x89", {0xE0, 0}, 2},      // ω
      {"\xCE\xAC", {0xE1, 0}, 2},      // ά
      {"\xE2\x96\x91", {0xB0, 0}, 3},  // ░
      {"\xC2\xA0", {0xFF, 0}, 2},      // no-break space
      {"\xCE\xA3x", {0x91, 0}, 2},
  }, Page737(), true);
  ExpectKeys({
      {"\xC3\xA9", {0x82, 0}, 2},  // é
      {"\xCE\xA3", {0xE4, 0}, 2},  // Σ is in 437 too
      {"\xC3\x9F", {0xE1, 0}, 2},  // ß
  }, Page437(), true);
}

// The question mark has the scan code of its own key, 53, just as if typed. The whole character is
// used up, so the four bytes of the emoji give one mark, not four.
TEST(DecodeKey, CharactersTheCodePageLacksGiveAQuestionMark) {
  ExpectKeys({
      {"\xC3\x9F", {'?', 53}, 2},          // ß is not in 737
      {"\xC3\xA9", {'?', 53}, 2},          // nor é
      {"\xE2\x82\xAC", {'?', 53}, 3},      // €
      {"\xF0\x9F\x98\x80", {'?', 53}, 4},  // an emoji
      {"\xC2\x85", {'?', 53}, 2},          // a C1 control
      {"\xE2\x98\xBA", {'?', 53}, 3},      // the glyph of code 1 is no typed character
  }, Page737(), true);
}

// The count covers the bytes that could still begin a character. E2 82 is a good beginning, so
// both go when an A follows; 80 cannot follow E0, so only the E0 goes and the rest is looked at
// afresh.
TEST(DecodeKey, MalformedUtf8GivesAQuestionMarkPerBrokenPart) {
  ExpectKeys({
      {"\x80", {'?', 53}, 1},              // a continuation byte alone
      {"\xFF", {'?', 53}, 1},
      {"\xC0\xAF", {'?', 53}, 1},          // overlong
      {"\xE0\x80\x80", {'?', 53}, 1},      // overlong
      {"\xED\xA0\x80", {'?', 53}, 1},      // a surrogate
      {"\xF4\x90\x80\x80", {'?', 53}, 1},  // above U+10FFFF
      {"\xCE" "A", {'?', 53}, 1},          // the A is a key of its own
      {"\xE2\x82" "A", {'?', 53}, 2},
  }, Page737(), true);
  // No wait although final is false: the A already shows that the character is broken.
  const std::vector<Key> expected = {{'?', 53}, {'A', 30}};
  EXPECT_EQ(DecodeAll("\xCE" "A", Page737(), true, false), expected);
}

// CE A3 would be one Σ in UTF-8; here the first byte is a key by itself and A3 is left. Control
// bytes keep their meaning, so DEL is still backspace.
TEST(DecodeKey, WithoutUtf8EveryByteIsItsOwnCode) {
  ExpectKeys({
      {"\x91", {0x91, 0}, 1},
      {"\xCE\xA3", {0xCE, 0}, 1},
      {"\xFF", {0xFF, 0}, 1},
      {"\x80", {0x80, 0}, 1},
      {"\x7F", {8, 14}, 1},
  }, Page737(), false);
}

// The key reader on a UTF-8 terminal, its time handed in.
struct Reader {
  KeyReader reader;
  // The clock's zero point; only differences from it matter.
  Clock::time_point start{};
  Reader() { reader.page = &Page437(); }
  Clock::time_point At(int ms) const { return start + std::chrono::milliseconds(ms); }
  std::vector<Key> Keys() const { return {reader.keys.begin(), reader.keys.end()}; }
};

constexpr Key kEscKey{27, 1};
constexpr Key kUpKey{0, 72};
// Alt+1 is 120, so Alt+5 is 120 + 4.
constexpr Key kAlt5Key{0, 124};

struct TimedPiece {
  int ms;  // when it arrives
  std::string bytes;
};

struct TimingCase {
  const char* name;
  std::vector<TimedPiece> pieces;
  int askedAt;          // when the quiet time left is asked
  int quietTimeLeft;    // -1: nothing pending
  std::vector<Key> keys;  // taken by then, before any finish
};

// The quiet time is 30 ms from the last bytes: pieces at 0 and 20 asked about at 25 leave 30 - 5 =
// 25. An answer of 0 means the time is over, -1 that nothing is pending. Even at 0 the Esc is not
// yet among the keys; asking does not take it.
TEST(KeyReader, ALoneEscWaitsItsQuietTimeForTheRestOfASequence) {
  const TimingCase cases[] = {
      {"nothing pending", {{0, "ab"}}, 5, -1, {{'a', 30}, {'b', 48}}},
      {"an Esc just typed", {{0, "\x1b"}}, 0, 30, {}},
      {"an Esc a while ago", {{0, "\x1b"}}, 29, 1, {}},
      {"an Esc whose quiet time is over", {{0, "\x1b"}}, 30, 0, {}},
      {"the rest of the sequence in time", {{0, "\x1b"}, {10, "[A"}}, 12, -1, {kUpKey}},
      {"a digit in time is Alt with it", {{0, "\x1b"}, {10, "5"}}, 12, -1, {kAlt5Key}},
      {"the quiet time counts from the last bytes", {{0, "\x1b["}, {20, "1"}}, 25, 25, {}},
  };
  for (const TimingCase& test : cases) {
    SCOPED_TRACE(test.name);
    Reader reader;
    for (const TimedPiece& piece : test.pieces) {
      AddBytes(reader.reader, piece.bytes, reader.At(piece.ms));
    }
    EXPECT_EQ(QuietTimeLeftMs(reader.reader, reader.At(test.askedAt)), test.quietTimeLeft);
    EXPECT_EQ(reader.Keys(), test.keys);
  }
}

TEST(KeyReader, WhatIsPendingAtTheEndOfItsQuietTimeIsTakenAsItStands) {
  Reader reader;
  AddBytes(reader.reader, "\x1b", reader.At(0));
  // Has to come before the next bytes: an Esc still pending when the 5 arrives in time makes
  // Alt+5.
  FinishPending(reader.reader);
  AddBytes(reader.reader, "5", reader.At(40));  // after the quiet time: the digit alone
  EXPECT_EQ(reader.Keys(), (std::vector<Key>{kEscKey, {'5', 6}}));
  EXPECT_EQ(QuietTimeLeftMs(reader.reader, reader.At(40)), -1);
}

TEST(KeyReader, AWholePieceIsDecodedAsItStands) {
  struct Case {
    const char* bytes;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"\x1b", {kEscKey}},
      {"\x1b[A", {kUpKey}},
      {"\x1b" "5", {kAlt5Key}},
      {"\x1b[", {kEscKey, {'[', 26}}},  // a sequence cut short at the end of the piece
      {"12", {{'1', 2}, {'2', 3}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(Printable(test.bytes));
    Reader reader;
    // The end of the piece counts as the end of input, so no time is handed in and nothing stays
    // pending.
    AddWholePiece(reader.reader, test.bytes);
    EXPECT_EQ(reader.Keys(), test.keys);
    EXPECT_EQ(QuietTimeLeftMs(reader.reader, reader.At(0)), -1);
  }
  // Two pieces apart: an Esc and a digit, not Alt and the digit.
  Reader reader;
  AddWholePiece(reader.reader, "\x1b");
  AddWholePiece(reader.reader, "5");
  EXPECT_EQ(reader.Keys(), (std::vector<Key>{kEscKey, {'5', 6}}));
}

TEST(KeyReader, DiscardingForgetsTheKeysAndWhatIsPending) {
  Reader reader;
  AddBytes(reader.reader, "12\x1b[", reader.At(0));
  // Both parts must go: the keys 1 and 2 already decoded, and the ESC [ still waiting, which would
  // otherwise join the next bytes typed.
  DiscardKeys(reader.reader);
  EXPECT_TRUE(reader.Keys().empty());
  EXPECT_EQ(QuietTimeLeftMs(reader.reader, reader.At(0)), -1);
}

}  // namespace

