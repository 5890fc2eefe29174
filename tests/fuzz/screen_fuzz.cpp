// Arbitrary texts and operations on the screen model, rendered into libvterm set up as
// the terminal layer sets up the real terminal. After every step the model keeps its
// invariants; after every rendering the emulator shows exactly the model.
#include <fuzzer/FuzzedDataProvider.h>
#include <vterm.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codepage/codepage.h"
#include "platform/vt/renderer.h"
#include "tests/render_steps.h"
#include "console/screen.h"
#include "tests/vterm_emulator.h"

using platform::Cell;
using platform::kColumns;
using platform::kLines;
using platform::kWindowLines;
using platform::Row;
using vt::Renderer;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IndexedAs(const VTermColor& colour, int index) {
  return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == index;
}

// A blank laid by a clear or a scroll shows only its background; a written cell all of it.
bool Shows(const VTermScreenCell& shown, const CodePage& page, const Cell& model) {
  const char32_t point = shown.chars[0] == 0 ? U' ' : shown.chars[0];
  const char32_t expected = model.unwritten || model.ch == 0 ? U' ' : page.glyphs[model.ch];
  if (point != expected || !IndexedAs(shown.bg, kAnsiForPc[model.bg])) return false;
  if (model.unwritten) return true;
  const int foreground = model.fg < 8 ? kAnsiForPc[model.fg] : 8 + kAnsiForPc[model.fg - 8];
  return IndexedAs(shown.fg, foreground) && (shown.attrs.blink != 0) == model.blink;
}

// The model as the last check saw it. A line the emulator only moved since then still
// matches the model's line it came from, so it is read back only where the model differs.
struct LastCheck {
  std::array<std::array<Cell, kColumns>, kLines> rows{};
  bool done = false;
};

bool SameRow(const std::array<Cell, kColumns>& a, const std::array<Cell, kColumns>& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

void CheckLine(const Emulator& emulator, const CodePage& page, const Screen& screen, int line) {
  const Row& row = screen.cells.Line(line);
  std::array<VTermScreenCell, kColumns> shown;
  emulator.RowAt(line, shown);
  for (int column = 0; column < kColumns; ++column) Check(Shows(shown[column], page, row[column]));
}

void CheckShown(Emulator& emulator, const CodePage& page, const Screen& screen,
                bool showCursor, LastCheck& last) {
  const std::array<int, kLines> held = emulator.TakeChanges();
  // The first check of an input reads every line; later ones what moved or changed.
  const bool everyLine = !last.done;
  for (int line = 1; line <= kLines; ++line) {
    const int was = held[line - 1];
    const bool same = was >= 0 && SameRow(screen.cells.Line(line), last.rows[was]);
    if (everyLine || !same) CheckLine(emulator, page, screen, line);
  }
  for (int line = 1; line <= kLines; ++line) last.rows[line - 1] = screen.cells.Line(line);
  last.done = true;
  Check(emulator.cursorVisible == showCursor);
  if (!showCursor) return;
  const auto [line, column] = emulator.Cursor();
  // While a scroll is pending the output position, and so the cursor, is line 24, column 1.
  Check(line == screen.line);
  Check(column == screen.column);
}

// Line 25 is a row of blanks in one colour, which only a clear (since the last
// rendering) can have changed.
void CheckModel(const Screen& screen, std::array<Cell, kColumns>& lastLine) {
  Check(screen.line >= 1 && screen.line <= kWindowLines);
  Check(screen.column >= 1 && screen.column <= kColumns);
  Check(!screen.scrollPending || (screen.line == kWindowLines && screen.column == 1));
  const std::array<Cell, kColumns>& line25 = screen.cells.Line(kLines);
  for (const Cell& cell : line25) Check(cell.unwritten && cell.ch == ' ' && cell == line25[0]);
  Check(SameRow(line25, lastLine) || platform::ClearsTheScreen(UpdateOf(screen, false)));
  lastLine = line25;
}

bool HasControlCode(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31)) return true;
  }
  return false;
}

// PrintText's placement: the line-fit rule, then the text. A text of at most 80 plain
// characters then lies on one line.
void Print(Screen& screen, const std::string& text) {
  const bool fresh = NeedsNewLine(screen, text.size());
  if (fresh) ScreenWrite(screen, "\r");
  if (text.empty()) return;
  const int line = screen.scrollPending ? kWindowLines : screen.line;
  const int column = screen.scrollPending ? 1 : screen.column;
  ScreenWrite(screen, text);
  if (text.size() > static_cast<size_t>(kColumns) || HasControlCode(text)) return;
  Check(column + static_cast<int>(text.size()) - 1 <= kColumns);
  const Row& row = screen.cells.Line(line);
  for (size_t i = 0; i < text.size(); ++i) {
    Check(row[column - 1 + i].ch == static_cast<uint8_t>(text[i]));
  }
}

// As the display writes most texts: one that lands within the line is drawn from its own
// cells at once, on a terminal brought up to date before it, as after every operation of
// the display. False, the text not written, for any other text.
bool WriteInLine(Screen& screen, Renderer& renderer, Emulator& emulator, bool showCursor,
                 const std::string& text) {
  emulator.Feed(Render(renderer, screen, showCursor));
  const int line = screen.line;
  const int from = screen.column;
  if (showCursor || !RendersInLine(renderer) || !ScreenWriteInLine(screen, text)) return false;
  emulator.Feed(RenderInLine(renderer, screen, line, from, text));
  return true;
}

// Text, line ends, cursor moves, attributes and a reset scroll region, as a shell or
// another program might leave them.
std::string Garbage(const std::string& seed) {
  static constexpr const char* kPieces[] = {"\r\n", "\x1b[r", "\x1b[1;5;44m", "\x1b[10;10H",
                                            "\x1b[0m", "\x1b[2J", "\n\n\n", "\x1b[K"};
  std::string bytes;
  for (char c : seed) {
    const auto byte = static_cast<uint8_t>(c);
    bytes += byte < 0x20 ? std::string(kPieces[byte % 8]) : std::string(1, static_cast<char>(0x20 + byte % 0x5F));
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const CodePage& page = CodePageFor(input.ConsumeBool() ? 737 : 437);
  Screen screen;
  Renderer renderer;
  renderer.codePage = &page;
  // One emulator for the run: a fresh one per input would cost more than the input.
  static Emulator emulator;
  emulator.Reset();
  // As the program starts: the screen cleared in the colours in force.
  ScreenClear(screen);
  std::array<Cell, kColumns> lastLine = screen.cells.Line(kLines);
  bool showCursor = false;
  LastCheck last;
  emulator.Feed(Render(renderer, screen, showCursor));
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 10)) {
      case 0:
        ScreenClear(screen);
        break;
      case 1: {
        const int foreground = input.ConsumeIntegralInRange(-1, 32);
        const int background = input.ConsumeIntegralInRange(-1, 16);
        const bool valid = foreground >= 0 && foreground <= 31 && background >= 0 &&
                           background <= 15;
        Check(ScreenSetColours(screen, foreground, background) == valid);
        break;
      }
      case 2:
        showCursor = input.ConsumeBool();
        emulator.Feed(Render(renderer, screen, showCursor));
        CheckShown(emulator, page, screen, showCursor, last);
        break;
      case 3: {
        // A resize may leave anything on the terminal; the repaint must put it right.
        emulator.Feed(Garbage(input.ConsumeRandomLengthString(60)));
        showCursor = input.ConsumeBool();
        emulator.Feed(Repaint(renderer, screen, showCursor));
        CheckShown(emulator, page, screen, showCursor, last);
        break;
      }
      case 4:
        Print(screen, input.ConsumeRandomLengthString(120));
        break;
      case 5:
        // A long run: lines wrap and the window scrolls.
        ScreenWrite(screen, std::string(input.ConsumeIntegralInRange(0, 400),
                                        static_cast<char>(input.ConsumeIntegral<uint8_t>())));
        break;
      case 6: {
        const std::string text = input.ConsumeRandomLengthString(90);
        if (WriteInLine(screen, renderer, emulator, showCursor, text)) {
          CheckShown(emulator, page, screen, showCursor, last);
        } else {
          ScreenWrite(screen, text);
        }
        break;
      }
      default:
        ScreenWrite(screen, input.ConsumeRandomLengthString(160));
        break;
    }
    CheckModel(screen, lastLine);
  }
  emulator.Feed(Render(renderer, screen, showCursor));
  CheckShown(emulator, page, screen, showCursor, last);
  return 0;
}
