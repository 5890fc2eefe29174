#include "console/renderer.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kWindowBits = (1u << kWindowLines) - 1;
// The cursor column after a character went into column 80: a terminal wider than
// 80 columns has moved on, so only absolute motions are trusted from there.
constexpr int kColumnUnknown = 0;
// The PC palette's order (black, blue, green, cyan, red, magenta, brown, grey) in ANSI's.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
  uint8_t fg;
  uint8_t bg;
  bool blink;
};

struct Motion {
  std::string bytes;
  int throughFrom = 0;  // columns rewritten on the way, [throughFrom, throughTo)
  int throughTo = 0;
};

const CodePage& PageOf(const Renderer& renderer) {
  return renderer.codePage != nullptr ? *renderer.codePage : CodePageFor(437);
}

// What the terminal shows for a model byte; shown cells hold this, so that bytes
// that look alike compare equal.
uint8_t Face(const Renderer& renderer, uint8_t byte) {
  if (byte == 0) return ' ';
  return renderer.utf8 ? byte : renderer.charset->face[byte];
}

// What a model cell shows as: an unwritten blank is a blank whatever byte it holds.
uint8_t FaceOf(const Renderer& renderer, const Cell& model) {
  return model.unwritten ? ' ' : Face(renderer, model.ch);
}

std::string Glyph(const Renderer& renderer, uint8_t face) {
  if (!renderer.utf8) return renderer.charset->shown[face];
  return GlyphUtf8(PageOf(renderer), face);
}

// An unwritten blank shows only its background; a written cell shows everything.
bool Matches(const Renderer& renderer, const Cell& model, const Cell& shown) {
  if (model.unwritten) {
    return shown.ch == ' ' && shown.bg == model.bg && (renderer.blinks || !shown.blink);
  }
  if (shown.unwritten && shown.blink) return false;
  return shown.ch == Face(renderer, model.ch) && shown.fg == model.fg &&
         shown.bg == model.bg && shown.blink == model.blink;
}

std::string ForegroundCode(uint8_t fg) {
  return std::to_string(fg < 8 ? 30 + kAnsiColour[fg] : 90 + kAnsiColour[fg - 8]);
}

std::string BackgroundCode(uint8_t bg, bool bright = false) {
  return std::to_string((bright ? 100 : 40) + kAnsiColour[bg & 7]);
}

void SetPen(Renderer& renderer, Pen pen, std::string& out) {
  std::string codes;
  auto add = [&codes](const std::string& code) { codes += (codes.empty() ? "" : ";") + code; };
  const bool blinkChanged = pen.blink != renderer.blink;
  if (blinkChanged && renderer.blinks) add(pen.blink ? "5" : "25");
  if (pen.fg != renderer.fg) add(ForegroundCode(pen.fg));
  if (pen.bg != renderer.bg || (blinkChanged && !renderer.blinks)) {
    add(BackgroundCode(pen.bg, pen.blink && !renderer.blinks));
  }
  if (codes.empty()) return;
  out += "\x1b[" + codes + "m";
  renderer.fg = pen.fg;
  renderer.bg = pen.bg;
  renderer.blink = pen.blink;
}

Cell WrittenCell(const Renderer& renderer, uint8_t face) {
  return Cell{face, renderer.fg, renderer.bg, renderer.blink, false};
}

// A blank as a clear or a scroll leaves it on the terminal. Some terminals give it
// the blink in force, others never do: an unwritten blink here means "blink unknown".
Cell TerminalBlank(const Renderer& renderer) {
  return Cell{' ', renderer.fg, renderer.bg, renderer.blink, true};
}

std::string CursorPosition(int line, int column) {
  if (line == 1 && column == 1) return "\x1b[H";
  if (column == 1) return "\x1b[" + std::to_string(line) + "H";
  return "\x1b[" + std::to_string(line) + ";" + std::to_string(column) + "H";
}

std::string CursorForward(int count) {
  return count == 1 ? "\x1b[C" : "\x1b[" + std::to_string(count) + "C";
}

// Rewriting the cells between the cursor and the target, when the pen in force
// shows each of them as the model has it; empty when that is not so.
Motion WriteThrough(const Renderer& renderer, const Screen& screen, int line, int from, int to) {
  Motion motion{"", from, to};
  for (int column = from; column < to; ++column) {
    const Cell& model = CellAt(screen, line, column);
    const Cell rewritten = WrittenCell(renderer, FaceOf(renderer, model));
    if (!Matches(renderer, model, renderer.shown[line - 1][column - 1]) ||
        !Matches(renderer, model, rewritten)) {
      return Motion{};
    }
    motion.bytes += Glyph(renderer, rewritten.ch);
  }
  return motion;
}

void TakeIfShorter(Motion& best, Motion candidate) {
  if (!candidate.bytes.empty() && candidate.bytes.size() < best.bytes.size()) {
    best = std::move(candidate);
  }
}

// Rightwards from a known column: a forward motion, or the cells written through when
// that is shorter. Every absolute motion is longer, so none is built.
Motion Rightwards(const Renderer& renderer, const Screen& screen, int line, int from, int to) {
  Motion best{CursorForward(to - from)};
  TakeIfShorter(best, WriteThrough(renderer, screen, line, from, to));
  return best;
}

// The cheapest way along one line from column `from` (possibly unknown) to `to`.
Motion AlongLine(const Renderer& renderer, const Screen& screen, int line, int from, int to) {
  if (from == to) return Motion{};
  if (from != kColumnUnknown && to > from) return Rightwards(renderer, screen, line, from, to);
  if (to == 1) return Motion{"\r"};
  Motion best{CursorPosition(line, to)};
  TakeIfShorter(best, Motion{std::string("\r").append(CursorForward(to - 1))});
  if (from == kColumnUnknown) return best;
  if (to == from - 1) TakeIfShorter(best, Motion{"\b"});
  return best;
}

// The cheapest motion from the cursor to (line, column): along the same line; below it,
// line feeds (which never scroll inside the print window) and then along the line, or
// an absolute motion; above it, the absolute motion alone.
Motion CheapestMotion(const Renderer& renderer, const Screen& screen, int line, int column) {
  if (line == renderer.line) return AlongLine(renderer, screen, line, renderer.column, column);
  Motion absolute{CursorPosition(line, column)};
  if (line < renderer.line) return absolute;
  Motion down = AlongLine(renderer, screen, line, renderer.column, column);
  down.bytes.insert(0, std::string(line - renderer.line, '\n'));
  return down.bytes.size() < absolute.bytes.size() ? down : absolute;
}

void MoveTo(Renderer& renderer, const Screen& screen, int line, int column, std::string& out) {
  if (renderer.line == line && renderer.column == column) return;
  const Motion motion = CheapestMotion(renderer, screen, line, column);
  out += motion.bytes;
  for (int through = motion.throughFrom; through < motion.throughTo; ++through) {
    renderer.shown[line - 1][through - 1] =
        WrittenCell(renderer, FaceOf(renderer, CellAt(screen, line, through)));
  }
  renderer.line = line;
  renderer.column = column;
}

void DrawCell(Renderer& renderer, const Screen& screen, int line, int column, std::string& out) {
  const Cell& model = CellAt(screen, line, column);
  MoveTo(renderer, screen, line, column, out);
  // An unwritten blank needs only its background: the pen keeps the rest.
  if (model.unwritten) {
    SetPen(renderer, Pen{renderer.fg, model.bg, renderer.blink && renderer.blinks}, out);
  } else {
    SetPen(renderer, Pen{model.fg, model.bg, model.blink}, out);
  }
  const uint8_t face = FaceOf(renderer, model);
  out += Glyph(renderer, face);
  renderer.shown[line - 1][column - 1] = WrittenCell(renderer, face);
  renderer.column = column < kColumns ? column + 1 : kColumnUnknown;
}

void DrawLines(Renderer& renderer, const Screen& screen, uint32_t lines, std::string& out) {
  for (int line = 1; line <= kWindowLines; ++line) {
    if ((lines & (1u << (line - 1))) == 0) continue;
    // The row by reference: this loop runs for every cell of every changed line.
    const auto& row = screen.cells[line - 1];
    const auto& shownRow = renderer.shown[line - 1];
    for (int column = 1; column <= kColumns; ++column) {
      if (!Matches(renderer, row[column - 1], shownRow[column - 1])) {
        DrawCell(renderer, screen, line, column, out);
      }
    }
  }
}

// The terminal's whole screen blank in the colours of the model's clear, which
// line 25 keeps for the rest of the run.
void ClearTerminal(Renderer& renderer, const Screen& screen, std::string& out) {
  const Cell& colours = CellAt(screen, kLines, 1);
  // Without blinking, blanks show no blink: the clear's background stays dark.
  const bool blink = colours.blink && renderer.blinks;
  out += "\x1b[0;";
  if (blink) out += "5;";
  out += ForegroundCode(colours.fg) + ";" + BackgroundCode(colours.bg) + "m\x1b[2J\x1b[H";
  renderer.fg = colours.fg;
  renderer.bg = colours.bg;
  renderer.blink = blink;
  for (auto& row : renderer.shown) row.fill(TerminalBlank(renderer));
  renderer.line = 1;
  renderer.column = 1;
  renderer.known = true;
}

void ScrollTerminal(Renderer& renderer, const Screen& screen, std::string& out) {
  const int scrolls = std::min(screen.scrolls, kWindowLines);
  for (int i = 0; i < scrolls; ++i) {
    const int column = renderer.column == kColumnUnknown ? 1 : renderer.column;
    if (renderer.line != kWindowLines) MoveTo(renderer, screen, kWindowLines, column, out);
    out += '\n';
    for (int line = 1; line < kWindowLines; ++line) {
      renderer.shown[line - 1] = renderer.shown[line];
    }
    renderer.shown[kWindowLines - 1].fill(TerminalBlank(renderer));
  }
}

void PlaceCursor(Renderer& renderer, const Screen& screen, bool showCursor, std::string& out) {
  if (!showCursor) return;
  // A pending scroll keeps the output position at line 24, column 1.
  MoveTo(renderer, screen, screen.line, screen.column, out);
  if (!renderer.cursorVisible) out += "\x1b[?25h";
  renderer.cursorVisible = true;
}

void HideCursor(Renderer& renderer, bool showCursor, std::string& out) {
  if (showCursor || !renderer.cursorVisible) return;
  out += "\x1b[?25l";
  renderer.cursorVisible = false;
}

}  // namespace

std::string Render(Renderer& renderer, Screen& screen, bool showCursor) {
  std::string out;
  HideCursor(renderer, showCursor, out);
  uint32_t lines = screen.dirtyLines & kWindowBits;
  if (!renderer.known || screen.cleared) {
    ClearTerminal(renderer, screen, out);
    lines = kWindowBits;
  } else {
    ScrollTerminal(renderer, screen, out);
  }
  DrawLines(renderer, screen, lines, out);
  PlaceCursor(renderer, screen, showCursor, out);
  ClearChanges(screen);
  return out;
}

std::string Repaint(Renderer& renderer, Screen& screen, bool showCursor) {
  // Nothing of the terminal is trusted, the cursor's state neither: after a stop the
  // start sequence has hidden it, whatever the renderer last sent.
  std::string out = "\x1b[?25l\x1b[1;24r";
  renderer.cursorVisible = false;
  ClearTerminal(renderer, screen, out);
  DrawLines(renderer, screen, kWindowBits, out);
  PlaceCursor(renderer, screen, showCursor, out);
  ClearChanges(screen);
  return out;
}
