// A small program on the real terminal layer; test_terminal.py drives it in tmux.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/ending.h"
#include "console/input.h"
#include "console/output.h"

int main() {
  if (std::string why = StartConsole(437); !why.empty()) {
    std::fprintf(stderr, "terminal_program: %s\n", why.c_str());
    return 2;
  }
  BeginRun();
  ClearScreen();
  PrintText("plain text");
  EndLine();
  SetColours(23, 0);
  PrintText("blinking text");
  SetColours(7, 0);
  EndLine();
  // A full row wraps by itself, so the line end after it leaves one empty line.
  PrintText(std::string(79, '=') + "|");
  EndLine();
  PrintText("sigma \xE4");  // code page 437
  EndLine();
  const std::string answer = InputText("line: ", false, false);
  PrintText("answer [" + answer + "]");
  EndProgram();
}
