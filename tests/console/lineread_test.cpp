// The number and text readers of line input and the stores of a read number.
#include "console/lineread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/ending.h"
#include "errors/errors.h"
#include "console/output.h"
#include "tests/console_fixture.h"
#include "tests/fake_console.h"
#include "tests/screen_text.h"

namespace {

// The dialogue's store sites, as the report shows them.
constexpr int kAtIndexStore = 210;
constexpr int kAtNumberStore = 220;

// Reads the first item of a line and drops the position. The result stays a long double, so the
// store tests hand the stores a value that has not yet been rounded to their own type.
long double Read(std::string_view line) {
  size_t pos = 0;
  return ReadNumber(line, pos);
}

TEST(ReadNumberTest, DecimalForm) {
  struct Case {
    const char* line;
    // A long double because 123456789012345678 needs more than the 53 bits of a double, and the
    // values are compared exactly.
    long double value;
    size_t pos;  // where the next item would start
  };
  // The blanks after a number and one comma belong to it: " \t\n12  ,5" ends at 8, after 3 leading
  // blanks, 2 digits, 2 blanks and the comma. A number that is malformed or out of range reads as
  // 0 but still moves the position past its characters, as "15EX" does to 3. Fraction digits lower
  // the exponent before the limit is applied: 0.1E307 counts as 306 and is read, 1E307 is not.
  const Case cases[] = {
      {"", 0, 0},
      {"12abc", 12, 2},
      {"12 34", 12, 3},
      {"12,5", 12, 3},
      {" \t\n12  ,5", 12, 8},
      {"1.5e1", 15, 5},
      {"15D0", 15, 4},
      {"15d+1", 150, 5},
      {"+15", 15, 3},
      {"-15", -15, 3},
      {"15.", 15, 3},
      {"0015", 15, 4},
      {".5", 0.5L, 2},
      {"-.5", -0.5L, 3},
      {"12.5.3", 12.5L, 4},
      {"1.5E-1", 0.15L, 6},
      {"2.00000001", 2.00000001L, 10},
      {"-", 0, 1},
      {".", 0, 1},
      {"abc", 0, 0},
      {"E5", 0, 2},
      {"15E", 0, 3},
      {"15E+", 0, 4},
      {"15EX", 0, 3},
      {"15 E2", 15, 3},
      {"1 5", 1, 2},
      // Every digit counts, leading zeros and fraction digits too; 18 are read, 19 are not.
      {"000000000000000005", 5, 18},
      {"0000000000000000005", 0, 19},
      {"123456789012345678", 123456789012345678.0L, 18},
      {"1234567890123456789", 0, 19},
      {"0.00000000000000001", 1e-17L, 19},
      {"0.000000000000000001", 0, 20},
      // Limits of the exponent and of the effective exponent.
      {"1E306", 1e306L, 5},
      {"0.1E307", 1e306L, 7},
      {"1E-306", 1e-306L, 6},
      {"1E307", 0, 5},
      {"100000E-311", 0, 11},
      {"1E324", 0, 5},
      {"1E325", 0, 5},
      {"1E400", 0, 5},
      {"1E00000000000000000000000000002", 100, 31},
      {"99999E306", 99999e306L, 9},
      {"1E38", 1e38L, 4},
      {"1E39", 1e39L, 4},
      // Both sides of the largest exact power of ten.
      {"1E27", 1e27L, 4},
      {"3E28", 3e28L, 4},
      {"123E-27", 123e-27L, 7},
      {"7E-28", 7e-28L, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // ReadNumber starts at this position and moves it, so it has to go back to 0 for each line.
    size_t pos = 0;
    EXPECT_EQ(ReadNumber(c.line, pos), c.value);
    EXPECT_EQ(pos, c.pos);
  }
}

TEST(ReadNumberTest, RadixForm) {
  struct Case {
    const char* line;
    long double value;
    size_t pos;
  };
  // A bare & or one with O or Q means octal, H hexadecimal and B binary. Values are 16-bit and
  // signed: &HFFFF is 65535 and reads as -1, &H8000 as -32768. One that needs more than 16 bits
  // reads as 0, with its digits still taken. The first digit outside the radix ends the number, so
  // &178 is octal 17, which is 15, and stops before the 8.
  const Case cases[] = {
      {"&H10", 16, 4},
      {"&h10", 16, 4},
      {"&hAbC", 2748, 5},
      {"&Hff,2", 255, 5},
      {"&B101", 5, 5},
      {"&b102", 2, 4},
      {"&17", 15, 3},
      {"&O17", 15, 4},
      {"&o17", 15, 4},
      {"&Q17", 15, 4},
      {"&178", 15, 3},
      {"&HFFFF", -1, 6},
      {"&H8000", -32768, 6},
      {"&H7FFF", 32767, 6},
      {"&177777", -1, 7},
      {"&H10000", 0, 7},
      {"&HFFFFF", 0, 7},
      {"&", 0, 1},
      {"&H", 0, 2},
      {"&8", 0, 1},
      {"&HG", 0, 2},
      {"&H 10", 0, 3},
      {"  &H10 ,", 16, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    size_t pos = 0;
    EXPECT_EQ(ReadNumber(c.line, pos), c.value);
    EXPECT_EQ(pos, c.pos);
  }
}

// The position left by one call is where the next begins: 0, 2, 5, 10 and then 14, the length of
// the line. A comma or a blank is enough to part two items, and at the end the reader gives 0
// without moving.
TEST(ReadNumberTest, ItemsFollowOneAnother) {
  const std::string line = "1,2 , &H3 4E1,";
  size_t pos = 0;
  EXPECT_EQ(ReadNumber(line, pos), 1);
  EXPECT_EQ(ReadNumber(line, pos), 2);
  EXPECT_EQ(ReadNumber(line, pos), 3);
  EXPECT_EQ(ReadNumber(line, pos), 40);
  EXPECT_EQ(pos, line.size());
  EXPECT_EQ(ReadNumber(line, pos), 0);  // past the last item
  EXPECT_EQ(pos, line.size());
}

TEST(ReadTextTest, TextItems) {
  struct Case {
    const char* line;
    const char* text;
    size_t pos;
  };
  // Unquoted text runs to the comma and keeps its trailing blanks. A quote counts only as the
  // first character after the leading blanks: in a"b" the quotes are part of the text. Quoted text
  // may hold commas, and without a closing quote it takes the rest of the line. After a closing
  // quote, blanks and one comma are passed, so "a,b"  ,c ends at 8, while other characters stay
  // for the next item.
  const Case cases[] = {
      {"", "", 0},
      {"M", "M", 1},
      {"m", "m", 1},
      {"0", "0", 1},
      {"x", "x", 1},
      {"   ", "", 3},
      {",x", "", 1},
      {"x,y", "x", 2},
      {"x  ", "x  ", 3},
      {"\t x y ,z", "x y ", 7},
      {"\"\"", "", 2},
      {"\"M\"", "M", 3},
      {"\"M", "M", 2},
      {"\"", "", 1},
      {"\"a,b\"  ,c", "a,b", 8},
      {"\" a \"x", " a ", 5},
      {"a\"b\",c", "a\"b\"", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    size_t pos = 0;
    EXPECT_EQ(ReadText(c.line, pos), c.text);
    EXPECT_EQ(pos, c.pos);
  }
}

// The comma inside the quotes does not part items, so the line holds three, not four. Reading past
// the last one gives an empty text and leaves the position at the end.
TEST(ReadTextTest, ItemsFollowOneAnother) {
  const std::string line = "a, \"b,c\" ,d";
  size_t pos = 0;
  EXPECT_EQ(ReadText(line, pos), "a");
  EXPECT_EQ(ReadText(line, pos), "b,c");
  EXPECT_EQ(ReadText(line, pos), "d");
  EXPECT_EQ(ReadText(line, pos), "");
  EXPECT_EQ(pos, line.size());
}

TEST(StoreTest, StoresRoundToNearest) {
  // Near the largest float neighbouring values are 2^104 apart, so 2^103 above it is exactly half
  // a step. Taking off 2^64 puts the value just under the half, and it must round down to the
  // maximum instead of overflowing.
  constexpr float kFloatMax = std::numeric_limits<float>::max();
  constexpr double kDoubleMax = std::numeric_limits<double>::max();
  EXPECT_EQ(StoreSingle(Read("2.00000001"), kAtIndexStore), 2.0f);
  EXPECT_EQ(StoreSingle(Read("1E38"), kAtIndexStore), 1e38f);
  EXPECT_EQ(StoreSingle(Read("-1E38"), kAtIndexStore), -1e38f);
  EXPECT_EQ(StoreSingle(Read("1E-300"), kAtIndexStore), 0.0f);
  // The smallest float is about 1.4E-45, so 1E-45 is more than half of it and rounds up to it.
  // 1E-300 is far below half and becomes 0 without an error.
  EXPECT_EQ(StoreSingle(Read("1E-45"), kAtIndexStore), std::numeric_limits<float>::denorm_min());
  // Just below half a unit above the largest value still rounds down to it.
  EXPECT_EQ(StoreSingle(static_cast<long double>(kFloatMax) + std::ldexp(1.0L, 103) -
                            std::ldexp(1.0L, 64),
                        kAtIndexStore),
            kFloatMax);
  EXPECT_EQ(StoreDouble(Read("1E306"), kAtNumberStore), 1e306);
  EXPECT_EQ(StoreDouble(Read("0.1E307"), kAtNumberStore), 1e306);
  EXPECT_EQ(StoreDouble(Read("99999E300"), kAtNumberStore), 99999e300);
  EXPECT_EQ(StoreDouble(Read("1E400"), kAtNumberStore), 0.0);
  // The same check for double: the step at the top is 2^971, half of it is 2^970, and 2^960 less
  // stays under the half.
  EXPECT_EQ(StoreDouble(static_cast<long double>(kDoubleMax) + std::ldexp(1.0L, 970) -
                            std::ldexp(1.0L, 960),
                        kAtNumberStore),
            kDoubleMax);
}

TEST_F(ConsoleTest, AValueBeyondTheLargestFiniteOneIsFatalError6AtTheStore) {
  constexpr long double kFloatMax = std::numeric_limits<float>::max();
  constexpr long double kDoubleMax = std::numeric_limits<double>::max();
  struct Case {
    const char* name;
    long double value;
    // Picks the store to call, and with it the site number the report must show: 210 for single,
    // 220 for double.
    bool single;
    const char* report;
  };
  // The values are finite as long doubles, so reading them raises nothing and only the store can
  // fail. 99999E306 is about 1E311, while the largest double is about 1.8E308.
  const Case cases[] = {
      {"1E39", Read("1E39"), true, "Error 6  at pgm-ctr: 210"},
      {"-1E39", Read("-1E39"), true, "Error 6  at pgm-ctr: 210"},
      // Half a unit above the largest value rounds to the even neighbour, which is infinity.
      {"half above the single maximum", kFloatMax + std::ldexp(1.0L, 103), true,
       "Error 6  at pgm-ctr: 210"},
      {"99999E306", Read("99999E306"), false, "Error 6  at pgm-ctr: 220"},
      {"half above the double maximum", kDoubleMax + std::ldexp(1.0L, 970), false,
       "Error 6  at pgm-ctr: 220"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before ended the program, so the fixture is set up again to give this one a fresh
    // console.
    SetUp();
    PrintText("answer");
    EndLine();
    // The casts drop the stored value, since only the end of the program matters here.
    EXPECT_THROW(c.single ? static_cast<void>(StoreSingle(c.value, kAtIndexStore))
                          : static_cast<void>(StoreDouble(c.value, kAtNumberStore)),
                 fake::ProgramEnded);
    EXPECT_EQ(ScreenLineTrimmed(2), "");
    EXPECT_EQ(ScreenLineTrimmed(3), c.report);
  }
}

}  // namespace
