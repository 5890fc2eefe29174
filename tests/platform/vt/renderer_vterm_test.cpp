// The renderer's bytes fed into a terminal emulator set up like the real terminal:
// what the emulator then shows must be the model, cell by cell.
#include <vterm.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "codepage/codepage.h"
#include "platform/vt/renderer.h"
#include "tests/render_steps.h"
#include "tests/charsets.h"
#include "tests/vterm_emulator.h"
#include "console/screen.h"

using namespace vt;
using namespace platform;

namespace {

// Gives the emulator's palette index for a model foreground of 0 to 15. The lower eight go through
// the table; the bright ones look up their dark partner and add 8, so 14 becomes 8 +
// kAnsiForPc[6]. Blinking is not part of the number here: a cell keeps it in its own flag.
int AnsiForeground(int fg) { return fg < 8 ? kAnsiForPc[fg] : 8 + kAnsiForPc[fg - 8]; }

// Keeps the model, the renderer and the emulator in step: the renderer's bytes must all reach the
// emulator, in order, because each rendering builds on what the earlier ones left on the terminal.
// The constructor draws nothing, so a test starts with ScreenClear and Render.
struct Harness {
  explicit Harness(int codePage = 437, bool utf8 = true)
      : emulator(utf8), charset(PageItself(CodePageFor(codePage))) {
    renderer.codePage = &CodePageFor(codePage);
    renderer.terminal.utf8 = utf8;
    // The renderer holds a pointer to this harness's own member, so a copied harness would still
    // point into the one it was copied from.
    renderer.terminal.charset = &charset;
  }

  void Render(bool showCursor = false) {
    // Remembered for ExpectSame, which checks the cursor's position only after a rendering that
    // showed it.
    shown = showCursor;
    // The leading :: is needed because this member hides the renderer's function of the same name.
    emulator.Feed(::Render(renderer, screen, showCursor));
  }
  void Write(std::string_view text) {
    ScreenWrite(screen, text);
    Render();
  }

  Emulator emulator;
  TerminalCharset charset;  // without UTF-8, a terminal that takes the code page's bytes
  Screen screen;
  Renderer renderer;
  bool shown = false;
};

// An unwritten cell and byte 0 both count as a blank; any other byte is looked up in the glyph
// table of the renderer's code page.
char32_t ExpectedCodePoint(const Harness& harness, const Cell& cell) {
  if (cell.unwritten || cell.ch == 0) return U' ';
  return harness.renderer.codePage->glyphs[cell.ch];
}

// Compares every cell of the emulator with the model; returns false at the first difference.
bool SameCells(const Harness& harness, std::string& where) {
  for (int line = 1; line <= kLines; ++line) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& model = CellAt(harness.screen, line, column);
      const VTermScreenCell shown = harness.emulator.CellAt(line, column);
      // The emulator reports 0 for a cell that was erased and never drawn. Taking it as a space
      // lets the renderer choose freely between erasing and writing blanks.
      const char32_t point = shown.chars[0] == 0 ? U' ' : shown.chars[0];
      // Glyph and background must agree in every cell. The colour's kind is tested before its
      // index, since the index means something only for an indexed colour.
      bool same = point == ExpectedCodePoint(harness, model) &&
                  VTERM_COLOR_IS_INDEXED(&shown.bg) && shown.bg.indexed.idx == kAnsiForPc[model.bg];
      // Blink and foreground cannot be seen on an unwritten blank, and the renderer may leave them
      // different there, as after a scroll under the highlight.
      if (!model.unwritten) {
        same = same && shown.attrs.blink == model.blink && VTERM_COLOR_IS_INDEXED(&shown.fg) &&
               shown.fg.indexed.idx == AnsiForeground(model.fg);
      }
      if (!same) {
        where = "line " + std::to_string(line) + " column " + std::to_string(column) +
                ": model byte " + std::to_string(model.ch) + (model.unwritten ? " unwritten" : "") +
                " blink " + std::to_string(model.blink) + ", emulator U+" +
                std::to_string(static_cast<uint32_t>(point)) + " blink " +
                std::to_string(shown.attrs.blink);
        return false;
      }
    }
  }
  return true;
}

void ExpectCursorAtOutputPosition(const Harness& harness) {
  // A pending scroll's output position is line 24, column 1, as the model keeps it.
  EXPECT_EQ(harness.emulator.Cursor(), std::make_pair(harness.screen.line, harness.screen.column));
}

void ExpectSame(const Harness& harness) {
  std::string where;
  EXPECT_TRUE(SameCells(harness, where)) << where;
  // With the cursor hidden the renderer may put off a move: a line end alone sends nothing until
  // text follows. The two positions need to agree only while the cursor shows.
  if (harness.shown) ExpectCursorAtOutputPosition(harness);
}

// One operation on the model: a text to write, or a colour setting, or a clear.
struct Op {
  std::string text;
  int foreground = -1;  // a colour setting when 0 or more
  bool clear = false;
};

Op Text(std::string text) { return Op{std::move(text)}; }
Op Colours(int foreground) { return Op{"", foreground}; }
Op Clear() { return Op{"", -1, true}; }

// Changes the model alone; the caller renders, so several operations can pile up first. A clear
// wins over a colour, and a colour over a text.
void Apply(Harness& harness, const Op& op) {
  if (op.clear) {
    ScreenClear(harness.screen);
  } else if (op.foreground >= 0) {
    // Only 30, a blinking 14, gets a background other than 0, which puts coloured backgrounds
    // among the cases too.
    ScreenSetColours(harness.screen, op.foreground, op.foreground == 30 ? 4 : 0);
  } else {
    ScreenWrite(harness.screen, op.text);
  }
}

struct FixedCase {
  const char* name;
  int codePage;
  std::vector<Op> ops;  // each applied and rendered on its own
};

TEST(RendererVterm, FixedSequencesShowAsTheModel) {
  const std::string fullRow(80, 'x');
  const std::string greek = "\x80\x91\xe0\x98\xaa\xab";
  const std::string lastLine(23, '\n');
  const FixedCase cases[] = {
      {"full row then line end", 437, {Text(fullRow), Text("\r"), Text("after")}},
      {"full row on line 24 then line end", 437,
       {Text(lastLine), Text(fullRow), Text("\r"), Text("next")}},
      {"text ending in column 80 of line 24, more text", 437,
       {Text(lastLine + std::string(70, ' ')), Text("0123456789"), Text("z")}},
      {"highlight scrolling", 437,
       {Colours(23), Text(std::string(30, '\n')), Text("blinking"), Text("\n\n\n"), Colours(7),
        Text("plain")}},
      {"greek glyphs", 737, {Text(greek), Text(std::string(24, '\n')), Text(greek + greek)}},
      {"tab stops", 437,
       {Text("a\tb\tc"), Text(std::string(72, '-') + "\tX"), Text(std::string(10, '\t') + "T")}},
      {"erase at column 1", 437,
       {Text(fullRow), Text("\x1d \x1d"), Text("\x1d \x1d"), Text("y")}},
      {"cursor codes", 437,
       {Text("abc\x1e\x1e" "def\x0b" "home\x1f\x1f\x1c\x1c" "X"), Text("\x0c" "after clear")}},
      {"controls as glyphs and byte 0", 437,
       {Text(std::string("\x01\x02\x00\x7f\x1b", 5)), Text("\x08\x0e")}},
      {"clear in other colours", 437,
       {Text("old"), Colours(30), Clear(), Text("new"), Colours(7), Text("\rplain")}},
  };
  for (const FixedCase& test : cases) {
    SCOPED_TRACE(test.name);
    Harness harness(test.codePage);
    ScreenClear(harness.screen);
    harness.Render();
    for (const Op& op : test.ops) {
      Apply(harness, op);
      // The cursor is shown after each operation, so ExpectSame checks its position every time as
      // well as the cells.
      harness.Render(true);
      ExpectSame(harness);
    }
  }
}

TEST(RendererVterm, ListingPagesShowAsTheModel) {
  Harness harness;
  ScreenClear(harness.screen);
  harness.Render();
  int index = 2;
  for (int page = 0; page < 3; ++page) {
    ScreenSetColours(harness.screen, 23, 0);
    harness.Write("DEiKTHS");
    harness.Write("\r");
    // A row fills the line exactly: 8 columns of index and 8 fields of 9 make 80. The next row
    // therefore follows without a line end. With the heading and the prompt a page takes 24 lines,
    // so later pages scroll in.
    for (int row = 0; row < 22; ++row, index += 8) {
      ScreenSetColours(harness.screen, 23, 0);
      harness.Write(std::string(7 - std::to_string(index).size(), ' ') + std::to_string(index) + " ");
      ScreenSetColours(harness.screen, 7, 0);
      for (int field = 0; field < 8; ++field) {
        harness.Write(std::string(7 - std::to_string(row * field).size(), ' ') + " " +
                      std::to_string(row * field) + " ");
      }
      ExpectSame(harness);
    }
    ScreenWrite(harness.screen, std::string(58, 'P'));
    harness.Render(true);
    ExpectSame(harness);
    harness.Write("\r");
    ExpectSame(harness);
  }
}

std::string RandomText(std::mt19937& random) {
  // Repeated entries raise the odds: 29 comes up three times in twelve and 9 twice.
  static constexpr char kControls[] = {7, 9, 10, 13, 11, 28, 29, 30, 31, 29, 29, 9};
  const int length = std::uniform_int_distribution<int>(0, 40)(random);
  std::string text;
  for (int i = 0; i < length; ++i) {
    const int choice = std::uniform_int_distribution<int>(0, 19)(random);
    if (choice < 12) {
      text += static_cast<char>(std::uniform_int_distribution<int>('0', 'z')(random));
    } else if (choice < 14) {
      text += ' ';
    } else if (choice < 18) {
      text += kControls[std::uniform_int_distribution<size_t>(0, sizeof kControls - 1)(random)];
    } else if (choice < 19) {
      text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    } else {
      // Long runs make lines wrap and the window scroll.
      text += std::string(static_cast<size_t>(length) * 3, 'w');
    }
  }
  return text;
}

Op RandomOp(std::mt19937& random) {
  // The values from 16 up are blinking colours: 23 is 7, 30 is 14 and 16 is 0, each with blink.
  static constexpr int kForegrounds[] = {7, 23, 15, 30, 2, 16};
  const int choice = std::uniform_int_distribution<int>(0, 199)(random);
  // A clear comes once in 200 operations on average and a colour 29 times, so text has time to
  // build up and scroll between clears.
  if (choice == 0) return Clear();
  if (choice < 30) {
    return Colours(kForegrounds[std::uniform_int_distribution<int>(0, 5)(random)]);
  }
  return Text(RandomText(random));
}

TEST(RendererVterm, RandomOperationsShowAsTheModel) {
  for (const int codePage : {437, 737}) {
    SCOPED_TRACE(codePage);
    // A fixed seed repeats the same operations on each run with the same standard library, so a
    // reported step can be found again.
    std::mt19937 random(static_cast<unsigned>(codePage));
    Harness harness(codePage);
    ScreenClear(harness.screen);
    harness.Render();
    for (int step = 0; step < 5000; ++step) {
      const Op op = RandomOp(random);
      Apply(harness, op);
      harness.Render(std::uniform_int_distribution<int>(0, 2)(random) == 0);
      ExpectSame(harness);
      // The expectations in ExpectSame do not end the test. Stopping here keeps one difference
      // from being reported again at each later step.
      if (::testing::Test::HasFailure()) {
        FAIL() << "after step " << step << ", text of " << op.text.size() << " bytes";
      }
    }
  }
}

// Texts written as the display writes them: within the line and with the cursor hidden,
// drawn from their own cells alone; everything else as before.
TEST(RendererVterm, TextsDrawnInLineShowAsTheModel) {
  for (const int codePage : {437, 737}) {
    SCOPED_TRACE(codePage);
    std::mt19937 random(static_cast<unsigned>(codePage) + 1);
    Harness harness(codePage);
    ScreenClear(harness.screen);
    harness.Render();
    int inLine = 0;
    for (int step = 0; step < 8000; ++step) {
      Op op = RandomOp(random);
      // Mostly the listing's kind of text: a few characters that fit the line.
      if (!op.text.empty() && std::uniform_int_distribution<int>(0, 2)(random) != 0) {
        op.text = op.text.substr(0, std::uniform_int_distribution<size_t>(1, 10)(random));
      }
      // Taken before the write, which moves the output position: RenderInLine needs the place
      // where the text began.
      const int line = harness.screen.line;
      const int from = harness.screen.column;
      // The order of these conditions matters. ScreenWriteInLine changes the model, so it comes
      // last, once the in-line path is known to be open. When it returns false, the other branch
      // writes the whole text, which relies on the refusal having left the model alone.
      if (!op.text.empty() && !harness.shown && RendersInLine(harness.renderer) &&
          ScreenWriteInLine(harness.screen, op.text)) {
        harness.emulator.Feed(RenderInLine(harness.renderer, harness.screen, line, from, op.text));
        ++inLine;
      } else {
        Apply(harness, op);
        harness.Render(std::uniform_int_distribution<int>(0, 3)(random) == 0);
      }
      ExpectSame(harness);
      if (::testing::Test::HasFailure()) FAIL() << "after step " << step;
    }
    // Without this the test could pass while nearly every text took the general path. The count
    // starts afresh for each code page.
    EXPECT_GT(inLine, 1000);
  }
}

TEST(RendererVterm, RenderingEveryFewOperationsShowsTheModel) {
  std::mt19937 random(99);
  Harness harness;
  ScreenClear(harness.screen);
  harness.Render();
  for (int step = 0; step < 3000; ++step) {
    Apply(harness, RandomOp(random));
    // Up to seven operations reach the renderer as one change, so it must cope with scrolls,
    // clears and colours that came between two renderings.
    if (step % 7 != 0) continue;
    harness.Render(step % 2 == 0);
    ExpectSame(harness);
    if (::testing::Test::HasFailure()) FAIL() << "after step " << step;
  }
}

TEST(RendererVterm, WithoutUtf8EveryByteTakesOneCell) {
  Harness harness(437, false);
  ScreenClear(harness.screen);
  harness.Render();
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) {
    const bool control = byte == 7 || byte == 9 || byte == 10 || byte == 11 || byte == 12 ||
                         byte == 13 || (byte >= 28 && byte <= 31);
    // Leaves out the ten bytes that the model obeys as controls; the other 246 should each fill
    // one cell.
    if (!control) bytes += static_cast<char>(byte);
  }
  for (int pass = 0; pass < 12; ++pass) {
    SCOPED_TRACE(pass);
    // Each pass starts 7 bytes later, so the bytes fall in other columns. The last starts at 77,
    // well within the 246.
    ScreenWrite(harness.screen, bytes.substr(static_cast<size_t>(pass) * 7));
    harness.Render(true);
    // A byte that the terminal swallowed or obeyed would leave its cursor off the model's
    // position.
    ExpectCursorAtOutputPosition(harness);
  }
  // Wherever the model holds printable ASCII the terminal shows that very character.
  for (int line = 1; line <= kWindowLines; ++line) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& model = CellAt(harness.screen, line, column);
      // Other bytes may go out as a substitute, such as a question mark for byte 1, so the model's
      // byte says nothing certain about the terminal's cell.
      if (model.unwritten || model.ch < 0x21 || model.ch > 0x7E) continue;
      ASSERT_EQ(harness.emulator.CellAt(line, column).chars[0], model.ch)
          << "line " << line << " column " << column;
    }
  }
}

TEST(RendererVterm, RepaintRestoresAGarbledTerminal) {
  std::mt19937 random(7);
  Harness harness(737);
  ScreenClear(harness.screen);
  harness.Render();
  for (int step = 0; step < 300; ++step) Apply(harness, RandomOp(random));
  harness.Render(true);
  // A resize may leave anything on the terminal, attributes and scroll region included.
  harness.emulator.Feed("\x1b[r\x1b[1;5;44mgarbage\x1b[10;10Hmore\r\n\n\n");
  // The garbage went past the renderer, whose record of the terminal is now wrong; Render would
  // send only differences from that record. This feed also bypasses Harness::Render, so the cursor
  // is checked because the rendering before it had shown it.
  harness.emulator.Feed(Repaint(harness.renderer, harness.screen, true));
  ExpectSame(harness);
}

}  // namespace
