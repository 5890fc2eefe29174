#include "dialogue/menu.h"

#include <cmath>

#include "console/input.h"
#include "console/lineread.h"
#include "console/output.h"
#include "dialogue/pager.h"
#include "dialogue/texts/texts.h"
#include "table/cursor.h"

void MenuLoop(Dialogue& dialogue) {
  for (;;) {
    // Every cycle starts at the beginning of a line, so this leaves an empty one.
    EndLine();
    PrintText(MenuLineIndex);
    EndLine();
    PrintText(MenuLineNumber);
    EndLine();
    if (WaitForChoice() == KeyNumber) {
      NumberQuery(dialogue);
    } else {
      IndexQuery(dialogue);
    }
  }
}

std::string WaitForChoice() {
  for (;;) {
    std::string key = PollKey();
    if (key == KeyIndex || key == KeyNumber) return key;
    if (key == EmptyAnswer) {
      WaitForPoll();
    } else {
      Beep();
    }
  }
}

namespace {

// The dialogue's call sites in the fatal report: an answer too large to store.
constexpr int kAtIndexStore = 210;
constexpr int kAtNumberStore = 220;

bool IndexAcceptable(float index, float largestIndex) {
  return index == std::floor(index) && index >= 2 && index <= largestIndex;
}

bool NumberAcceptable(double number, double largestPrime) {
  return number >= 3 && number <= largestPrime;
}

}  // namespace

void IndexQuery(Dialogue& dialogue) {
  Table& table = dialogue.table;
  for (;;) {
    // The answer goes straight into the page top and is judged as stored there.
    dialogue.PageTopIndex =
        StoreSingle(InputNumber(IndexPrompt, false, false), kAtIndexStore);
    if (IndexAcceptable(dialogue.PageTopIndex, table.LargestIndex)) break;
    PrintText(IndexRangeMessage);
    PrintReal(table.LargestIndex);
    PrintText(RangeClose);
    EndLine();
    Beep();
  }
  SeekIndex(table, dialogue.PageTopIndex);
  ListPrimes(dialogue);
}

void NumberQuery(Dialogue& dialogue) {
  Table& table = dialogue.table;
  double numberAnswer = 0;
  for (;;) {
    numberAnswer = StoreDouble(InputNumber(NumberPrompt, false, false), kAtNumberStore);
    if (NumberAcceptable(numberAnswer, table.LargestPrime)) break;
    // Unlike the index query, this one beeps before its error line.
    Beep();
    PrintText(NumberRangeMessage);
    PrintReal(table.LargestPrime);
    PrintText(RangeClose);
    EndLine();
  }
  SeekNumber(table, numberAnswer);
  dialogue.PageTopIndex = CurrentIndex(table);
  ListPrimes(dialogue);
}
