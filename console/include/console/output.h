#pragma once
// Screen output: the operations the dialogue prints with. Each checks the break where
// the console's rules say so, and each makes at most one write.
#include <string_view>

/// CheckBreak, then drops the tones still waiting; changes nothing on the screen.
void BeginRun();
void ClearScreen();
/// The core writer: no line-fit rule, no break check.
void WriteText(std::string_view text);
/// CheckBreak, the line-fit rule, then WriteText.
void PrintText(std::string_view text);
/// Column 1 of the next line, scrolling on line 24.
void EndLine();
/// The colour rule; out of range is fatal error 5.
void SetColours(int foreground, int background);
/// Queues one tone; returns at once, unless 32 tones already wait (then when one starts).
void Beep();
/// CheckBreak, the standard form, the line-fit rule on the whole text, WriteText.
/// A value that is not a finite number is fatal error 6.
void PrintReal(double value);
/// PrintText of the value through the template.
void PrintField(std::string_view fieldTemplate, double value);
