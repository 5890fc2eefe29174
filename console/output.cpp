/*
 * Turns text and numbers into display writes. PrintText and PrintReal check the break before they
 * compare the text's length with the room left on the line, and PrintField ends in PrintText;
 * WriteText and EndLine go straight to the display.
 */
#include "console/output.h"

#include <optional>
#include <string>

#include "console/display.h"
#include "console/ending.h"
#include "errors/errors.h"
#include "console/numbers.h"
#include "platform/tone.h"

namespace {

// The console's own call sites in the fatal report.
constexpr int kAtNumberPrint = 310;  // a real that is not a finite number
constexpr int kAtColourSet = 320;    // a colour outside the palette

std::string Printable(std::optional<std::string> text) {
  // FatalError must not return here, since the next line dereferences the optional.
  if (!text) FatalError(kErrorOverflow, kAtNumberPrint);
  return std::move(*text);
}

}  // namespace

void BeginRun() {
  CheckBreak();
  platform::SilenceTones();
}

void ClearScreen() { DisplayClear(); }

void WriteText(std::string_view text) { DisplayWrite(text); }

void PrintText(std::string_view text) {
  CheckBreak();
  // From column 75, six characters end at column 80 and stay; seven move down. Text over 80
  // characters starts where it is.
  if (NeedsNewLine(DisplayedScreen(), text.size())) {
    DisplayWriteOnNewLine(text);
  } else {
    DisplayWrite(text);
  }
}

void EndLine() { DisplayWrite("\r"); }

void SetColours(int foreground, int background) {
  if (!DisplaySetColours(foreground, background)) FatalError(kErrorIllegalCall, kAtColourSet);
}

void Beep() { platform::QueueTone(); }

void PrintReal(double value) {
  CheckBreak();
  std::string text = Printable(FormatReal(value));
  // The closing blank counts: 5 takes three places, so it fits from column 78 but not 79.
  if (NeedsNewLine(DisplayedScreen(), text.size())) EndLine();
  WriteText(text);
}

void PrintField(std::string_view fieldTemplate, double value) {
  FieldText field;
  if (FormatWholeField(fieldTemplate, value, field)) {
    PrintText(field.View());
  } else {
    PrintText(Printable(FormatField(fieldTemplate, value)));
  }
}
