#pragma once
// Line input and key polling.
#include <string>
#include <string_view>

/// Shows the prompt, lets the user type and edit one line, keeps it as the input line.
void InputLine(std::string_view prompt, bool questionMark, bool stayOnLine);
long double TakeNumber();
std::string TakeText();
long double InputNumber(std::string_view prompt, bool questionMark, bool stayOnLine);
std::string InputText(std::string_view prompt, bool questionMark, bool stayOnLine);
/// Empty when no key waits; one character, or "\0" and the scan code for a key without one.
std::string PollKey();
/// The menu's idle wait: sleeps until a key may be polled.
void WaitForPoll();

/// The input line of the latest line input.
const std::string& CurrentInputLine();
