/*
 * Feeds terminal bytes to a model of a text console and checks the cells, cursor and changed area
 * that result. The first tests hand Interpret escape sequences written out by hand and read the
 * CellConsole's fields, which count from 0. The round-trip tests write to a Screen, which counts
 * from 1, interpret the bytes Render makes of it, and compare cell by cell. The console carries
 * its state from one call to the next, so bytes must reach it in the order they were rendered.
 */
#include "console/terminal_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/codepage.h"
#include "console/renderer.h"
#include "console/screen.h"

namespace {

using cells::CellConsole;

// The low four bits are the foreground, the high four the background: 0x87 is foreground 7 on
// background 8.
constexpr uint16_t kNormal = 0x07;
constexpr uint16_t kHighlight = 0x87;  // light grey on dark grey

// Nothing checks the range: from + count must stay within the line, so a from above 0 needs its
// own count.
std::u16string Row(const CellConsole& console, int line, int from = 0, int count = 80) {
  std::u16string text;
  for (int column = from; column < from + count; ++column) {
    text += console.cells[line][column].ch;
  }
  return text;
}

struct ByteCase {
  const char* name;
  std::string bytes;
  int line, column;  // the cursor afterwards, from 0
  std::u16string row0;  // the start of line 1 afterwards
};

TEST(CellConsole, CursorMotionsAndCharacters) {
  // In "abc\r\bd\b\be" the first backspace finds column 0 and stays, d overwrites a, and of the
  // next two backspaces only one can move, so e overwrites d and the cursor ends at 1. In the
  // broken UTF-8, the lead \xce is cut by the a and \x80 continues nothing: two replacements
  // around the a, three cells in all. The split literals keep a following letter out of the hex
  // escape.
  const ByteCase cases[] = {
      {"text", "abc", 0, 3, u"abc "},
      {"absolute line and column", "\x1b[3;5Hx", 2, 5, u"    "},
      {"line only", "\x1b[4Hx", 3, 1, u"    "},
      {"home", "ab\x1b[Hc", 0, 1, u"cb  "},
      {"forward", "a\x1b[Cb\x1b[3Cc", 0, 7, u"a b   c"},
      {"carriage return and backspace", "abc\r\bd\b\be", 0, 1, u"ebc "},
      {"line feed keeps the column", "ab\ncd", 1, 4, u"ab  "},
      {"the last column stays", std::string(85, 'x') + "yz", 0, 79, u"xxxx"},
      {"the cursor clamps", "\x1b[99;99Hq\x1b[200C", 24, 79, u"    "},
      {"UTF-8 glyphs", "\xce\x91\xe2\x98\xba\xc3\xa9", 0, 3, u"\u0391\u263a\u00e9 "},
      {"broken UTF-8 gives one replacement per break", "\xce" "a\x80", 0, 3, u"\ufffda\ufffd"},
      {"the bell and other controls move nothing", "a\a\x01\x7f" "b", 0, 2, u"ab  "},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    CellConsole console;
    cells::Interpret(console, c.bytes);
    EXPECT_EQ(console.line, c.line);
    EXPECT_EQ(console.column, c.column);
    EXPECT_EQ(Row(console, 0, 0, static_cast<int>(c.row0.size())), c.row0);
  }
}

TEST(CellConsole, ASequenceSplitAcrossWritesIsCarriedOutOnce) {
  const std::string bytes = "\x1b[5;37;40m\x1b[12;34H\xe2\x98\xba";
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    CellConsole console;
    cells::Interpret(console, bytes.substr(0, cut));
    cells::Interpret(console, bytes.substr(cut));
    EXPECT_EQ(console.cells[11][33], (cells::Cell{u'\u263a', kHighlight}));
    EXPECT_EQ(console.line, 11);
    EXPECT_EQ(console.column, 34);
    EXPECT_TRUE(console.pending.empty());
  }
}

TEST(CellConsole, ColoursAndTheBlinkSubstitute) {
  CellConsole console;
  cells::Interpret(console, "a\x1b[5mb\x1b[25mc\x1b[93;41md\x1b[5;34me\x1b[0mf\x1b[90mg"
                            "\x1b[37;100mh\x1b[104mi\x1b[40mj\x1b[100;5mk\x1b[0ml");
  // Blink sets the background's high bit. For e, blue on the red kept from d gives 0x41, and blink
  // makes it 0xC1. For k, background 100 has that bit already, so blink changes nothing and 0x87
  // stays.
  const std::vector<uint16_t> expected = {kNormal, kHighlight, kNormal, 0x4E, 0xC1, kNormal,
                                          0x08,    kHighlight, 0x97,   kNormal, kHighlight,
                                          kNormal};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(console.cells[0][i].attributes, expected[i]);
  }
}

TEST(CellConsole, ClearAndScrollBlanksShowTheBackgroundOnly) {
  CellConsole console;
  // Blink is on with a blue background, which a written character would show as 0x97; the cleared
  // cells get 0x17, without the blink bit.
  cells::Interpret(console, "\x1b[5;37;44mx\x1b[2J");
  EXPECT_EQ(console.cells[0][0], (cells::Cell{u' ', 0x17}));
  EXPECT_EQ(console.cells[24][79], (cells::Cell{u' ', 0x17}));
  cells::Interpret(console, "\x1b[0m\x1b[1;24r\x1b[24Hlast\x1b[5m\n");
  EXPECT_EQ(Row(console, 22, 0, 4), u"last");
  EXPECT_EQ(console.cells[23][0], (cells::Cell{u' ', kNormal}));
  EXPECT_EQ(console.cells[24][0], (cells::Cell{u' ', 0x17}));  // outside the region
}

TEST(CellConsole, OnlyAClearOfTheWholeScreenCountsAsOne) {
  for (const char* erase : {"\x1b[J", "\x1b[1J", "\x1b[2K", "\x1b[K", "\x1b[1;24r"}) {
    SCOPED_TRACE(erase + 1);
    CellConsole console;
    cells::Interpret(console, erase);
    EXPECT_FALSE(console.clearedAll);
  }
  CellConsole console;
  cells::Interpret(console, "\x1b[2J");
  EXPECT_TRUE(console.clearedAll);
}

TEST(CellConsole, ScrollRegionMovesOnlyItsLines) {
  CellConsole console;
  cells::Interpret(console, "\x1b[1Hone\x1b[2Htwo\x1b[25Hbottom\x1b[1;24r");
  EXPECT_EQ(console.line, 0);
  EXPECT_EQ(console.column, 0);
  cells::Interpret(console, "\x1b[24H\n");
  EXPECT_EQ(Row(console, 0, 0, 3), u"two");
  EXPECT_EQ(Row(console, 24, 0, 6), u"bottom");
  EXPECT_EQ(console.line, 23);
  // A line feed on line 25, below the region, neither scrolls nor moves.
  cells::Interpret(console, "\x1b[25H\n");
  EXPECT_EQ(console.line, 24);
  EXPECT_EQ(Row(console, 0, 0, 3), u"two");
}

TEST(CellConsole, CursorVisibility) {
  CellConsole console;
  cells::Interpret(console, "\x1b[?25l");
  EXPECT_FALSE(console.cursorVisible);
  cells::Interpret(console, "\x1b[25h\x1b[?7h");  // neither is the cursor's
  EXPECT_FALSE(console.cursorVisible);
  cells::Interpret(console, "\x1b[?25h");
  EXPECT_TRUE(console.cursorVisible);
}

TEST(CellConsole, ChangedRectangleCoversWhatChangedOnly) {
  CellConsole console;
  // A Rect is top, left, bottom, right, with both ends included. The characters at (2, 9), (2, 10)
  // and (4, 3) span {2, 3, 4, 10}. Taking it resets it, so the next call gives an empty one.
  cells::Interpret(console, "\x1b[3;10Hab\x1b[5;4Hc");
  EXPECT_EQ(cells::TakeChanged(console), (cells::Rect{2, 3, 4, 10}));
  EXPECT_TRUE(cells::TakeChanged(console).Empty());
  cells::Interpret(console, "\x1b[H\x1b[?25l");
  EXPECT_TRUE(cells::TakeChanged(console).Empty());
  cells::Interpret(console, "\x1b[1;24r\x1b[24H\n");
  EXPECT_EQ(cells::TakeChanged(console), (cells::Rect{0, 0, 23, 79}));
}

// The console's model, the renderer's bytes and the cells they give must agree.
struct RoundTrip {
  explicit RoundTrip(int codePage, bool blinks = true) : page(CodePageFor(codePage)) {
    renderer.codePage = &page;
    renderer.utf8 = true;
    renderer.blinks = blinks;
    cells::Interpret(console, "\x1b[1;24r");  // what the platform sets up at the start
  }
  void Write(std::string_view text, bool showCursor = false) {
    ScreenWrite(screen, text);
    cells::Interpret(console, Render(renderer, screen, showCursor));
  }
  void Clear() {
    ScreenClear(screen);
    cells::Interpret(console, Render(renderer, screen, false));
  }
  void ExpectSame() const {
    for (int line = 1; line <= kLines; ++line) {
      for (int column = 1; column <= kColumns; ++column) {
        SCOPED_TRACE("line " + std::to_string(line) + " column " + std::to_string(column));
        const Cell& model = CellAt(screen, line, column);
        const cells::Cell& shown = console.cells[line - 1][column - 1];
        // A cell never written shows no character, so only its background counts, and that without
        // blink. A failed ASSERT leaves just this function; the calling test goes on.
        if (model.unwritten) {
          ASSERT_EQ(shown.ch, u' ');
          ASSERT_EQ(shown.attributes & 0xF0, model.bg << 4);
        } else {
          const char32_t glyph = model.ch == 0 ? U' ' : page.glyphs[model.ch];
          ASSERT_EQ(static_cast<char32_t>(shown.ch), glyph);
          ASSERT_EQ(shown.attributes, cells::WrittenAttributes(model.fg, model.bg, model.blink));
        }
      }
    }
  }
  const CodePage& page;
  Screen screen;
  Renderer renderer;
  CellConsole console;
};

// The value must fit the width: more digits would make the unsigned subtraction wrap and the
// string constructor throw.
std::string Field(long value, int width) {
  std::string digits = std::to_string(value);
  return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits + " ";
}

void ListingPages(RoundTrip& trip) {
  trip.Clear();
  long value = 1;
  // A row is 8 + 8 * 9 = 80 characters, exactly one line, so the next row starts by wrapping
  // except where a "\r" follows. Forty rows are more than the window holds and make it scroll.
  for (int row = 0; row < 40; ++row) {
    ScreenSetColours(trip.screen, 23, 0);
    trip.Write(Field(row + 1, 7));
    ScreenSetColours(trip.screen, 7, 0);
    for (int field = 0; field < 8; ++field) trip.Write(Field(value += 7919, 8));
    if (row % 11 == 10) trip.Write("\r");
  }
}

TEST(CellConsoleRoundTrip, ListingPagesWithScrollsAndHighlights) {
  RoundTrip trip(437);
  ListingPages(trip);
  trip.ExpectSame();
  trip.Write("M", true);
  trip.ExpectSame();
  EXPECT_TRUE(trip.console.cursorVisible);
  EXPECT_EQ(trip.console.line + 1, trip.screen.line);
  EXPECT_EQ(trip.console.column + 1, trip.screen.column);
}

// The Windows console cannot blink: the renderer sends the bright background itself.
TEST(CellConsoleRoundTrip, TheBrightBackgroundOfAConsoleThatDoesNotBlink) {
  RoundTrip trip(737, false);
  ListingPages(trip);
  trip.ExpectSame();
  ScreenSetColours(trip.screen, 23, 0);
  trip.Write(std::string(23, '\r') + "in the highlight");
  ScreenSetColours(trip.screen, 7, 0);
  trip.Write(" and not");
  trip.ExpectSame();
  EXPECT_EQ(trip.console.cells[23][0].attributes, kHighlight);
  EXPECT_EQ(trip.console.cells[23][16].attributes, kNormal);
}

TEST(CellConsoleRoundTrip, ControlCodesGreekAndAClearInTheHighlight) {
  RoundTrip trip(737);
  trip.Clear();
  trip.Write("\x80\x81\x82 \x01\x02\x7f\x00 tab\tend\x1e\x1e" "up\x1c\x1c" "right\x1d\x1d" "l");
  trip.Write(std::string(23, '\x1f') + std::string(90, '\x98'));
  trip.ExpectSame();
  ScreenSetColours(trip.screen, 23, 4);
  trip.Clear();
  trip.Write("\x0b" "blink on blue" + std::string(200, ' ') + "\r\r");
  ScreenSetColours(trip.screen, 15, 0);
  trip.Write(std::string(24 * 80, 'w'));
  trip.Write("\x0c" "after a clear by code 12");
  trip.ExpectSame();
}

TEST(CellConsoleRoundTrip, RepaintAfterALostScreen) {
  RoundTrip trip(437);
  trip.Clear();
  trip.Write("before\r");
  ScreenSetColours(trip.screen, 23, 0);
  trip.Write("lit");
  // The scroll region set by the constructor is gone too. Repaint gets no word of the loss beyond
  // being called, so its bytes alone must bring back the plain and the lit text.
  trip.console = CellConsole{};  // the console lost everything, as after a resize
  cells::Interpret(trip.console, Repaint(trip.renderer, trip.screen, true));
  trip.ExpectSame();
  EXPECT_TRUE(trip.console.cursorVisible);
}

}  // namespace
