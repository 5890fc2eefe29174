#pragma once
// primetable nth, next and list: each takes the arguments after its name and returns the
// exit status. All of the tool's standard output goes through PrintOut or the same buffer.

#include <string_view>

/// Writes text to standard output and returns status; when the write is refused, returns 1
/// after a line on standard error, led by who ("primetable nth"), that names the error.
int PrintOut(std::string_view who, std::string_view text, int status);

int NthCommand(int argc, char** argv);
int NextCommand(int argc, char** argv);
int ListCommand(int argc, char** argv);
