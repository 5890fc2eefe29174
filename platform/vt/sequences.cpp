#include "platform/vt/sequences.h"

// Every sequence these send:
//   start:
//     CAN (0x18)     cancels a sequence that was cut short (a stop, a half-parsed write)
//     ESC[?7l        autowrap off: the console wraps by itself
//     ESC 7          cursor saved (setting the scroll region homes it)
//     ESC[1;24r      scroll region lines 1 to 24: line 25 never moves
//     ESC 8          cursor back where it was
//     ESC[?25l       cursor hidden
//     ESC]12;#c0c0c0 ESC\  a light grey cursor, which shows on the program's black
//                    whatever the terminal's own colours (not white: xterm draws a cursor
//                    of its background's colour in its foreground); only where the
//                    terminal's own can be handed back
//     ESC[10;800]    Linux console only: the bell at 800 Hz
//     ESC[11;247]    Linux console only: the bell lasts 247 ms
//   end:
//     CAN (0x18)     cancels a sequence that was cut short
//     ESC[0m         attributes reset
//     ESC[r          scroll region reset (this homes the cursor, so the CUP comes after it)
//     ESC[?7h        autowrap on
//     ESC[l;cH       the cursor to line l, column c; or, to leave the cursor where it
//                    is, ESC 7 before the region reset and ESC 8 after it
//     ESC[?25h       cursor shown
//     ESC]112 ESC\   the terminal's own cursor colour again, where the grey was given;
//                    on rxvt, which takes no reset: ESC]12;n ESC\, n its foreground's index
//     ESC[10]ESC[11] Linux console only: the bell's own pitch and length again

namespace vt {

void SequenceText::Append(std::string_view text) {
  for (const char byte : text) {
    if (length == sizeof bytes) return;
    bytes[length++] = byte;
  }
}

void SequenceText::AppendNumber(int value) {
  char digits[8];
  int count = 0;
  value = value < 0 ? 0 : (value > 9999 ? 9999 : value);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0 && length < sizeof bytes) bytes[length++] = digits[--count];
}

SequenceText StartSequence(const Capabilities& terminal) {
  SequenceText text;
  text.Append("\x18\x1b[?7l\x1b" "7\x1b[1;24r\x1b" "8\x1b[?25l");
  if (terminal.cursorColour != CursorColour::kTerminals) text.Append("\x1b]12;#c0c0c0\x1b\\");
  if (terminal.linuxConsole) text.Append("\x1b[10;800]\x1b[11;247]");
  return text;
}

SequenceText EndSequence(const Capabilities& terminal, int line, int column) {
  SequenceText text;
  if (line <= 0) {  // nothing was drawn: the cursor stays where it was
    text.Append("\x18\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?7h");
  } else {
    text.Append("\x18\x1b[0m\x1b[r\x1b[?7h\x1b[");
    text.AppendNumber(line);
    text.Append(";");
    text.AppendNumber(column);
    text.Append("H");
  }
  text.Append("\x1b[?25h");
  if (terminal.cursorColour == CursorColour::kGreyResetAtEnd) text.Append("\x1b]112\x1b\\");
  if (terminal.cursorColour == CursorColour::kGreyIndexAtEnd) {
    text.Append("\x1b]12;");
    text.AppendNumber(terminal.cursorIndexAtEnd);
    text.Append("\x1b\\");
  }
  if (terminal.linuxConsole) text.Append("\x1b[10]\x1b[11]");
  return text;
}

}  // namespace vt
