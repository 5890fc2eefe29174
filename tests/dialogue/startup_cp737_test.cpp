// primeseek737 on the fake console: the console taken in code page 737, and the Greek texts
// in its cells as that code page's bytes, from the start-up screen to the first question.
#include "dialogue/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "tests/console_fixture.h"
#include "tests/fake_console.h"
#include "tests/screen_text.h"
#include "tests/texts_json.h"
#include "tests/table_fixtures.h"

namespace {

TEST(GreekStartUp, TheConsoleIsTakenInCodePage737AndShowsTheTextsInIt) {
  const TextsFile texts = ReadTextsFile("cp737");
  ASSERT_EQ(texts.codePage, 737);
  ASSERT_NE(FullTablePath(), "") << "PRIMESEEK_TABLE names the table";
  FreshConsole();
  ASSERT_NE(fake::StartedPage(), nullptr);
  EXPECT_EQ(fake::StartedPage()->number, 737);
  fake::Type(texts["KeyIndex"]);
  Dialogue dialogue;
  EXPECT_THROW(RunProgram(dialogue, FullTablePath().c_str()), fake::ProgramEnded);
  std::vector<std::string> expected = {
      texts["InstructionLine1"], "", texts["InstructionLine2"], texts["InstructionLine3"], "",
      texts["InstructionLine4"], texts["InstructionLine5"], texts["InstructionLine6"],
      texts["CreditLine"], "", texts["MenuLineIndex"], texts["MenuLineNumber"],
      texts["IndexPrompt"]};
  std::vector<std::string> shown;
  for (std::string& text : expected) {
    text.erase(text.find_last_not_of(' ') + 1);  // as the screen's lines are read
    shown.push_back(ScreenLineTrimmed(static_cast<int>(shown.size()) + 1));
  }
  EXPECT_EQ(shown, expected);
}

}  // namespace
