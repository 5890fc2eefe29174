#include "dialogue/pager.h"

#include <cmath>

#include "console/input.h"
#include "console/output.h"
#include "dialogue/texts/texts.h"
#include "table/cursor.h"

namespace {

constexpr int kHighlightForeground = 23;  // light grey, blinking
constexpr int kNormalForeground = 7;
constexpr int kBackground = 0;

}  // namespace

void ListPrimes(Dialogue& dialogue) {
  do {
    ShowPrime(dialogue);
  } while (Advance(dialogue.table));
  Beep();
  EndLine();
}

void ShowPrime(Dialogue& dialogue) {
  Table& table = dialogue.table;
  // The break is made only when a prime beyond the full page exists, that is here.
  if (CurrentIndex(table) - dialogue.PageTopIndex == kPagePrimes) {
    dialogue.PageTopIndex = CurrentIndex(table);
    if (InputText(ContinuePrompt, false, true) != EmptyAnswer) {
      Finish(table);
      return;
    }
    EndLine();
  }
  if (dialogue.PageTopIndex == CurrentIndex(table)) {
    SetColours(kHighlightForeground, kBackground);
    PrintText(PageHeading);
    EndLine();
  }
  const float rowOffset = (CurrentIndex(table) - dialogue.PageTopIndex) / kRowPrimes;
  if (rowOffset == std::floor(rowOffset)) {
    SetColours(kHighlightForeground, kBackground);
    PrintField(IndexFieldFormat, CurrentIndex(table));
    SetColours(kNormalForeground, kBackground);
  }
  // Rows are never ended here: the eighth field ends in column 80 and the console wraps.
  PrintField(PrimeFieldFormat, CurrentPrime(table));
}
