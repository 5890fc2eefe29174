// The whole dialogue on the fake terminal: start-up, menu, queries and the paged listing,
// run on small tables until the typed input runs out, then read off the screen.
#include "dialogue/startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "console/output.h"
#include "dialogue/dialogue.h"
#include "dialogue/texts/texts.h"
#include "tests/console_fixture.h"
#include "tests/fake_terminal.h"
#include "tests/screen_text.h"
#include "tests/unit/table_fixtures.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kMenuIndex = "GIA EISAGVGh DEiKTH  PAThSTE 1";
const std::string kMenuNumber = "GIA EISAGVGh ARIUMOy PAThSTE 2";
const std::string kContinue = "GIA SYNeXISH PAThSTE <ENTER>. GIA MENOy PAThSTE M <ENTER>";
const std::string kHeading = "DEiKTHS";

std::string IndexError(long largestIndex) {
  return "O DEiKTHS NA EiNAI AKeRAIOS,STO DIaSTHMA: [ 2 , " + std::to_string(largestIndex) +
         " ]";
}

std::string NumberError(long largestPrime) {
  return "O ARIUMoS PRePEI NA EiNAI STO DIaSTHMA: [ 3 , " + std::to_string(largestPrime) + " ]";
}

/// The screen right after start-up: the instructions and the first menu.
Lines StartUpLines() {
  return {"ELLHNIKo ALFaBHTO: ABGDEZHUIKLMNJOPRSTYFXCV.                 OdhgIes:",
          "",
          "Me thn entolH GWBASIC/S:256 fortVste th basic kai metA toYto to prOgramma",
          "Exontas ston trExonta katAlogo to arxeIo PR.999 trEjte to prOgramma",
          "",
          "EisAgontas to fysikO ariumO N>=2 ua pArete toys Oroys ths akoloyuIas tvn",
          "prVtvn ariumVn poy Exoyn deIkth n>=N (kai antistrOfvs: EisAgontas ton",
          "fysikO A, ua pArete toys prVtoys poy eInai >=A me to deIkth toys).",
          std::string(CreditLine),
          "",
          kMenuIndex,
          kMenuNumber};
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

std::string Field(long value, int width) {
  std::string digits = std::to_string(value);
  return std::string(width - digits.size(), ' ') + digits + " ";
}

/// A listing row as the screen shows it: the index field, then up to eight prime fields.
std::string Row(long firstIndex, long primes = 8) {
  std::string row = Field(firstIndex, 7);
  for (long i = 0; i < primes; ++i) row += Field(Prime(firstIndex + i), 8);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

/// Rows k = from .. to - 1 of a page that starts at pageTop.
Lines Rows(long pageTop, int from, int to) {
  Lines rows;
  for (int k = from; k < to; ++k) rows.push_back(Row(pageTop + 8 * k));
  return rows;
}

struct TableEnd {
  long largestIndex = 0;
  long largestPrime = 0;
};

/// The end point of the table's last record, read straight from the file.
TableEnd ReadTableEnd(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t last = bytes.size() - 256;
  auto field = [&](size_t at) {
    return static_cast<long>(static_cast<unsigned char>(bytes[at])) |
           static_cast<long>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<long>(static_cast<unsigned char>(bytes[at + 2])) << 16;
  };
  return {field(last), field(last + 3)};  // small tables need no band correction
}

/// A table of the primes up to limit, made by the table tool.
std::string BuildTable(long limit) {
  static const ScratchFolder folder;
  const char* tool = std::getenv("PRIMETABLE");
  if (tool == nullptr) return "";
  const std::string path = folder.File("primes_" + std::to_string(limit) + ".999");
  const std::string command =
      "'" + std::string(tool) + "' build -o '" + path + "' --limit " + std::to_string(limit);
  return std::system(command.c_str()) == 0 ? path : "";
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
  static inline TableEnd mediumEnd;

  static void SetUpTestSuite() {
    tinyTable = BuildTable(30);
    mediumTable = BuildTable(20000);
    if (!mediumTable.empty()) mediumEnd = ReadTableEnd(mediumTable);
  }

  void SetUp() override {
    ASSERT_FALSE(tinyTable.empty()) << "the table tool (env PRIMETABLE) made no table";
    ASSERT_FALSE(mediumTable.empty());
    ASSERT_EQ(ReadTableEnd(tinyTable).largestIndex, 10);
    ASSERT_EQ(ReadTableEnd(tinyTable).largestPrime, 29);
    FreshConsole();
  }

  /// Runs the program with the chunks as typed input until the input runs out.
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

  void Run(const std::string& table, const Lines& chunks) {
    for (const std::string& chunk : chunks) fake::Feed(chunk);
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
  const Lines query = {"DEiKTHS=1", IndexError(10), "DEiKTHS=2", kHeading,
                       "      2        3        5        7       11       13       17       19"
                       "       23",
                       "     10       29", "", kMenuIndex, kMenuNumber};
  EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), query)));
  EXPECT_EQ(BlinkLine(15), std::string(80, '.'));
  EXPECT_EQ(BlinkLine(16), std::string(7, 'B') + std::string(73, '.'));
  EXPECT_EQ(BlinkLine(17), std::string(8, 'B') + std::string(72, '.'));
  EXPECT_EQ(BlinkLine(18), std::string(8, 'B') + std::string(72, '.'));
  EXPECT_EQ(BlinkLine(20), std::string(80, '.'));
  EXPECT_EQ(fake::TonesPlayed(), 2);  // the rejection and the end of the listing
}


TEST_F(DialogueTest, AnswersAreJudgedAgainstTheTableBounds) {
  const std::string row2 =
      "      2        3        5        7       11       13       17       19       23";
  const std::string row3 =
      "      3        5        7       11       13       17       19       23       29";
  const QueryCase cases[] = {
      {"index 1", {"1", "1\r"}, {"DEiKTHS=1", IndexError(10), "DEiKTHS="}, 1},
      {"index 7.5", {"1", "7.5\r"}, {"DEiKTHS=7.5", IndexError(10), "DEiKTHS="}, 1},
      {"index -3", {"1", "-3\r"}, {"DEiKTHS=-3", IndexError(10), "DEiKTHS="}, 1},
      {"index 1E38", {"1", "1E38\r"}, {"DEiKTHS=1E38", IndexError(10), "DEiKTHS="}, 1},
      {"largest index + 1", {"1", "11\r"}, {"DEiKTHS=11", IndexError(10), "DEiKTHS="}, 1},
      {"empty index", {"1", "\r"}, {"DEiKTHS=", IndexError(10), "DEiKTHS="}, 1},
      {"index 2.00000001",
       {"1", "2.00000001\r"},
       {"DEiKTHS=2.00000001", kHeading, row2, "     10       29", "", kMenuIndex, kMenuNumber},
       1},
      {"largest index",
       {"1", "10\r"},
       {"DEiKTHS=10", kHeading, "     10       29", "", kMenuIndex, kMenuNumber},
       1},
      {"number 2.9", {"2", "2.9\r"}, {"ARIUMoS=2.9", NumberError(29), "ARIUMoS="}, 1},
      {"number 1E400", {"2", "1E400\r"}, {"ARIUMoS=1E400", NumberError(29), "ARIUMoS="}, 1},
      {"largest prime + 1", {"2", "30\r"}, {"ARIUMoS=30", NumberError(29), "ARIUMoS="}, 1},
      {"number 3",
       {"2", "3\r"},
       {"ARIUMoS=3", kHeading, row2, "     10       29", "", kMenuIndex, kMenuNumber},
       1},
      // Eight primes fill the row: its wrap and the two line ends leave two empty lines.
      {"number 3.5",
       {"2", "3.5\r"},
       {"ARIUMoS=3.5", kHeading, row3, "", "", kMenuIndex, kMenuNumber},
       1},
      {"between the last two primes",
       {"2", "28\r"},
       {"ARIUMoS=28", kHeading, "     10       29", "", kMenuIndex, kMenuNumber},
       1},
      {"largest prime",
       {"2", "29\r"},
       {"ARIUMoS=29", kHeading, "     10       29", "", kMenuIndex, kMenuNumber},
       1},
  };
  ExpectScreensOnTheTinyTable(cases);
}

// A break that arrives with the Enter of a rejected answer ends the program at the first
// text printed after it: the index query has not beeped by then, the number query has.
TEST_F(DialogueTest, TheIndexQueryBeepsAfterItsErrorLineTheNumberQueryBefore) {
  const QueryCase cases[] = {
      {"index", {"1", "1", "\r"}, {"DEiKTHS=1"}, 0},
      {"number", {"2", "1", "\r"}, {"ARIUMoS=1"}, 1},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshConsole();
    fake::BreakOnChunk(3);
    Run(tinyTable, c.keys);
    EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), c.shown)));  // no error line
    EXPECT_EQ(fake::RestoreLine(), 14);
    EXPECT_EQ(fake::TonesPlayed(), c.tones);
  }
}

TEST_F(DialogueTest, AListingFrom100StartsItsSecondPageAt276) {
  Run(mediumTable, {"1", "100\r", "\r"});
  Lines expected = Joined({kHeading}, Rows(276, 0, 22));
  expected.push_back(kContinue);
  expected.push_back("");
  EXPECT_EQ(ScreenNow(), expected);
  EXPECT_EQ(ScreenLine(2).substr(0, 17), "    276 " + Field(Prime(276), 8));
  EXPECT_EQ(BlinkLine(1), std::string(7, 'B') + std::string(73, '.'));
  for (int line = 2; line <= 23; ++line) {
    EXPECT_EQ(BlinkLine(line), std::string(8, 'B') + std::string(72, '.')) << line;
  }
  EXPECT_EQ(BlinkLine(24), std::string(80, '.'));  // the prompt is in the normal colours
  EXPECT_EQ(fake::TonesPlayed(), 0);
}

TEST_F(DialogueTest, ATableThatEndsWithThePageShowsNoPromptAndTwoEmptyLines) {
  const long top = mediumEnd.largestIndex - 175;
  Run(mediumTable, {"1", std::to_string(top) + "\r"});
  Lines printed = {"DEiKTHS=" + std::to_string(top), kHeading};
  printed = Joined(printed, Rows(top, 0, 22));
  printed = Joined(printed, {"", "", kMenuIndex, kMenuNumber});
  EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), printed)));
  EXPECT_EQ(fake::TonesPlayed(), 1);
}

TEST_F(DialogueTest, The177thPrimeGetsASecondPageOfOneRow) {
  const long top = mediumEnd.largestIndex - 176;
  // Blanks alone read as the empty answer: the listing goes on.
  Run(mediumTable, {"1", std::to_string(top) + "\r", "   \r"});
  Lines printed = Joined({kHeading}, Rows(top, 0, 22));
  printed = Joined(printed, {kContinue, kHeading, Row(mediumEnd.largestIndex, 1), "",
                             kMenuIndex, kMenuNumber});
  EXPECT_EQ(ScreenNow(), ScreenAfter(printed));
  EXPECT_EQ(ScreenLine(20).substr(0, 17), Row(mediumEnd.largestIndex, 1) + " ");
  EXPECT_EQ(fake::TonesPlayed(), 1);
}

TEST_F(DialogueTest, AnyAnswerButAnEmptyOneLeavesAtThePrompt) {
  const long top = mediumEnd.largestIndex - 176;
  for (const char* answer : {"M", "x"}) {
    SCOPED_TRACE(answer);
    FreshConsole();
    Run(mediumTable, {"1", std::to_string(top) + "\r", std::string(answer) + "\r"});
    // The 177th prime is never shown; one empty line separates the prompt from the menu.
    Lines printed = Joined({kHeading}, Rows(top, 0, 22));
    printed = Joined(printed, {kContinue + " " + answer, "", kMenuIndex, kMenuNumber});
    EXPECT_EQ(ScreenNow(), ScreenAfter(printed));
    EXPECT_EQ(fake::TonesPlayed(), 1);
  }
}

TEST_F(DialogueTest, TheLargestIndexAndPrimeEachListOnePrime) {
  const std::string largestIndex = std::to_string(mediumEnd.largestIndex);
  const std::string largestPrime = std::to_string(mediumEnd.largestPrime);
  const std::string aboveIndex = std::to_string(mediumEnd.largestIndex + 1);
  const std::string abovePrime = std::to_string(mediumEnd.largestPrime + 1);
  const std::string belowPrime = std::to_string(mediumEnd.largestPrime - 1);
  Run(mediumTable, {"1", aboveIndex + "\r", largestIndex + "\r", "2", abovePrime + "\r",
                    largestPrime + "\r", "2", belowPrime + "\r"});
  const std::string lastRow = Row(mediumEnd.largestIndex, 1);
  const Lines printed = {
      "DEiKTHS=" + aboveIndex, IndexError(mediumEnd.largestIndex), "DEiKTHS=" + largestIndex,
      kHeading, lastRow, "", kMenuIndex, kMenuNumber,
      "ARIUMoS=" + abovePrime, NumberError(mediumEnd.largestPrime), "ARIUMoS=" + largestPrime,
      kHeading, lastRow, "", kMenuIndex, kMenuNumber,
      "ARIUMoS=" + belowPrime, kHeading, lastRow, "", kMenuIndex, kMenuNumber,
  };
  EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), printed)));
  EXPECT_EQ(fake::TonesPlayed(), 5);  // two rejections, three listings
}

TEST_F(DialogueTest, AnAnswerTooLargeToStoreEndsWithError6) {
  const QueryCase cases[] = {
      {"index 1E39", {"1", "1E39\r"}, {"DEiKTHS=1E39", "", "Error 6  at pgm-ctr: 210"}, 0},
      {"number 99999E306",
       {"2", "99999E306\r"},
       {"ARIUMoS=99999E306", "", "Error 6  at pgm-ctr: 220"},
       0},
  };
  ExpectScreensOnTheTinyTable(cases);
}

TEST_F(DialogueTest, WrongMenuKeysOnlyBeep) {
  Run(tinyTable, {"3", "M", "\r", "\x1b[A", "1"});
  EXPECT_EQ(ScreenNow(), ScreenAfter(Joined(StartUpLines(), {"DEiKTHS="})));
  EXPECT_EQ(fake::TonesPlayed(), 4);
}

TEST_F(DialogueTest, ABreakAtTheMenuEndsAtTheNextKeyPress) {
  fake::BreakOnChunk(2);
  Run(tinyTable, {"3", "1"});
  // The "1" that came with the break is not taken as a choice.
  EXPECT_EQ(ScreenNow(), ScreenAfter(StartUpLines()));
  EXPECT_EQ(fake::RestoreLine(), 13);
  EXPECT_EQ(fake::TonesPlayed(), 1);
}

}  // namespace
