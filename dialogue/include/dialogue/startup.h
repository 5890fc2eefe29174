#pragma once
#include "dialogue/dialogue.h"

/// BeginRun, ClearScreen, the instruction screen, OpenTable, then MenuLoop: the programs'
/// table, found as OpenTable finds it.
[[noreturn]] void RunProgram(Dialogue& dialogue);
/// The same on the table file at tablePath.
[[noreturn]] void RunProgram(Dialogue& dialogue, const char* tablePath);
