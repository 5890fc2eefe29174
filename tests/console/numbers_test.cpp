// The standard number form, field templates and the two number prints.
#include "console/display.h"
#include "console/numbers.h"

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

TEST(FormatRealTest, StandardForm) {
  struct Case {
    double value;
    const char* text;
  };
  // A number starts with a blank or a minus and ends with a blank, with at most 16 significant
  // digits between. Whole numbers are written out up to 16 digits, so 9999999999999998 stays plain
  // and 1e16, with 17, takes the exponent form. On the small side .1 is plain and the value just
  // below it is not. For the halves, 1.0000152587890625 ends in 25 and goes down to 2, while
  // 1.0000457763671875 ends in 75 and goes up to 8.
  const Case cases[] = {
      {0, " 0 "},
      {-0.0, " 0 "},
      {-5, "-5 "},
      {100, " 100 "},  // zeros of a whole number stay
      {1234567, " 1234567 "},
      {12345678, " 12345678 "},
      {-1234567, "-1234567 "},
      {1, " 1 "},
      {1e15, " 1000000000000000 "},
      {9007199254740994, " 9007199254740994 "},  // whole, beyond 2^53
      {9999999999999998, " 9999999999999998 "},
      {1e16, " 1E+016 "},
      {-1e16, "-1E+016 "},
      {123456789012345678.0, " 1.234567890123457E+017 "},
      {1.5e20, " 1.5E+020 "},
      {2.5, " 2.5 "},
      {0.5, " .5 "},
      {-0.5, "-.5 "},
      {123.456, " 123.456 "},
      {1.0 / 3, " .3333333333333333 "},
      {2.0 / 3, " .6666666666666666 "},  // the exact value is .66666666666666662966
      {0.1, " .1 "},
      {0.1f, " .1000000014901161 "},  // the single-precision value, widened unchanged
      {0.05, " 5E-002 "},
      {0.001, " 1E-003 "},
      {std::nextafter(0.1, 0.0), " 9.999999999999999E-002 "},
      {1e-300, " 1E-300 "},
      {std::numeric_limits<double>::max(), " 1.797693134862316E+308 "},
      {std::numeric_limits<double>::denorm_min(), " 4.940656458412465E-324 "},
      // Exact halves at the 17th digit go to the even 16th digit.
      {1.0000152587890625, " 1.000015258789062 "},
      {1.0000457763671875, " 1.000045776367188 "},
      {1500000000000000.5, " 1500000000000000 "},
      {1500000000000001.5, " 1500000000000002 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatReal(c.value), c.text);
  }
}

TEST(FormatFieldTest, TemplateRule) {
  struct Case {
    const char* fieldTemplate;
    double value;
    const char* field;
  };
  // The run of # is the width, and the number is set to its right end, the minus taking a position
  // too. A value that does not fit gives %, its standard form without the leading blank, and the
  // rest of the template: "%123456789  " ends in one blank from the number and one from the
  // template. Halves round away from zero, so -2.5 gives -3. A value that rounds to zero keeps its
  // minus, but -0.0 prints without one.
  const Case cases[] = {
      {"######## ", 2, "       2 "},
      {"######## ", 12345678, "12345678 "},
      {"######## ", 123456789, "%123456789  "},
      {"####### ", 1234567, "1234567 "},
      {"####### ", 12345678, "%12345678  "},
      {"####### ", -123456, "-123456 "},
      {"####### ", -1234567, "%-1234567  "},
      {"######## ", 0, "       0 "},
      {"######## ", -0.0, "       0 "},
      {"######## ", 2.5, "       3 "},
      {"######## ", -2.5, "      -3 "},
      {"######## ", 9.5, "      10 "},
      {"######## ", 0.4, "       0 "},
      {"######## ", -0.4, "      -0 "},
      {"######## ", 0.5, "       1 "},
      {"######## ", 0.05, "       0 "},
      // Rounded on the printed digits: the value just below 2.5 prints as 2.5.
      {"######## ", std::nextafter(2.5, 0.0), "       3 "},
      {"################", 1500000000000000.5, "1500000000000000"},
      {"####### ", 9999999.5, "%9999999.5  "},  // rounding up adds a digit
      {"######## ", 1.5e20, "%1.5E+020  "},
      // The exponent form is written out in full from its 16 digits.
      {"################# ", 1e16, "10000000000000000 "},
      {"#####################", 1.5e20, "150000000000000000000"},
      {"#####################", 123456789012345678901.0, "123456789012345700000"},
      {"[####]", 42, "[  42]"},
      {"No. ### ok", 7, "No.   7 ok"},
      {"total", 5, "total%5 "},  // no positions: no value fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fieldTemplate) + " " + c.field);
    // Rounding starts from the 16 digits of the standard form, not from the exact value.
    // 1500000000000000.5 has already become 1500000000000000 there, so no half is left to round
    // up.
    EXPECT_EQ(FormatField(c.fieldTemplate, c.value), c.field);
  }
}

// The way without strings takes only what it can make exactly as FormatField does.
TEST(FormatWholeField, TakesTheWholeNumbersThatFitAndNothingElse) {
  // 41 positions would easily hold a 5, but the case expects a refusal, so the length of the
  // template is a limit in itself.
  const std::string longTemplate(41, '#');
  struct Case {
    std::string fieldTemplate;
    double value;
    bool taken;
  };
  // A refusal is no error; it means that the value needs the general way. 2.5 needs rounding,
  // 123456789 needs the % form, and 1e16 is refused although 17 positions would hold it, because
  // its standard form has an exponent. 9999999999999998 is the largest value taken here.
  const Case cases[] = {
      {"######## ", 2, true},          {"######## ", 99999999, true},
      {"####### ", -999999, true},     {"####### ", -0.0, true},
      {"[####]", 42, true},            {std::string(16, '#'), 9999999999999998, true},
      {"######## ", 123456789, false}, {"####### ", -1234567, false},
      {"######## ", 2.5, false},       {"######## ", 0.4, false},
      {std::string(17, '#'), 1e16, false},
      {"######## ", std::numeric_limits<double>::infinity(), false},
      {"######## ", std::nan(""), false},
      {"total", 5, false},             {longTemplate, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fieldTemplate + " " + std::to_string(c.value));
    FieldText field;
    ASSERT_EQ(FormatWholeField(c.fieldTemplate, c.value, field), c.taken);
    // After a refusal the contents of the field are not looked at, so nothing is promised about
    // them.
    if (c.taken) {
      // Compared with FormatField instead of a fixed text, so the two ways cannot drift apart
      // unnoticed. Negative zero is the case to watch: both must print it without a minus.
      EXPECT_EQ(std::string(field.View()), FormatField(c.fieldTemplate, c.value));
    }
  }
}

TEST_F(ConsoleTest, PrintRealWritesTheStandardFormAtThePosition) {
  PrintText("bound:");
  PrintReal(1234567);
  PrintReal(-0.0);
  EXPECT_EQ(ScreenLine(1).substr(0, 18), "bound: 1234567  0 ");
  // "bound:" takes 6 columns, " 1234567 " 9 and " 0 " 3, so 18 are used and the next output goes
  // to column 19.
  EXPECT_EQ(DisplayedScreen().column, 19);
}

TEST_F(ConsoleTest, PrintRealMovesTheWholeNumberToTheNextLineWhenItDoesNotFit) {
  PrintText(std::string(72, 'x'));
  PrintReal(1234567);  // 9 characters from column 73 would end at 81
  EXPECT_EQ(ScreenLineTrimmed(1), std::string(72, 'x'));
  EXPECT_EQ(ScreenLine(2).substr(0, 9), " 1234567 ");
}

TEST_F(ConsoleTest, PrintRealFillsTheLineToColumn80) {
  PrintText(std::string(71, 'x'));
  // 71 columns are used and the number takes 9, its trailing blank included, so it ends exactly in
  // column 80 and stays on the line.
  PrintReal(1234567);
  EXPECT_EQ(ScreenLine(1), std::string(71, 'x') + " 1234567 ");
}

TEST_F(ConsoleTest, PrintFieldIsOneTextForTheLineFitRule) {
  PrintText(std::string(72, 'x'));
  PrintField("######## ", 2);  // 9 columns from column 73 do not fit
  EXPECT_EQ(ScreenLine(2).substr(0, 9), "       2 ");
}

TEST_F(ConsoleTest, APendingBreakEndsThePrintsBeforeAnythingIsShown) {
  fake::Break();
  EXPECT_THROW(PrintReal(5), fake::ProgramEnded);
  // The first print ended the program, so a new console and a new run are needed before the second
  // can be tried.
  FreshConsole();
  BeginRun();
  fake::Break();
  EXPECT_THROW(PrintField("######## ", 5), fake::ProgramEnded);
  EXPECT_EQ(ScreenLineTrimmed(1), "");
}

// Both prints check the value before they write or move the position. The report therefore stands
// on the line right after "before", and both report the same site, 310.
TEST_F(ConsoleTest, ANumberThatIsNotFiniteIsFatalError6) {
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double value : values) {
    SCOPED_TRACE(value);
    // Each of the two prints ends the program, so each gets a fixture of its own.
    SetUp();
    PrintText("before");
    EXPECT_THROW(PrintReal(value), fake::ProgramEnded);
    EXPECT_EQ(ScreenLineTrimmed(1), "before");  // nothing of the number is printed
    EXPECT_EQ(ScreenLineTrimmed(2), "Error 6  at pgm-ctr: 310");
    SetUp();
    PrintText("before");
    EXPECT_THROW(PrintField("######## ", value), fake::ProgramEnded);
    EXPECT_EQ(ScreenLineTrimmed(1), "before");
    EXPECT_EQ(ScreenLineTrimmed(2), "Error 6  at pgm-ctr: 310");
  }
}

}  // namespace
