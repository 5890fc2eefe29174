#include "platform/vt/renderer.h"

// Every sequence the renderer sends, besides the glyphs themselves:
//   ESC[l;cH       the cursor to line l, column c (ESC[H for 1,1; ESC[lH for column 1)
//   ESC[nC         the cursor n columns right (ESC[C for one)
//   CR, LF, BS     column 1, the line below (a scroll on line 24), one column left
//   ESC[...m       the pen: 0 reset, 5 and 25 blink on and off, 30-37 and 90-97 the
//                  foreground, 40-47 the background, 100-107 the bright background that
//                  stands for the blink where the terminal does not blink
//   ESC[2J         the clear, in the pen of the model's clear
//   ESC[?25h       cursor shown; ESC[?25l cursor hidden
//   ESC[1;24r      the print window as the scroll region again, in a repaint

#include <algorithm>
#include <bit>
#include <charconv>

namespace vt {
namespace {

using platform::Cell;
using platform::kColumns;
using platform::kLines;
using platform::kWindowBits;
using platform::kWindowLines;
using platform::Row;
using platform::ScreenUpdate;
using platform::Span;

// The cursor column after a character went into column 80: a terminal wider than
// 80 columns has moved on, so only absolute motions are trusted from there.
constexpr int kColumnUnknown = 0;

struct Pen {
  uint8_t fg;
  uint8_t bg;
  bool blink;
};

// A few bytes built in place. The longest motion built, line feeds down the whole
// window and a step along the line, fits; one that wins is at most 8 bytes. Left
// uninitialised: several are built for every cursor motion.
struct ShortBytes {
  std::array<char, 40> data;
  size_t size = 0;
  void Add(std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(size));
    size += bytes.size();
  }
  void AddRepeated(char byte, size_t count) {
    std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(size), count, byte);
    size += count;
  }
  void AddNumber(int number) {
    char* end = std::to_chars(data.data() + size, data.data() + data.size(), number).ptr;
    size = static_cast<size_t>(end - data.data());
  }
  std::string_view View() const { return {data.data(), size}; }
};

struct Motion {
  ShortBytes bytes;
  int throughFrom = 0;  // columns rewritten on the way, [throughFrom, throughTo)
  int throughTo = 0;
};

const Cell& ModelCell(const ScreenUpdate& screen, int line, int column) {
  return screen.rows->Line(line)[column - 1];
}

// Room for a glyph in UTF-8: at most 3 bytes, every glyph being in the BMP.
struct GlyphRoom {
  std::array<char, 4> bytes;
};

const CodePage& PageOf(const Renderer& renderer) {
  return renderer.codePage != nullptr ? *renderer.codePage : CodePageFor(437);
}

// What the terminal shows for a model byte; shown cells hold this, so that bytes
// that look alike compare equal.
uint8_t Face(const Renderer& renderer, uint8_t byte) {
  if (byte == 0) return ' ';
  return renderer.terminal.utf8 ? byte : renderer.terminal.charset->face[byte];
}

// What a model cell shows as: an unwritten blank is a blank whatever byte it holds.
uint8_t FaceOf(const Renderer& renderer, const Cell& model) {
  return model.unwritten ? ' ' : Face(renderer, model.ch);
}

// Printable ASCII is its own glyph in UTF-8, in both code pages.
bool IsOwnGlyph(const Renderer& renderer, uint8_t face) {
  return renderer.terminal.utf8 && face >= 0x20 && face < 0x7F;
}

// The bytes that show a face: the character set's own, or the glyph in UTF-8 made in `room`.
std::string_view GlyphOf(const Renderer& renderer, uint8_t face, GlyphRoom& room) {
  if (!renderer.terminal.utf8) return renderer.terminal.charset->shown[face];
  if (IsOwnGlyph(renderer, face)) {
    room.bytes[0] = static_cast<char>(face);
    return {room.bytes.data(), 1};
  }
  const size_t size = GlyphUtf8(PageOf(renderer), face).copy(room.bytes.data(), room.bytes.size());
  return {room.bytes.data(), size};
}

// Every byte of the text shows as itself.
bool AreOwnGlyphs(const Renderer& renderer, std::string_view text) {
  for (const char byte : text) {
    if (!IsOwnGlyph(renderer, static_cast<uint8_t>(byte))) return false;
  }
  return true;
}

// An unwritten blank shows only its background; a written cell shows everything.
bool Matches(const Renderer& renderer, const Cell& model, const Cell& shown) {
  if (model.unwritten) {
    return shown.ch == ' ' && shown.bg == model.bg && (renderer.terminal.blinks || !shown.blink);
  }
  if (shown.unwritten && shown.blink) return false;
  return shown.ch == Face(renderer, model.ch) && shown.fg == model.fg &&
         shown.bg == model.bg && shown.blink == model.blink;
}

void AppendNumber(std::string& out, int number) {
  char text[12];
  out.append(text, std::to_chars(text, text + sizeof text, number).ptr);
}

int ForegroundCode(uint8_t fg) { return fg < 8 ? 30 + kAnsiColourOfPc[fg] : 90 + kAnsiColourOfPc[fg - 8]; }

int BackgroundCode(uint8_t bg, bool bright = false) {
  return (bright ? 100 : 40) + kAnsiColourOfPc[bg & 7];
}

// The pen by reference: built in bytes and read as a word, it would stall the store forwarding.
void ChangePen(Renderer& renderer, const Pen& pen, std::string& out) {
  const size_t start = out.size();
  auto add = [&out, start](int code) {
    out += out.size() == start ? "\x1b[" : ";";
    AppendNumber(out, code);
  };
  const bool blinkChanged = pen.blink != renderer.blink;
  if (blinkChanged && renderer.terminal.blinks) add(pen.blink ? 5 : 25);
  if (pen.fg != renderer.fg) add(ForegroundCode(pen.fg));
  if (pen.bg != renderer.bg || (blinkChanged && !renderer.terminal.blinks)) {
    add(BackgroundCode(pen.bg, pen.blink && !renderer.terminal.blinks));
  }
  if (out.size() == start) return;
  out += 'm';
  renderer.fg = pen.fg;
  renderer.bg = pen.bg;
  renderer.blink = pen.blink;
}

bool IsPenInForce(const Renderer& renderer, const Pen& pen) {
  return pen.blink == renderer.blink && pen.fg == renderer.fg && pen.bg == renderer.bg;
}

// An unwritten blank needs only its background: the pen keeps the rest.
Pen PenFor(const Renderer& renderer, const Cell& model) {
  if (model.unwritten) {
    return Pen{renderer.fg, model.bg, renderer.blink && renderer.terminal.blinks};
  }
  return Pen{model.fg, model.bg, model.blink};
}

Cell WrittenCell(const Renderer& renderer, uint8_t face) {
  return Cell{face, renderer.fg, renderer.bg, renderer.blink, false};
}

// A blank as a clear or a scroll leaves it on the terminal. Some terminals give it
// the blink in force, others never do: an unwritten blink here means "blink unknown".
Cell TerminalBlank(const Renderer& renderer) {
  return Cell{' ', renderer.fg, renderer.bg, renderer.blink, true};
}

Motion Bytes(std::string_view bytes) {
  Motion motion;
  motion.bytes.Add(bytes);
  return motion;
}

Motion CursorPosition(int line, int column) {
  Motion motion = Bytes("\x1b[");
  if (line != 1 || column != 1) motion.bytes.AddNumber(line);
  if (column != 1) {
    motion.bytes.Add(";");
    motion.bytes.AddNumber(column);
  }
  motion.bytes.Add("H");
  return motion;
}

void AddCursorForward(ShortBytes& bytes, int count) {
  bytes.Add("\x1b[");
  if (count != 1) bytes.AddNumber(count);
  bytes.Add("C");
}

// Rewriting the cells between the cursor and the target, when the pen in force
// shows each of them as the model has it; empty when that is not so, or when it
// would take `limit` bytes or more.
Motion WriteThrough(const Renderer& renderer, const ScreenUpdate& screen, int line, int from, int to,
                    size_t limit) {
  Motion motion;
  motion.throughFrom = from;
  motion.throughTo = to;
  for (int column = from; column < to; ++column) {
    const Cell& model = ModelCell(screen, line, column);
    const Cell rewritten = WrittenCell(renderer, FaceOf(renderer, model));
    if (!Matches(renderer, model, renderer.shown.Line(line)[column - 1]) ||
        !Matches(renderer, model, rewritten)) {
      return Motion{};
    }
    GlyphRoom room;
    const std::string_view glyph = GlyphOf(renderer, rewritten.ch, room);
    if (motion.bytes.size + glyph.size() >= limit) return Motion{};
    motion.bytes.Add(glyph);
  }
  return motion;
}

void TakeIfShorter(Motion& best, const Motion& candidate) {
  if (candidate.bytes.size != 0 && candidate.bytes.size < best.bytes.size) best = candidate;
}

// Rightwards from a known column: a forward motion, or the cells written through when
// that is shorter. Every absolute motion is longer, so none is built.
Motion Rightwards(const Renderer& renderer, const ScreenUpdate& screen, int line, int from, int to) {
  Motion best;
  AddCursorForward(best.bytes, to - from);
  TakeIfShorter(best, WriteThrough(renderer, screen, line, from, to, best.bytes.size));
  return best;
}

// The cheapest way along one line from column `from` (possibly unknown) to `to`.
Motion AlongLine(const Renderer& renderer, const ScreenUpdate& screen, int line, int from, int to) {
  if (from == to) return Motion{};
  if (from != kColumnUnknown && to > from) return Rightwards(renderer, screen, line, from, to);
  if (to == 1) return Bytes("\r");
  Motion best = CursorPosition(line, to);
  Motion back = Bytes("\r");
  AddCursorForward(back.bytes, to - 1);
  TakeIfShorter(best, back);
  if (from == kColumnUnknown) return best;
  if (to == from - 1) TakeIfShorter(best, Bytes("\b"));
  return best;
}

// The cheapest motion from the cursor to (line, column): along the same line; below it,
// line feeds (which never scroll inside the print window) and then along the line, or
// an absolute motion; above it, the absolute motion alone.
Motion CheapestMotion(const Renderer& renderer, const ScreenUpdate& screen, int line, int column) {
  if (line == renderer.line) return AlongLine(renderer, screen, line, renderer.column, column);
  const Motion absolute = CursorPosition(line, column);
  if (line < renderer.line) return absolute;
  const Motion along = AlongLine(renderer, screen, line, renderer.column, column);
  Motion down;
  down.bytes.AddRepeated('\n', static_cast<size_t>(line - renderer.line));
  down.bytes.Add(along.bytes.View());
  down.throughFrom = along.throughFrom;
  down.throughTo = along.throughTo;
  return down.bytes.size < absolute.bytes.size ? down : absolute;
}

void Travel(Renderer& renderer, const ScreenUpdate& screen, int line, int column, std::string& out) {
  const Motion motion = CheapestMotion(renderer, screen, line, column);
  out.append(motion.bytes.View());
  for (int through = motion.throughFrom; through < motion.throughTo; ++through) {
    renderer.shown.Line(line)[through - 1] =
        WrittenCell(renderer, FaceOf(renderer, ModelCell(screen, line, through)));
  }
  renderer.line = line;
  renderer.column = column;
}

// Most cells are drawn where the cursor stands: that check stays inline.
void MoveTo(Renderer& renderer, const ScreenUpdate& screen, int line, int column, std::string& out) {
  if (renderer.line != line || renderer.column != column) Travel(renderer, screen, line, column, out);
}

// The cells of one line from `from` to `to` that differ from what the terminal shows, in
// any pen and glyph.
void DrawCells(Renderer& renderer, const ScreenUpdate& screen, int line, int from,
                                 int to, std::string& out) {
  const Row& row = screen.rows->Line(line);
  Row& shownRow = renderer.shown.Line(line);
  for (int column = from; column <= to; ++column) {
    const Cell& model = row[column - 1];
    if (Matches(renderer, model, shownRow[column - 1])) continue;
    MoveTo(renderer, screen, line, column, out);
    const Pen pen = PenFor(renderer, model);
    if (!IsPenInForce(renderer, pen)) ChangePen(renderer, pen, out);
    const uint8_t face = FaceOf(renderer, model);
    if (IsOwnGlyph(renderer, face)) {
      out += static_cast<char>(face);
    } else {
      GlyphRoom room;
      out.append(GlyphOf(renderer, face, room));
    }
    shownRow[column - 1] = WrittenCell(renderer, face);
    renderer.column = column < kColumns ? column + 1 : kColumnUnknown;
  }
}

// The cells of one line from span.from to span.to that differ from what the terminal shows.
void DrawSpan(Renderer& renderer, const ScreenUpdate& screen, int line, Span span, std::string& out) {
  DrawCells(renderer, screen, line, span.from, span.to, out);
}

// The lines drawn whole: after a clear of the terminal every line of the window, after
// scrolls the lines they brought in where the terminal's blanks do not show the model's.
uint32_t WholeLines(const Renderer& renderer, const ScreenUpdate& screen, bool whole) {
  if (whole) return kWindowBits;
  if (screen.scrolls == 0 || Matches(renderer, screen.scrollBlank, TerminalBlank(renderer))) {
    return 0;
  }
  return platform::LinesBroughtIn(screen.scrolls);
}

// Only the cells written since the last update, and the blanks of lines scrolled in, can
// differ from what the terminal shows.
void DrawLines(Renderer& renderer, const ScreenUpdate& screen, bool whole, std::string& out) {
  const uint32_t wholeLines = WholeLines(renderer, screen, whole);
  const uint32_t lines = (screen.changedLines & kWindowBits) | wholeLines;
  for (uint32_t left = lines; left != 0; left &= left - 1) {
    const int line = std::countr_zero(left) + 1;
    const bool wholeLine = (wholeLines >> (line - 1) & 1u) != 0;
    DrawSpan(renderer, screen, line, wholeLine ? Span{1, kColumns} : screen.changedSpans[line - 1],
             out);
  }
}

// The terminal's whole screen blank in the colours of the model's clear, which
// line 25 keeps for the rest of the run.
void ClearTerminal(Renderer& renderer, const ScreenUpdate& screen, std::string& out) {
  const Cell& colours = ModelCell(screen, kLines, 1);
  // Without blinking, blanks show no blink: the clear's background stays dark.
  const bool blink = colours.blink && renderer.terminal.blinks;
  out += "\x1b[0;";
  if (blink) out += "5;";
  AppendNumber(out, ForegroundCode(colours.fg));
  out += ';';
  AppendNumber(out, BackgroundCode(colours.bg));
  out += "m\x1b[2J\x1b[H";
  renderer.fg = colours.fg;
  renderer.bg = colours.bg;
  renderer.blink = blink;
  renderer.shown.Fill(TerminalBlank(renderer));
  renderer.line = 1;
  renderer.column = 1;
  renderer.known = true;
}

void ScrollTerminal(Renderer& renderer, const ScreenUpdate& screen, std::string& out) {
  const int scrolls = std::min(screen.scrolls, kWindowLines);
  for (int i = 0; i < scrolls; ++i) {
    const int column = renderer.column == kColumnUnknown ? 1 : renderer.column;
    if (renderer.line != kWindowLines) MoveTo(renderer, screen, kWindowLines, column, out);
    out += '\n';
    renderer.shown.ScrollWindow();
    renderer.shown.Line(kWindowLines).fill(TerminalBlank(renderer));
  }
}

void PlaceCursor(Renderer& renderer, const ScreenUpdate& screen, bool showCursor, std::string& out) {
  if (!showCursor) return;
  // A pending scroll keeps the output position at line 24, column 1.
  MoveTo(renderer, screen, screen.cursorLine, screen.cursorColumn, out);
  if (!renderer.cursorVisible) out += "\x1b[?25h";
  renderer.cursorVisible = true;
}

void HideCursor(Renderer& renderer, bool showCursor, std::string& out) {
  if (showCursor || !renderer.cursorVisible) return;
  out += "\x1b[?25l";
  renderer.cursorVisible = false;
}

// The cells that changed, the text written within its line among them.
std::string_view RenderChanges(Renderer& renderer, const ScreenUpdate& screen) {
  std::string& out = renderer.out;
  out.clear();
  HideCursor(renderer, screen.cursorShown, out);
  const bool whole = !renderer.known || platform::ClearsTheScreen(screen);
  if (whole) {
    ClearTerminal(renderer, screen, out);
  } else {
    ScrollTerminal(renderer, screen, out);
  }
  DrawLines(renderer, screen, whole, out);
  if (!screen.text.empty() && !whole) {
    const int to = screen.textFrom + static_cast<int>(screen.text.size()) - 1;
    DrawSpan(renderer, screen, screen.textLine, Span{screen.textFrom, to}, out);
  }
  PlaceCursor(renderer, screen, screen.cursorShown, out);
  return out;
}

// Most operations of a listing: a text within the line, the cursor hidden. The only
// other change is a scroll made before the text, which brings line 24 in blank.
std::string_view RenderInLine(Renderer& renderer, const ScreenUpdate& screen) {
  std::string& out = renderer.out;
  out.clear();
  const std::string_view text = screen.text;
  const int line = screen.textLine;
  const int from = screen.textFrom;
  const int to = from + static_cast<int>(text.size()) - 1;
  if (screen.scrolls != 0) {
    ScrollTerminal(renderer, screen, out);
    if (WholeLines(renderer, screen, false) != 0) {
      DrawSpan(renderer, screen, line, Span{1, kColumns}, out);
      return out;
    }
  }
  // Column 1 of the cursor's line is one byte away, whatever column the cursor is in.
  if (renderer.line == line && from == 1) MoveTo(renderer, screen, line, from, out);
  if (renderer.line != line || renderer.column != from || !AreOwnGlyphs(renderer, text)) {
    DrawSpan(renderer, screen, line, Span{from, to}, out);
    return out;
  }
  const Row& row = screen.rows->Line(line);
  Row& shownRow = renderer.shown.Line(line);
  std::copy(row.begin() + from - 1, row.begin() + to, shownRow.begin() + from - 1);
  renderer.column = to < kColumns ? to + 1 : kColumnUnknown;
  const Pen pen = PenFor(renderer, row[from - 1]);
  if (IsPenInForce(renderer, pen) && out.empty()) return text;
  ChangePen(renderer, pen, out);
  return out.append(text);
}

bool RendersInLine(const Renderer& renderer, const ScreenUpdate& screen) {
  return !screen.text.empty() && !screen.cursorShown && screen.changedLines == 0 &&
         renderer.known && !renderer.cursorVisible;
}

}  // namespace

std::string_view Render(Renderer& renderer, const ScreenUpdate& screen) {
  if (RendersInLine(renderer, screen)) return RenderInLine(renderer, screen);
  return RenderChanges(renderer, screen);
}

// Everything drawn anew: nothing of the terminal is trusted, the cursor's state neither
// (after a stop the start sequence has hidden it, whatever the renderer last sent).
std::string_view Repaint(Renderer& renderer, const ScreenUpdate& screen) {
  std::string& out = renderer.out;
  out.assign("\x1b[?25l\x1b[1;24r");
  renderer.cursorVisible = false;
  ClearTerminal(renderer, screen, out);
  DrawLines(renderer, screen, true, out);
  PlaceCursor(renderer, screen, screen.cursorShown, out);
  return out;
}

}  // namespace vt
