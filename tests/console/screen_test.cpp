#include "console/screen.h"

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::Cell;
using platform::ClearsTheScreen;
using platform::kColumns;
using platform::kLines;
using platform::kWindowLines;
using platform::Span;

// A cleared screen with the output position set where a case starts.
Screen ScreenAt(int line, int column, bool scrollPending = false) {
  // The clear marks the whole screen as changed, so the notes are dropped at once and a test sees
  // only its own changes. The position is set directly, which writes no cell and makes no scroll.
  Screen screen;
  ScreenClear(screen);
  ClearChanges(screen);
  screen.line = line;
  screen.column = column;
  screen.scrollPending = scrollPending;
  return screen;
}

std::string LineText(const Screen& screen, int line) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    text += static_cast<char>(CellAt(screen, line, column).ch);
  }
  // On a blank line find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole text is
  // erased and the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Exactly one row of 80 columns, so writing it from column 1 ends in column 80.
const std::string kFullRow(80, 'r');

// expectedScrolls counts the scrolls already made; one that is still pending shows only in
// expectedPending.
struct PositionCase {
  const char* name;
  int line;
  int column;
  bool pending;
  std::string text;
  int expectedLine;
  int expectedColumn;
  bool expectedPending;
  int expectedScrolls;
};

TEST(ScreenWrite, OutputPositionWrapAndPendingScroll) {
  const PositionCase cases[] = {
      {"text in the line", 1, 1, false, "abc", 1, 4, false, 0},
      {"full row wraps to the next line", 1, 1, false, kFullRow, 2, 1, false, 0},
      {"text ending in column 80", 5, 73, false, "12345678", 6, 1, false, 0},
      {"text wrapping in the middle", 5, 75, false, "12345678", 6, 3, false, 0},
      {"full row on line 24 leaves the scroll pending", 24, 1, false, kFullRow, 24, 1, true, 0},
      {"more bytes after column 80 of line 24 scroll at once", 24, 79, false, "abc", 24, 2,
       false, 1},
      {"pending scroll is made before a character", 24, 1, true, "x", 24, 2, false, 1},
      {"pending scroll is made before a control code", 24, 1, true, "\x1e", 23, 1, false, 1},
      {"line end with a scroll pending scrolls twice", 24, 1, true, "\r", 24, 1, false, 2},
      {"empty text leaves the scroll pending", 24, 1, true, "", 24, 1, true, 0},
      {"161 bytes from line 23", 23, 1, false, std::string(161, 'w'), 24, 2, false, 1},
      {"two full rows from line 23 end pending", 23, 1, false, std::string(160, 'w'), 24, 1,
       true, 0},
  };
  for (const PositionCase& test : cases) {
    SCOPED_TRACE(test.name);
    Screen screen = ScreenAt(test.line, test.column, test.pending);
    ScreenWrite(screen, test.text);
    EXPECT_EQ(screen.line, test.expectedLine);
    EXPECT_EQ(screen.column, test.expectedColumn);
    EXPECT_EQ(screen.scrollPending, test.expectedPending);
    EXPECT_EQ(screen.scrolls, test.expectedScrolls);
  }
}

TEST(ScreenWrite, EndLineAfterAFullRowLeavesOneEmptyLine) {
  Screen screen = ScreenAt(3, 1);
  ScreenWrite(screen, kFullRow);
  ScreenWrite(screen, "\r");
  ScreenWrite(screen, "next");
  EXPECT_EQ(LineText(screen, 3), kFullRow);
  EXPECT_EQ(LineText(screen, 4), "");
  EXPECT_EQ(LineText(screen, 5), "next");
}

TEST(ScreenWrite, EndLineOnAPendingScrollLeavesTheRowTwoLinesUp) {
  Screen screen = ScreenAt(24, 1);
  ScreenWrite(screen, kFullRow);
  EXPECT_EQ(LineText(screen, 24), kFullRow);  // not scrolled yet
  ScreenWrite(screen, "\r");
  ScreenWrite(screen, "next");
  EXPECT_EQ(LineText(screen, 22), kFullRow);
  EXPECT_EQ(LineText(screen, 23), "");
  EXPECT_EQ(LineText(screen, 24), "next");
}

TEST(ScreenWrite, ListingRowsFollowEachOtherWithoutEmptyLines) {
  Screen screen = ScreenAt(20, 1);
  for (int row = 0; row < 6; ++row) {
    ScreenWrite(screen, "      2 ");
    for (int field = 0; field < 8; ++field) ScreenWrite(screen, "       3 ");
  }
  EXPECT_TRUE(screen.scrollPending);
  EXPECT_EQ(screen.scrolls, 1);  // rows on 20..24, the sixth after one scroll
  for (int line = 19; line <= 24; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(LineText(screen, line).substr(0, 8), "      2 ");
  }
}

struct ControlCase {
  const char* name;
  int line;
  int column;
  std::string text;
  int expectedLine;
  int expectedColumn;
  int expectedScrolls;
};

TEST(ScreenWrite, ControlCodesMoveTheOutputPosition) {
  const ControlCase cases[] = {
      {"bell does not move", 5, 10, "\x07", 5, 10, 0},
      {"line feed", 5, 10, "\n", 6, 1, 0},
      {"carriage return", 5, 10, "\r", 6, 1, 0},
      {"line feed on line 24 scrolls at once", 24, 10, "\n", 24, 1, 1},
      {"home", 5, 10, "\x0b", 1, 1, 0},
      {"right", 5, 10, "\x1c", 5, 11, 0},
      {"right from column 80", 5, 80, "\x1c", 6, 1, 0},
      {"right from column 80 of line 24 stays", 24, 80, "\x1c", 24, 80, 0},
      {"left", 5, 10, "\x1d", 5, 9, 0},
      {"left from column 1 goes to the line above", 5, 1, "\x1d", 4, 80, 0},
      {"left at line 1 column 1 does nothing", 1, 1, "\x1d", 1, 1, 0},
      {"up", 5, 10, "\x1e", 4, 10, 0},
      {"up on line 1 does nothing", 1, 10, "\x1e", 1, 10, 0},
      {"down", 5, 10, "\x1f", 6, 10, 0},
      {"down on line 24 does nothing", 24, 10, "\x1f", 24, 10, 0},
      {"erase at column 1", 5, 1, "\x1d \x1d", 4, 80, 0},
  };
  for (const ControlCase& test : cases) {
    SCOPED_TRACE(test.name);
    Screen screen = ScreenAt(test.line, test.column);
    ScreenWrite(screen, test.text);
    EXPECT_EQ(screen.line, test.expectedLine);
    EXPECT_EQ(screen.column, test.expectedColumn);
    EXPECT_EQ(screen.scrolls, test.expectedScrolls);
  }
}

TEST(ScreenWrite, BellOnlyCountsAndLeavesTheCells) {
  Screen screen = ScreenAt(3, 3);
  // The literal is split because a hexadecimal escape would take the "a" as a further digit.
  ScreenWrite(screen, "\x07\x07" "a\x07");
  EXPECT_EQ(screen.bells, 3);
  EXPECT_EQ(LineText(screen, 3), "  a");
}

TEST(ScreenWrite, EraseAtColumnOneBlanksTheLastCellOfTheLineAbove) {
  Screen screen = ScreenAt(4, 1);
  ScreenWrite(screen, kFullRow);
  ScreenWrite(screen, "\x1d \x1d");
  EXPECT_EQ(LineText(screen, 4), kFullRow.substr(0, 79));
  EXPECT_EQ(screen.line, 4);
  EXPECT_EQ(screen.column, 80);
}

TEST(ScreenWrite, FormFeedClearsTheScreen) {
  Screen screen = ScreenAt(7, 7);
  ScreenWrite(screen, "old\x0cnew");
  EXPECT_EQ(LineText(screen, 7), "");
  EXPECT_EQ(LineText(screen, 1), "new");
  // The update is still one that clears the screen, although text was written after the form feed.
  EXPECT_TRUE(ClearsTheScreen(UpdateOf(screen, false)));
}

struct TabCase {
  int column;
  int expectedLine;
  int expectedColumn;
  // How many cells the tab blanks, counted from the start column.
  int blanks;
};

TEST(ScreenWrite, TabWritesBlanksToTheNextStop) {
  // Stops are 8 columns apart: 1, 9, 17 and so on to 73. The next would be 81, so a tab from 73 or
  // beyond blanks up to column 80 and wraps: from 75 that is 6 blanks. A tab that already stands
  // on a stop goes on to the next.
  const TabCase cases[] = {
      {1, 5, 9, 8}, {2, 5, 9, 7}, {8, 5, 9, 1}, {9, 5, 17, 8}, {72, 5, 73, 1},
      {73, 6, 1, 8}, {75, 6, 1, 6}, {80, 6, 1, 1},
  };
  for (const TabCase& test : cases) {
    SCOPED_TRACE(test.column);
    Screen screen = ScreenAt(5, test.column);
    // The cleared line is blank already, so it is filled with # to make the blanks of the tab
    // visible.
    for (auto& cell : screen.cells.Line(5)) cell.ch = '#';
    ScreenWrite(screen, "\t");
    EXPECT_EQ(screen.line, test.expectedLine);
    EXPECT_EQ(screen.column, test.expectedColumn);
    for (int column = 1; column <= kColumns; ++column) {
      const bool inTab = column >= test.column && column < test.column + test.blanks;
      ASSERT_EQ(CellAt(screen, 5, column).ch, inTab ? ' ' : '#') << column;
      if (inTab) {
        // The blanks of a tab count as written, unlike those that a clear or a scroll leaves.
        ASSERT_FALSE(CellAt(screen, 5, column).unwritten) << column;
      }
    }
  }
}

TEST(ScreenWrite, TabEndingLine24LeavesTheScrollPendingOnlyAsLastByte) {
  // From column 75 the tab blanks 75 to 80 and so ends the last line. As the last byte it leaves
  // the scroll pending; an x after it makes the scroll and lands in column 1.
  Screen last = ScreenAt(24, 75);
  ScreenWrite(last, "\t");
  EXPECT_TRUE(last.scrollPending);
  EXPECT_EQ(last.scrolls, 0);

  Screen more = ScreenAt(24, 75);
  ScreenWrite(more, "\tx");
  EXPECT_FALSE(more.scrollPending);
  EXPECT_EQ(more.scrolls, 1);
  EXPECT_EQ(LineText(more, 24), "x");
}

// Only the ten codes listed act as controls. The others are stored, among them 0, 8, 27 and the
// bytes above 127, which must come back as 128 to 255 and not as negative numbers.
TEST(ScreenWrite, EveryOtherByteIsStoredAsACharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const bool control = byte == 7 || byte == 9 || byte == 10 || byte == 11 || byte == 12 ||
                         byte == 13 || (byte >= 28 && byte <= 31);
    if (control) continue;
    SCOPED_TRACE(byte);
    Screen screen = ScreenAt(2, 5);
    ScreenWrite(screen, std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(CellAt(screen, 2, 5).ch, byte);
    EXPECT_FALSE(CellAt(screen, 2, 5).unwritten);
    EXPECT_EQ(screen.column, 6);
  }
}

TEST(ScreenWrite, ScrollMovesTheWindowAndBlanksLine24InTheColoursInForce) {
  Screen screen = ScreenAt(1, 1);
  for (int line = 1; line <= 24; ++line) {
    screen.line = line;
    screen.column = 1;
    ScreenWrite(screen, "line " + std::to_string(line));
  }
  // Set only after the lines are written: the lines that move up keep their own colours, and the
  // blank line that comes in takes the new ones. Foreground 23 is stored as colour 7 with the
  // blink set.
  ScreenSetColours(screen, 23, 2);
  screen.line = 24;
  ScreenWrite(screen, "\n");
  EXPECT_EQ(LineText(screen, 1), "line 2");
  EXPECT_EQ(LineText(screen, 23), "line 24");
  EXPECT_EQ(LineText(screen, 24), "");
  for (int column = 1; column <= kColumns; ++column) {
    const Cell& cell = CellAt(screen, 24, column);
    ASSERT_EQ(cell, (Cell{' ', 7, 2, true, true})) << column;
    ASSERT_EQ(CellAt(screen, 25, column), (Cell{' ', 7, 0, false, true})) << column;
  }
}

TEST(ScreenWrite, Line25IsNeverWritten) {
  Screen screen = ScreenAt(1, 1);
  const auto line25 = screen.cells.Line(kLines);
  // Moves of several kinds, down beyond the window too, followed by runs of 0 to 96 characters
  // that often wrap. Together they scroll many times and keep pushing at the lower edge of the
  // window.
  const std::string moves = "\x1f\x1f\x1f\x1c\x1d\x0b\t\r\n";
  for (int i = 0; i < 200; ++i) {
    ScreenWrite(screen, moves + std::string(static_cast<size_t>(i % 97), 'q') + "\x1f\x1f");
  }
  EXPECT_EQ(screen.cells.Line(kLines), line25);
  EXPECT_EQ(screen.dirtyLines & (1u << (kLines - 1)), 0u);
  EXPECT_LE(screen.line, kWindowLines);
}

TEST(ScreenWrite, WrittenCellsCarryTheColoursInForce) {
  Screen screen = ScreenAt(1, 1);
  ScreenSetColours(screen, 23, 0);
  ScreenWrite(screen, "A");
  ScreenSetColours(screen, 14, 9);
  ScreenWrite(screen, "B");
  EXPECT_EQ(CellAt(screen, 1, 1), (Cell{'A', 7, 0, true, false}));
  // Background 9 is stored as 1, since only its value modulo 8 is kept.
  EXPECT_EQ(CellAt(screen, 1, 2), (Cell{'B', 14, 1, false, false}));
}

struct FitCase {
  int column;
  bool pending;
  size_t length;
  bool expected;
};

TEST(NeedsNewLine, TheLineFitRule) {
  // A text needs a new line when column + length - 1 goes beyond 80: 73 + 9 - 1 is 81 and moves,
  // 72 + 9 - 1 is 80 and stays. A text longer than a row would fit nowhere, so it is never moved:
  // from column 2, length 80 moves and 81 does not. An empty text stays as well.
  const FitCase cases[] = {
      {73, false, 9, true},   {72, false, 9, false}, {1, false, 80, false},
      {2, false, 80, true},   {2, false, 81, false}, {80, false, 1, false},
      {80, false, 2, true},   {50, false, 0, false}, {1, true, 80, false},
      {75, false, 200, false},
  };
  for (const FitCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.column) + " " + std::to_string(test.length));
    const Screen screen = ScreenAt(24, test.column, test.pending);
    EXPECT_EQ(NeedsNewLine(screen, test.length), test.expected);
  }
}

// The first two fields are the setting asked for, and ok is the answer expected. The last three
// are what the screen must then hold, which after a refusal is the earlier setting.
struct ColourCase {
  int foreground;
  int background;
  bool ok;
  int fg;
  bool blink;
  int bg;
};

TEST(ScreenSetColours, TheColourRule) {
  // From 16 up a foreground means blink, with the colour 16 lower: 31 gives 15 blinking. The
  // background drops 8 in the same way, so 9 gives 1, but without any blink. Foregrounds beyond 0
  // to 31 and backgrounds beyond 0 to 15 are refused.
  const ColourCase cases[] = {
      {7, 0, true, 7, false, 0},    {23, 0, true, 7, true, 0},   {0, 7, true, 0, false, 7},
      {15, 15, true, 15, false, 7}, {16, 8, true, 0, true, 0},   {31, 9, true, 15, true, 1},
      {32, 0, false, 3, false, 2},  {-1, 0, false, 3, false, 2}, {7, 16, false, 3, false, 2},
      {7, -1, false, 3, false, 2},
  };
  for (const ColourCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.foreground) + "," + std::to_string(test.background));
    Screen screen;
    ScreenSetColours(screen, 3, 2);  // what a refused setting must leave alone
    EXPECT_EQ(ScreenSetColours(screen, test.foreground, test.background), test.ok);
    EXPECT_EQ(screen.fg, test.fg);
    EXPECT_EQ(screen.blink, test.blink);
    EXPECT_EQ(screen.bg, test.bg);
  }
}

TEST(ScreenClear, BlanksEveryLineAndDropsAPendingScroll) {
  Screen screen = ScreenAt(24, 1, true);
  // An empty text does not make the pending scroll, so it is still there for the clear to drop.
  ScreenWrite(screen, "");
  ScreenSetColours(screen, 17, 4);
  ScreenClear(screen);
  EXPECT_EQ(screen.line, 1);
  EXPECT_EQ(screen.column, 1);
  EXPECT_FALSE(screen.scrollPending);
  for (int line = 1; line <= kLines; ++line) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(CellAt(screen, line, column), (Cell{' ', 1, 4, true, true})) << line;
    }
  }
}

TEST(ChangeTracking, WritesMarkTheirLines) {
  Screen screen = ScreenAt(3, 79);
  ScreenWrite(screen, "abc");
  EXPECT_EQ(screen.dirtyLines, 0b1100u);
  EXPECT_EQ(screen.scrolls, 0);
  EXPECT_FALSE(ClearsTheScreen(UpdateOf(screen, false)));
  ScreenWrite(screen, "\x1e\x1e\x1f");  // moves alone change no cell
  EXPECT_EQ(screen.dirtyLines, 0b1100u);
}

TEST(ChangeTracking, ScrollsMoveTheDirtyLinesUp) {
  Screen screen = ScreenAt(1, 1);
  ScreenWrite(screen, "a");  // line 1: lost by the first scroll
  screen.line = 5;
  ScreenWrite(screen, "b");
  screen.line = 24;
  ScreenWrite(screen, "\n\nc");
  EXPECT_EQ(screen.scrolls, 2);
  EXPECT_EQ(screen.dirtyLines, (1u << 2) | (1u << 23));
  // Each scroll brings in a blank line: the two last lines, one of them written since.
  EXPECT_EQ(platform::LinesBroughtIn(screen.scrolls), (1u << 22) | (1u << 23));
}

TEST(ChangeTracking, WritesMarkTheColumnsTheyWrote) {
  Screen screen = ScreenAt(3, 70);
  ScreenWrite(screen, "abc");
  EXPECT_EQ(screen.dirtySpans[2], (Span{70, 72}));
  screen.column = 79;
  ScreenWrite(screen, "de\x1e\x1e" "f");  // e wraps to line 4, the moves go up to line 2
  // A line has one span, from the first to the last column written, so it also covers 73 to 78,
  // where nothing changed.
  EXPECT_EQ(screen.dirtySpans[2], (Span{70, 80}));
  EXPECT_EQ(screen.dirtySpans[3], Span{});
  EXPECT_EQ(screen.dirtySpans[1], (Span{1, 1}));
  EXPECT_EQ(screen.dirtySpans[0], Span{});
}

TEST(ChangeTracking, ScrollsMoveTheSpansWithTheirLines) {
  Screen screen = ScreenAt(5, 10);
  ScreenWrite(screen, "abc");
  screen.line = 24;
  ScreenWrite(screen, "\n\n");
  EXPECT_EQ(screen.dirtySpans[2], (Span{10, 12}));
  EXPECT_EQ(screen.dirtySpans[4], Span{});
  EXPECT_EQ(screen.dirtySpans[22], Span{});  // blank lines, where nothing is written yet
  EXPECT_EQ(screen.dirtySpans[23], Span{});
  ClearChanges(screen);
  for (const Span& span : screen.dirtySpans) EXPECT_EQ(span, Span{});
  EXPECT_EQ(screen.scrolls, 0);
}

TEST(ChangeTracking, BlankLinesInTwoColoursAreDrawnWhole) {
  Screen screen = ScreenAt(24, 1);
  ScreenWrite(screen, "\n");
  ASSERT_TRUE(ScreenSetColours(screen, 7, 4));
  ScreenWrite(screen, "\n\nab");
  // The line of the first blank is marked whole; the two of the second stay blank lines.
  EXPECT_EQ(screen.scrolls, 3);
  EXPECT_EQ(screen.scrollBlank, (Cell{' ', 7, 4, false, true}));
  EXPECT_EQ(screen.dirtyLines, (1u << 21) | (1u << 23));
  EXPECT_EQ(screen.dirtySpans[21], (Span{1, kColumns}));
  EXPECT_EQ(screen.dirtySpans[23], (Span{1, 2}));
}

// The output positions a text is written from: lines 1, 23 and 24 at the given columns, and
// line 24 with a scroll pending.
struct Start {
  int line;
  int column;
  bool pending;
};

std::vector<Start> StartsAt(std::initializer_list<int> columns) {
  std::vector<Start> starts{{24, 1, true}};
  for (int line : {1, 23, 24}) {
    for (int column : columns) starts.push_back({line, column, false});
  }
  return starts;
}

// What a written text leaves besides its change notes: cells, output position, scrolls.
void ExpectSameOutcome(const Screen& actual, const Screen& expected) {
  // Bells, dirty lines and spans are left out, because ScreenWriteInLine does not note them as
  // ScreenWrite does. The test that needs them equal compares them itself.
  EXPECT_EQ(actual.cells, expected.cells);
  EXPECT_EQ(actual.line, expected.line);
  EXPECT_EQ(actual.column, expected.column);
  EXPECT_EQ(actual.scrollPending, expected.scrollPending);
  EXPECT_EQ(actual.scrolls, expected.scrolls);
  EXPECT_EQ(actual.scrollBlank, expected.scrollBlank);
}

// Writing a text at once must leave the screen as writing its bytes one by one does.
TEST(ChangeTracking, ATextWrittenWholeEqualsItsBytesWrittenOneByOne) {
  // The texts mix plain runs with a line end, a bell, a tab, moves to the left and home, and one
  // of 85 characters that must wrap. Zero bytes are ordinary characters here.
  const std::string texts[] = {"abc", std::string(9, 'x'), "ab\rcd", "a\x07" "b\tc", "xy\x1d\x1dz",
                               std::string(85, 'w'), "ab\x0b" "cd", std::string(3, '\0')};
  for (const std::string& text : texts) {
    for (const Start& start : StartsAt({1, 72, 78, 79, 80})) {
      SCOPED_TRACE(testing::Message() << "text of " << text.size() << " at " << start.line
                                      << "," << start.column << (start.pending ? " pending" : ""));
      Screen whole = ScreenAt(start.line, start.column, start.pending);
      // Copied before anything is written, so both screens start out the same.
      Screen bytes = whole;
      ScreenWrite(whole, text);
      for (char byte : text) ScreenWrite(bytes, std::string_view(&byte, 1));
      ExpectSameOutcome(whole, bytes);
      EXPECT_EQ(whole.bells, bytes.bells);
      EXPECT_EQ(whole.dirtyLines, bytes.dirtyLines);
      EXPECT_EQ(whole.dirtySpans, bytes.dirtySpans);
    }
  }
}

TEST(ScreenWriteInLine, StoresAsScreenWriteAndNotesOnlyAScroll) {
  const std::string texts[] = {"abc", "12345678 ", std::string(9, 'x'), std::string(80, 'w'),
                               std::string("a\0b", 3), "\x1a\x80\xff"};
  for (const std::string& text : texts) {
    for (const Start& start : StartsAt({1, 72, 80})) {
      // Leaves out the texts that would run beyond column 80, which ScreenWriteInLine refuses.
      // From column 72 there is room for 9 characters, from column 80 for one.
      if (static_cast<int>(text.size()) > kColumns + 1 - start.column) continue;
      SCOPED_TRACE(testing::Message() << "text of " << text.size() << " at " << start.line
                                      << "," << start.column << (start.pending ? " pending" : ""));
      Screen inLine = ScreenAt(start.line, start.column, start.pending);
      Screen general = inLine;
      // Colours other than those of the clear, so that storing a character without the colours in
      // force would show. Both screens must get the same setting.
      ScreenSetColours(inLine, 30, 4);
      ScreenSetColours(general, 30, 4);
      ASSERT_TRUE(ScreenWriteInLine(inLine, text));
      ScreenWrite(general, text);
      ExpectSameOutcome(inLine, general);
      // Holds even when a pending scroll was made first: that shows in scrolls, but the cells
      // written are not marked, so a caller cannot find them in dirtyLines.
      EXPECT_EQ(inLine.dirtyLines, 0u);
    }
  }
}

TEST(ScreenWriteInLine, RefusesWhatTheLineCannotTakeAndChangesNothing) {
  struct Case {
    const char* name;
    int column;
    bool pending;
    std::string text;
  };
  // Seven characters from column 75 would end in 81. The control codes stand at different places,
  // also behind characters that could be stored, so the whole text has to be checked before the
  // first cell is written.
  const Case cases[] = {
      {"nothing", 1, false, ""},
      {"past column 80", 75, false, "abcdefg"},
      {"a line end", 1, false, "ab\rc"},
      {"a bell", 1, false, "ab\x07"},
      {"a tab", 1, false, "\tx"},
      {"a cursor motion", 1, false, "x\x1c"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Screen screen = ScreenAt(24, test.column, test.pending);
    const Screen before = screen;
    EXPECT_FALSE(ScreenWriteInLine(screen, test.text));
    EXPECT_EQ(screen.cells, before.cells);
    EXPECT_EQ(screen.column, before.column);
    EXPECT_EQ(screen.bells, 0);
  }
}

TEST(ChangeTracking, ClearMarksEverythingAndForgetsScrolls) {
  Screen screen = ScreenAt(24, 1);
  ScreenWrite(screen, "\n\n\n");
  ScreenClear(screen);
  EXPECT_TRUE(ClearsTheScreen(UpdateOf(screen, false)));
  // The three scrolls are forgotten, since after a clear no line is left that they could have
  // moved.
  EXPECT_EQ(screen.scrolls, 0);
  EXPECT_EQ(screen.dirtyLines, (1u << kLines) - 1);
  for (const Span& span : screen.dirtySpans) EXPECT_EQ(span, (Span{1, kColumns}));
  ScreenWrite(screen, std::string(24, '\n'));
  EXPECT_EQ(screen.scrolls, 1);
  // Line 25 keeps its mark; the scroll brings line 24 in as a blank line.
  EXPECT_EQ(screen.dirtyLines, ((1u << kLines) - 1) & ~(1u << 23));
  // A scroll after the clear does not take back the clear, which stays in the update until
  // ClearChanges.
  EXPECT_TRUE(ClearsTheScreen(UpdateOf(screen, false)));
  screen.bells = 2;
  ClearChanges(screen);
  EXPECT_EQ(screen.dirtyLines, 0u);
  EXPECT_EQ(screen.scrolls, 0);
  EXPECT_FALSE(ClearsTheScreen(UpdateOf(screen, false)));
  EXPECT_EQ(screen.bells, 2);  // the caller sounds and counts them down
}

}  // namespace
