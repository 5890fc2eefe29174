// The whole dialogue on the fake console: start-up, menu, queries and the paged listing,
// run on small tables until the typed input runs out, then read off the screen.
#include "dialogue/startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/output.h"
#include "dialogue/dialogue.h"
#include "dialogue/texts/texts.h"
#include "table/record_codec.h"
#include "tests/console_fixture.h"
#include "tests/fake_console.h"
#include "tests/listing_row.h"
#include "tests/screen_text.h"
#include "tests/texts_json.h"
#include "tests/table_fixtures.h"
#include "tools/table_builder.h"
#include "platform/files.h"

namespace {

using Lines = std::vector<std::string>;
using platform::kLines;
using platform::kWindowLines;

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

/// The texts as the screen's lines show them, from the texts file that the build wrote.
struct ShownTexts {
  TextsFile file = ReadTextsFile("latin");
  std::string menuIndex = file["MenuLineIndex"];
  std::string menuNumber = file["MenuLineNumber"];
  std::string continuePrompt = Trimmed(file["ContinuePrompt"]);
  std::string heading = file["PageHeading"];
  std::string indexPrompt = file["IndexPrompt"];
  std::string numberPrompt = file["NumberPrompt"];
};

const ShownTexts& Shown() {
  static const ShownTexts texts;
  return texts;
}

std::string IndexError(long largestIndex) {
  const TextsFile& file = Shown().file;
  return file["IndexRangeMessage"] + " " + std::to_string(largestIndex) + " " +
         file["RangeClose"];
}

std::string NumberError(long largestPrime) {
  const TextsFile& file = Shown().file;
  return file["NumberRangeMessage"] + " " + std::to_string(largestPrime) + " " +
         file["RangeClose"];
}

/// The screen right after start-up: the instructions and the first menu.
Lines StartUpLines() {
  const TextsFile& file = Shown().file;
  return {file["InstructionLine1"], "", file["InstructionLine2"], file["InstructionLine3"], "",
          file["InstructionLine4"], file["InstructionLine5"], file["InstructionLine6"],
          file["CreditLine"], "", Shown().menuIndex, Shown().menuNumber};
}

Lines Joined(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

/// What the 25 lines show after printing these lines, each ended, from line 1 on: once the
/// print window is full, the older lines have scrolled away above the empty line 24.
Lines ScreenAfter(const Lines& printed) {
  Lines screen = printed;
  if (screen.size() > kWindowLines - 1) {
    screen.erase(screen.begin(), screen.end() - (kWindowLines - 1));
  }
  screen.resize(kLines);
  return screen;
}

Lines ScreenNow() {
  Lines screen;
  for (int line = 1; line <= kLines; ++line) screen.push_back(ScreenLineTrimmed(line));
  return screen;
}

/// The n-th prime for n >= 2 (3, 5, 7, ...).
long Prime(long n) {
  static const std::vector<uint32_t> primes = OddPrimesUpTo(100000);
  return primes.at(n - 2);
}

/// The listing row of the primes from firstIndex on, eight unless fewer are asked for.
std::string Row(long firstIndex, long count = 8) {
  std::vector<long> primes;
  for (long i = 0; i < count; ++i) primes.push_back(Prime(firstIndex + i));
  return ListingRow(firstIndex, primes);
}

/// Rows k = from .. to - 1 of a page that starts at pageTop.
Lines Rows(long pageTop, int from, int to) {
  Lines rows;
  for (int k = from; k < to; ++k) rows.push_back(Row(pageTop + 8 * k));
  return rows;
}

/// The end point of the table's last record, as the record codec reads it.
EndPoint LastEndPoint(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  const size_t records = bytes.size() / kRecordBytes;
  if (records == 0) return {};
  return DecodeEndPoint(bytes.data() + (records - 1) * kRecordBytes, double(records));
}

/// A table of the primes up to limit, laid out and written by the table tool's library.
std::string TableUpTo(uint32_t limit) {
  static const ScratchFolder folder;
  const std::string path = folder.File("primes_" + std::to_string(limit) + ".999");
  const BuiltTable built = BuildTable(limit);
  platform::files::TableFileWrite write;
  if (built.refused ||
      platform::files::BeginTableFile(path, write).failed != platform::files::WriteStep::kDone) {
    return "";
  }
  return platform::files::FinishTableFile(write, built.bytes).failed ==
                 platform::files::WriteStep::kDone
             ? path
             : "";
}

struct QueryCase {
  const char* name;
  Lines keys;
  Lines shown;  // from line 13 on, below the first menu
  int tones;
};

struct DialogueTest : ::testing::Test {
  // Up to 29 (index 10): every listing fits on one screen with the start-up text.
  static inline std::string tinyTable;
  // Up to 19997 (index 2262): several records, long listings.
  static inline std::string mediumTable;
  static inline EndPoint mediumEnd;
  const ShownTexts& text = Shown();

  static void SetUpTestSuite() {
    tinyTable = TableUpTo(30);
    mediumTable = TableUpTo(20000);
    if (!mediumTable.empty()) mediumEnd = LastEndPoint(mediumTable);
  }

  void SetUp() override {
    ASSERT_FALSE(tinyTable.empty()) << "the table tool's library wrote no table";
    ASSERT_FALSE(mediumTable.empty());
    ASSERT_EQ(LastEndPoint(tinyTable).index, 10u);
    ASSERT_EQ(LastEndPoint(tinyTable).prime, 29u);
    FreshConsole();
  }

  // Each case's keys on a fresh run over the tiny table: its screen and its tones.
  void ExpectScreensOnTheTinyTable(std::span<const QueryCase> cases) {
    for (const QueryCase& c : cases) {
      SCOPED_TRACE(c.name);
      FreshConsole();
      Run(tinyTable, c.keys);
      EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), c.shown)));
      EXPECT_EQ(fake::TonesPlayed(), c.tones);
    }
  }

  /// Runs the program with these texts typed, key by key, until the input runs out.
  void Run(const std::string& table, const Lines& typed) {
    for (const std::string& text : typed) fake::Type(text);
    Dialogue dialogue;
    try {
      RunProgram(dialogue, table.c_str());
    } catch (const fake::ProgramEnded& ended) {
      EXPECT_EQ(ended.status, 0);
      return;
    }
  }
};

TEST_F(DialogueTest, TheFirstMenuFollowsTheInstructionsOnLines10To12) {
  Run(tinyTable, {});
  EXPECT_EQ(ScreenNow(), ScreenAfter(StartUpLines()));
  EXPECT_EQ(fake::RestoreLine(), 13);
  EXPECT_EQ(fake::RestoreColumn(), 1);
  for (int line = 1; line <= kLines; ++line) EXPECT_EQ(BlinkLine(line), std::string(80, '.'));
  EXPECT_EQ(fake::TonesPlayed(), 0);
}

TEST_F(DialogueTest, IndexQueryRejectsAnAnswerThenListsFromIndex2WithBlinkingIndices) {
  Run(tinyTable, {"1", "1\r", "2\r"});
  const Lines query = {text.indexPrompt + "1", IndexError(10), text.indexPrompt + "2",
                       text.heading, Row(2), Row(10, 1), "", text.menuIndex, text.menuNumber};
  EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), query)));
  EXPECT_EQ(BlinkLine(15), std::string(80, '.'));
  EXPECT_EQ(BlinkLine(16), std::string(7, 'B') + std::string(73, '.'));
  EXPECT_EQ(BlinkLine(17), std::string(8, 'B') + std::string(72, '.'));
  EXPECT_EQ(BlinkLine(18), std::string(8, 'B') + std::string(72, '.'));
  EXPECT_EQ(BlinkLine(20), std::string(80, '.'));
  EXPECT_EQ(fake::TonesPlayed(), 2);  // the rejection and the end of the listing
}


TEST_F(DialogueTest, AnswersAreJudgedAgainstTheTableBounds) {
  const std::string &indexPrompt = text.indexPrompt, &numberPrompt = text.numberPrompt;
  const std::string row2 = Row(2), row3 = Row(3), lastRow = Row(10, 1);
  const std::string &menuIndex = text.menuIndex, &menuNumber = text.menuNumber;
  const QueryCase cases[] = {
      {"index 1", {"1", "1\r"}, {indexPrompt + "1", IndexError(10), indexPrompt}, 1},
      {"index 7.5", {"1", "7.5\r"}, {indexPrompt + "7.5", IndexError(10), indexPrompt}, 1},
      {"index -3", {"1", "-3\r"}, {indexPrompt + "-3", IndexError(10), indexPrompt}, 1},
      {"index 1E38", {"1", "1E38\r"}, {indexPrompt + "1E38", IndexError(10), indexPrompt}, 1},
      {"largest index + 1", {"1", "11\r"}, {indexPrompt + "11", IndexError(10), indexPrompt}, 1},
      {"empty index", {"1", "\r"}, {indexPrompt, IndexError(10), indexPrompt}, 1},
      {"index 2.00000001",
       {"1", "2.00000001\r"},
       {indexPrompt + "2.00000001", text.heading, row2, lastRow, "", menuIndex, menuNumber},
       1},
      {"largest index",
       {"1", "10\r"},
       {indexPrompt + "10", text.heading, lastRow, "", menuIndex, menuNumber},
       1},
      {"number 2.9", {"2", "2.9\r"}, {numberPrompt + "2.9", NumberError(29), numberPrompt}, 1},
      {"number 1E400",
       {"2", "1E400\r"},
       {numberPrompt + "1E400", NumberError(29), numberPrompt},
       1},
      {"largest prime + 1", {"2", "30\r"}, {numberPrompt + "30", NumberError(29), numberPrompt}, 1},
      {"number 3",
       {"2", "3\r"},
       {numberPrompt + "3", text.heading, row2, lastRow, "", menuIndex, menuNumber},
       1},
      // Eight primes fill the row: its wrap and the two line ends leave two empty lines.
      {"number 3.5",
       {"2", "3.5\r"},
       {numberPrompt + "3.5", text.heading, row3, "", "", menuIndex, menuNumber},
       1},
      {"between the last two primes",
       {"2", "28\r"},
       {numberPrompt + "28", text.heading, lastRow, "", menuIndex, menuNumber},
       1},
      {"largest prime",
       {"2", "29\r"},
       {numberPrompt + "29", text.heading, lastRow, "", menuIndex, menuNumber},
       1},
  };
  ExpectScreensOnTheTinyTable(cases);
}

// A break that arrives with the Enter of a rejected answer ends the program at the first
// text printed after it: the index query has not beeped by then, the number query has.
TEST_F(DialogueTest, TheIndexQueryBeepsAfterItsErrorLineTheNumberQueryBefore) {
  const QueryCase cases[] = {
      {"index", {"1", "1", "\r"}, {text.indexPrompt + "1"}, 0},
      {"number", {"2", "1", "\r"}, {text.numberPrompt + "1"}, 1},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshConsole();
    fake::BreakOnKey(3);
    Run(tinyTable, c.keys);
    EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), c.shown)));  // no error line
    EXPECT_EQ(fake::RestoreLine(), 14);
    EXPECT_EQ(fake::TonesPlayed(), c.tones);
  }
}

TEST_F(DialogueTest, AListingFrom100StartsItsSecondPageAt276) {
  Run(mediumTable, {"1", "100\r", "\r"});
  Lines expected = Joined({text.heading}, Rows(276, 0, 22));
  expected.push_back(text.continuePrompt);
  expected.push_back("");
  EXPECT_EQ(ScreenNow(), expected);
  EXPECT_EQ(ScreenLine(2).substr(0, 17), IndexField(276) + PrimeField(Prime(276)));
  EXPECT_EQ(BlinkLine(1), std::string(7, 'B') + std::string(73, '.'));
  for (int line = 2; line <= 23; ++line) {
    EXPECT_EQ(BlinkLine(line), std::string(8, 'B') + std::string(72, '.')) << line;
  }
  EXPECT_EQ(BlinkLine(24), std::string(80, '.'));  // the prompt is in the normal colours
  EXPECT_EQ(fake::TonesPlayed(), 0);
}

TEST_F(DialogueTest, ATableThatEndsWithThePageShowsNoPromptAndTwoEmptyLines) {
  const long top = mediumEnd.index - 175;
  Run(mediumTable, {"1", std::to_string(top) + "\r"});
  Lines printed = {text.indexPrompt + std::to_string(top), text.heading};
  printed = Joined(printed, Rows(top, 0, 22));
  printed = Joined(printed, {"", "", text.menuIndex, text.menuNumber});
  EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), printed)));
  EXPECT_EQ(fake::TonesPlayed(), 1);
}

TEST_F(DialogueTest, The177thPrimeGetsASecondPageOfOneRow) {
  const long top = mediumEnd.index - 176;
  // Blanks alone read as the empty answer: the listing goes on.
  Run(mediumTable, {"1", std::to_string(top) + "\r", "   \r"});
  Lines printed = Joined({text.heading}, Rows(top, 0, 22));
  printed = Joined(printed, {text.continuePrompt, text.heading, Row(mediumEnd.index, 1), "",
                             text.menuIndex, text.menuNumber});
  EXPECT_EQ(ScreenNow(), ScreenAfter(printed));
  EXPECT_EQ(ScreenLine(20).substr(0, 17), Row(mediumEnd.index, 1) + " ");
  EXPECT_EQ(fake::TonesPlayed(), 1);
}

TEST_F(DialogueTest, AnyAnswerButAnEmptyOneLeavesAtThePrompt) {
  const long top = mediumEnd.index - 176;
  for (const char* answer : {"M", "x"}) {
    SCOPED_TRACE(answer);
    FreshConsole();
    Run(mediumTable, {"1", std::to_string(top) + "\r", std::string(answer) + "\r"});
    // The 177th prime is never shown; one empty line separates the prompt from the menu.
    Lines printed = Joined({text.heading}, Rows(top, 0, 22));
    printed = Joined(printed,
                     {text.continuePrompt + " " + answer, "", text.menuIndex, text.menuNumber});
    EXPECT_EQ(ScreenNow(), ScreenAfter(printed));
    EXPECT_EQ(fake::TonesPlayed(), 1);
  }
}

TEST_F(DialogueTest, TheLargestIndexAndPrimeEachListOnePrime) {
  const std::string largestIndex = std::to_string(mediumEnd.index);
  const std::string largestPrime = std::to_string(mediumEnd.prime);
  const std::string aboveIndex = std::to_string(mediumEnd.index + 1);
  const std::string abovePrime = std::to_string(mediumEnd.prime + 1);
  const std::string belowPrime = std::to_string(mediumEnd.prime - 1);
  Run(mediumTable, {"1", aboveIndex + "\r", largestIndex + "\r", "2", abovePrime + "\r",
                    largestPrime + "\r", "2", belowPrime + "\r"});
  const std::string lastRow = Row(mediumEnd.index, 1);
  const std::string &indexPrompt = text.indexPrompt, &numberPrompt = text.numberPrompt;
  const std::string &menuIndex = text.menuIndex, &menuNumber = text.menuNumber;
  const Lines printed = {
      indexPrompt + aboveIndex, IndexError(mediumEnd.index), indexPrompt + largestIndex,
      text.heading, lastRow, "", menuIndex, menuNumber,
      numberPrompt + abovePrime, NumberError(mediumEnd.prime), numberPrompt + largestPrime,
      text.heading, lastRow, "", menuIndex, menuNumber,
      numberPrompt + belowPrime, text.heading, lastRow, "", menuIndex, menuNumber,
  };
  EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), printed)));
  EXPECT_EQ(fake::TonesPlayed(), 5);  // two rejections, three listings
}

TEST_F(DialogueTest, AnAnswerTooLargeToStoreEndsWithError6) {
  const QueryCase cases[] = {
      {"index 1E39",
       {"1", "1E39\r"},
       {text.indexPrompt + "1E39", "", "Error 6  at pgm-ctr: 210"},
       0},
      {"number 99999E306",
       {"2", "99999E306\r"},
       {text.numberPrompt + "99999E306", "", "Error 6  at pgm-ctr: 220"},
       0},
  };
  ExpectScreensOnTheTinyTable(cases);
}

TEST_F(DialogueTest, WrongMenuKeysOnlyBeep) {
  fake::Type("3M\r");
  fake::Press(platform::Key{0, platform::kScanUp});
  Run(tinyTable, {"1"});
  EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), {text.indexPrompt})));
  EXPECT_EQ(fake::TonesPlayed(), 4);
}

TEST_F(DialogueTest, ABreakAtTheMenuEndsAtTheNextKeyPress) {
  fake::BreakOnKey(2);
  Run(tinyTable, {"3", "1"});
  // The "1" that came with the break is not taken as a choice.
  EXPECT_EQ(ScreenNow(), ScreenAfter(StartUpLines()));
  EXPECT_EQ(fake::RestoreLine(), 13);
  EXPECT_EQ(fake::TonesPlayed(), 1);
}

}  // namespace
