/*
 * Draws the opening screen, opens the table and hands control to the menu loop, which does not
 * return. The two RunProgram forms differ only in whether OpenTable is given a path.
 */
#include "dialogue/startup.h"

#include <string_view>

#include "console/output.h"
#include "dialogue/menu.h"
#include "dialogue/texts/texts.h"
#include "table/table.h"

namespace {

void PrintLine(std::string_view text) {
  PrintText(text);
  EndLine();
}

void PrintInstructions() {
  PrintLine(InstructionLine1);
  // The line above is already ended, so this second EndLine leaves an empty row.
  EndLine();
  PrintLine(InstructionLine2);
  PrintLine(InstructionLine3);
  EndLine();
  PrintLine(InstructionLine4);
  PrintLine(InstructionLine5);
  PrintLine(InstructionLine6);
  PrintLine(CreditLine);
}

// The instructions come before the table, so they stay on screen above an open failure.
void StartUpScreen() {
  BeginRun();
  ClearScreen();
  PrintInstructions();
}

}  // namespace

void RunProgram(Dialogue& dialogue) {
  StartUpScreen();
  OpenTable(dialogue.table);
  MenuLoop(dialogue);
}

void RunProgram(Dialogue& dialogue, const char* tablePath) {
  StartUpScreen();
  OpenTable(dialogue.table, tablePath);
  MenuLoop(dialogue);
}
