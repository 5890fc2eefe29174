#pragma once
// The console as a whole: taken once by the program, in the code page of its texts.
#include <string>

/// Takes the terminal and starts the display and the keyboard in the code page (437 or
/// 737). Returns an empty string, or a one-line reason why the console cannot start.
std::string StartConsole(int codePage);

