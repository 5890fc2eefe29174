// primeseek737 on a terminal whose locale is not UTF-8: the Greek goes out and comes in
// in the locale's character set, and a character set without Greek letters is refused.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/testing.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/output.h"
#include "tests/fake_terminal.h"

namespace {

// ISO-8859-7's Greek letters, as far as the cases need them.
const std::map<char32_t, uint8_t> kGreekLetters = [] {
  std::map<char32_t, uint8_t> letters;
  for (char32_t capital = U'Α'; capital <= U'Ω'; ++capital) {
    letters[capital] = static_cast<uint8_t>(0xC1 + (capital - U'Α'));
  }
  for (char32_t small = U'α'; small <= U'ω'; ++small) {
    letters[small] = static_cast<uint8_t>(0xE1 + (small - U'α'));
  }
  for (const auto& [tonos, byte] : std::map<char32_t, uint8_t>{
           {U'Ά', 0xB6}, {U'Έ', 0xB8}, {U'Ή', 0xB9}, {U'Ί', 0xBA}, {U'Ό', 0xBC}, {U'Ύ', 0xBE},
           {U'Ώ', 0xBF}, {U'ΐ', 0xC0}, {U'Ϊ', 0xDA}, {U'Ϋ', 0xDB}, {U'ά', 0xDC}, {U'έ', 0xDD},
           {U'ή', 0xDE}, {U'ί', 0xDF}, {U'ΰ', 0xE0}, {U'ϊ', 0xFA}, {U'ϋ', 0xFB}, {U'ό', 0xFC},
           {U'ύ', 0xFD}, {U'ώ', 0xFE}}) {
    letters[tonos] = byte;
  }
  return letters;
}();

struct LocaleTest : ::testing::Test {
  void SetUp() override {
    ResetConsole();
    fake::Reset();
  }
  void TearDown() override { fake::Reset(); }
};

TEST_F(LocaleTest, TheGreekGoesOutAndComesInInTheLocalesCharacterSet) {
  fake::UseCharset("ISO-8859-7", kGreekLetters);
  ASSERT_EQ(StartConsole(737), "");
  BeginRun();
  ClearScreen();
  fake::TakeOutput();
  PrintText("\x83\x9B\xE1 \xB0");  // Δ δ ά and a shade that the set lacks
  EXPECT_EQ(fake::TakeOutput(), "\xC4\xE4\xDC ?");
  fake::Feed("\xC4\xDC\xB5");  // Δ ά and the dialytika with tonos, which 737 lacks
  std::string codes;
  while (WaitKeyboard(false) == KeyboardEvent::kKey) codes += static_cast<char>(TakeKey().ch);
  EXPECT_EQ(codes, "\x83\xE1?");
}

TEST_F(LocaleTest, ACharacterSetWithoutGreekLettersIsRefusedBeforeTheTerminalIsTaken) {
  fake::UseCharset("ANSI_X3.4-1968", {});
  EXPECT_EQ(StartConsole(737),
            "the locale's character set ANSI_X3.4-1968 cannot show Greek letters; use a "
            "UTF-8 locale, for example LANG=C.UTF-8");
  EXPECT_EQ(fake::TakeOutput(), "");
  // The Latin texts need nothing but ASCII.
  EXPECT_EQ(StartConsole(437), "");
}

}  // namespace
