#pragma once
#include "dialogue/dialogue.h"

/// BeginRun, ClearScreen, the instruction screen, OpenTable, then MenuLoop.
[[noreturn]] void RunProgram(Dialogue& dialogue, const char* tablePath);
