// The sequences that take the terminal and give it back, for each kind of terminal.
#include "platform/vt/sequences.h"

#include <gtest/gtest.h>

#include <string>

using namespace vt;

namespace {

Capabilities Plain() { return Capabilities{}; }

Capabilities GreyCursor() {
  Capabilities terminal;
  terminal.cursorColour = CursorColour::kGreyResetAtEnd;
  return terminal;
}

// The index is what the end sequence must hand back after `12;`, in decimal: Rxvt(15) ends with
// `12;15`.
Capabilities Rxvt(int index) {
  Capabilities terminal;
  terminal.cursorColour = CursorColour::kGreyIndexAtEnd;
  terminal.cursorIndexAtEnd = index;
  return terminal;
}

Capabilities LinuxConsole() {
  Capabilities terminal;
  terminal.linuxConsole = true;
  return terminal;
}

// Byte 0x18 comes first to cancel a sequence left half sent. The cursor is saved (ESC 7) and
// restored (ESC 8) around `1;24r` because setting the scroll margins sends it home. The literal is
// split before 7 and 8 because a hex escape swallows the hex digits after it, so ESC and 7 written
// together would be read as one character.
const std::string kTake = "\x18\x1b[?7l\x1b" "7\x1b[1;24r\x1b" "8\x1b[?25l";

struct StartCase {
  const char* name;
  Capabilities terminal;
  std::string bytes;
};

TEST(StartSequence, TakesTheTerminalWithEachQuirksOwnSettings) {
  const StartCase cases[] = {
      {"a terminal without quirks", Plain(), kTake},
      {"a grey cursor", GreyCursor(), kTake + "\x1b]12;#c0c0c0\x1b\\"},
      {"rxvt", Rxvt(0), kTake + "\x1b]12;#c0c0c0\x1b\\"},
      {"the Linux console's bell", LinuxConsole(), kTake + "\x1b[10;800]\x1b[11;247]"},
  };
  for (const StartCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(StartSequence(test.terminal).View(), test.bytes);
  }
}

struct EndCase {
  const char* name;
  Capabilities terminal;
  int line;
  int column;
  std::string bytes;
};

TEST(EndSequence, GivesTheTerminalBackWithTheCursorPlaced) {
  const EndCase cases[] = {
      {"the cursor placed", Plain(), 13, 1, "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[13;1H\x1b[?25h"},
      {"inside a line", Plain(), 3, 27, "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[3;27H\x1b[?25h"},
      {"left where it stands", Plain(), 0, 1, "\x18\x1b[0m\x1b" "7\x1b[r\x1b" "8\x1b[?7h\x1b[?25h"},
      {"the grey cursor reset", GreyCursor(), 25, 1,
       "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[25;1H\x1b[?25h\x1b]112\x1b\\"},
      {"rxvt's foreground index 0", Rxvt(0), 2, 1,
       "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[2;1H\x1b[?25h\x1b]12;0\x1b\\"},
      {"rxvt's foreground index 15", Rxvt(15), 2, 1,
       "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[2;1H\x1b[?25h\x1b]12;15\x1b\\"},
      {"the Linux console's bell", LinuxConsole(), 24, 80,
       "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[24;80H\x1b[?25h\x1b[10]\x1b[11]"},
  };
  for (const EndCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(EndSequence(test.terminal, test.line, test.column).View(), test.bytes);
  }
}

// Numbers are held between 0 and 9999, so 123456 becomes 9999 and -4 becomes 0. The 200 characters
// that follow fill the array to its last byte, and the rest is dropped.
TEST(SequenceText, KeepsToItsRoomAndClampsNumbers) {
  SequenceText text;
  text.AppendNumber(0);
  text.Append(";");
  text.AppendNumber(123456);
  text.Append(";");
  text.AppendNumber(-4);
  EXPECT_EQ(text.View(), "0;9999;0");
  text.Append(std::string(200, 'x'));
  EXPECT_EQ(text.View().size(), sizeof text.bytes);
}

}  // namespace
