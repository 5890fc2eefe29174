#pragma once
// The fatal report's declaration alone: the table reports through it, and each program
// defines it (the console's report on the screen, the tool's on standard error).

/// Reports the error at the numbered call site, chosen by the caller, and ends the program.
[[noreturn]] void FatalError(int error, int location);
