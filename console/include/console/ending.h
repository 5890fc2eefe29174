#pragma once
// The only ways the program ends: FatalError (declared with the error numbers, defined
// in ending.cpp), CheckBreak and EndProgram.
#include "errors/fatal_error.h"

/// Ends the program quietly when a break is pending; typed-ahead keys are discarded.
void CheckBreak();

/// Waits for the tones, restores the terminal and exits with status 0.
[[noreturn]] void EndProgram();
