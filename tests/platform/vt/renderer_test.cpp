#include "platform/vt/renderer.h"
#include "tests/render_steps.h"

#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/charsets.h"
#include "tests/listing_row.h"

using namespace vt;
using namespace platform;

namespace {

// A model and a renderer that has already shown the start-up clear.
struct Console {
  explicit Console(int codePage = 437, bool utf8 = true, bool blinks = true)
      : charset(PageItself(CodePageFor(codePage))) {
    renderer.codePage = &CodePageFor(codePage);
    renderer.terminal.utf8 = utf8;
    renderer.terminal.charset = &charset;
    renderer.terminal.blinks = blinks;
    ScreenClear(screen);
    Render(renderer, screen, false);
  }
  std::string Write(std::string_view text, bool showCursor = false) {
    ScreenWrite(screen, text);
    return std::string(Render(renderer, screen, showCursor));
  }
  // As the display writes a text within the line, with the general path where it must.
  std::string WriteInLine(std::string_view text) {
    const int line = screen.line;
    const int from = screen.column;
    if (!RendersInLine(renderer) || !ScreenWriteInLine(screen, text)) return Write(text);
    return std::string(RenderInLine(renderer, screen, line, from, text));
  }
  void Colours(int foreground, int background) { ScreenSetColours(screen, foreground, background); }
  TerminalCharset charset;  // without UTF-8, a terminal that takes the code page's bytes
  Screen screen;
  Renderer renderer;
};

TEST(Render, TheFirstClearSetsTheColoursAndClearsTheTerminal) {
  Screen screen;
  Renderer renderer;
  ScreenClear(screen);
  EXPECT_EQ(Render(renderer, screen, false), "\x1b[0;37;40m\x1b[2J\x1b[H");
  EXPECT_TRUE(renderer.known);
  EXPECT_EQ(Render(renderer, screen, false), "");

  ScreenSetColours(screen, 23, 1);
  ScreenClear(screen);
  EXPECT_EQ(Render(renderer, screen, false), "\x1b[0;5;37;44m\x1b[2J\x1b[H");
}

TEST(Render, ClearUsesTheColoursOfTheClearNotTheLaterOnes) {
  Console console;
  console.Colours(0, 7);
  ScreenClear(console.screen);
  console.Colours(7, 0);
  EXPECT_EQ(console.Write("a"), "\x1b[0;30;47m\x1b[2J\x1b[H\x1b[37;40ma");
}

struct StepCase {
  const char* name;
  std::vector<std::string> before;  // written and rendered first
  std::string text;
  std::string expected;
};

TEST(Render, BytesOfSmallSteps) {
  const std::string lastLine(23, '\n');
  const StepCase cases[] = {
      {"a text", {}, "Hello", "Hello"},
      {"an unchanged text costs nothing", {"ab"}, "\x0b" "ab", ""},
      {"a line end alone sends nothing", {"ab"}, "\r", ""},
      {"a line end goes out with the text after it", {"ab", "\r"}, "cd", "\n\rcd"},
      {"next line by line feed and return", {"ab"}, "\rcd", "\n\rcd"},
      {"a long move by position", {"ab"}, "\x0b\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1c\x1c" "X",
       "\x1b[9;3HX"},
      {"a few lines down by line feeds", {"ab"}, "\x0b\x1f\x1f\x1f\x1c\x1c" "X", "\n\n\nX"},
      {"same line to column 1", {"abc"}, "\x0b" "A", "\rA"},
      {"over two unchanged blanks by writing them", {"a"}, "\x1c\x1c" "b", "  b"},
      {"over five blanks by moving forward", {"a"}, "\x1c\x1c\x1c\x1c\x1c" "b", "\x1b[5Cb"},
      {"up by position", {"\n\n\n\n" "abc"}, "\x1e\x1e\x1e" "d", "\x1b[2;4Hd"},
      {"a scroll from line 24", {lastLine, "x"}, "\r", "\n"},
      {"a scroll and a line 24 text", {lastLine, "x", "\r"}, "y", "\ry"},
      {"text with a pending scroll", {lastLine, std::string(80, 'z')}, "w", "\n\rw"},
      {"erase by backspace", {"abc"}, "\x1d \x1d", "\b "},
      {"tab blanks over blanks", {"ab"}, "\t!", "\x1b[6C!"},
  };
  for (const StepCase& test : cases) {
    SCOPED_TRACE(test.name);
    Console console;
    for (const std::string& text : test.before) console.Write(text);
    EXPECT_EQ(console.Write(test.text), test.expected);
  }
}

TEST(RenderInLine, SendsTheTextAtTheCursorAndElseWhatRenderSends) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // written and rendered first
    int foreground;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"the text at the cursor", {"ab"}, 7, "cd", "cd"},
      {"cells that show already are sent too", {"ab"}, 7, "c  ", "c  "},
      {"the pen first where it changes", {"ab"}, 23, "cd", "\x1b[5mcd"},
      {"up to column 80", {std::string(70, 'x')}, 7, std::string(10, 'y'), std::string(10, 'y')},
      {"column 1 of the line by a carriage return", {"ab", "\x0b"}, 7, "abX", "\rabX"},
      {"column 1 after column 80", {std::string(80, 'x'), "\x1e"}, 7, "y", "\ry"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Console console;
    for (const std::string& text : test.before) console.Write(text);
    console.Colours(test.foreground, 0);
    EXPECT_EQ(console.WriteInLine(test.text), test.expected);
    EXPECT_EQ(console.renderer.shown, console.screen.cells);
  }
}

TEST(RenderInLine, ElseSendsWhatRenderSends) {
  const std::string lastLine(23, '\n');
  const std::string fullRow(80, 'z');
  struct Case {
    const char* name;
    std::vector<std::string> before;  // written and rendered first
    int background;
    std::string text;
  };
  const Case cases[] = {
      {"the cursor elsewhere on the line", {"xab", "\x0b\x1c"}, 0, "abX"},
      {"the cursor on another line", {"ab", "\r\r"}, 0, "cd"},
      {"a glyph that is not its own byte", {"ab"}, 0, "\x80"},
      {"a pending scroll first", {lastLine, fullRow}, 0, "w"},
      {"a scroll whose blank line needs drawing", {lastLine, fullRow}, 1, "w"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Console inLine;
    Console general;
    for (const std::string& text : test.before) {
      inLine.Write(text);
      general.Write(text);
    }
    inLine.Colours(7, test.background);
    general.Colours(7, test.background);
    EXPECT_EQ(inLine.WriteInLine(test.text), general.Write(test.text));
    EXPECT_EQ(inLine.renderer.shown, general.renderer.shown);
    EXPECT_EQ(inLine.screen.scrolls, 0);
  }
}

TEST(Render, ColourChangesSendOnlyWhatChanged) {
  Console console;
  console.Colours(23, 0);
  EXPECT_EQ(console.Write(""), "");  // the pen alone shows nothing
  console.Colours(7, 0);
  console.Colours(23, 0);
  EXPECT_EQ(console.Write("A"), "\x1b[5mA");
  console.Colours(7, 0);
  EXPECT_EQ(console.Write("B"), "\x1b[25mB");
  console.Colours(14, 4);
  EXPECT_EQ(console.Write("C"), "\x1b[93;41mC");
  console.Colours(17, 4);
  EXPECT_EQ(console.Write("D"), "\x1b[5;34mD");
  console.Colours(8, 0);
  EXPECT_EQ(console.Write("E"), "\x1b[25;90;40mE");
}

// A terminal that shows blinking text steadily gets what a PC shows with blinking off:
// a bright background; the blink itself is never sent.
TEST(Render, WithoutBlinkingTheBlinkIsABrightBackground) {
  Console console(437, true, false);
  console.Colours(23, 0);
  EXPECT_EQ(console.Write("A"), "\x1b[100mA");
  console.Colours(7, 0);
  EXPECT_EQ(console.Write("B"), "\x1b[40mB");
  console.Colours(14, 4);
  EXPECT_EQ(console.Write("C"), "\x1b[93;41mC");
  console.Colours(17, 4);
  EXPECT_EQ(console.Write("D"), "\x1b[34;101mD");
  console.Colours(8, 0);
  EXPECT_EQ(console.Write("E"), "\x1b[90;40mE");
  console.Colours(23, 1);
  ScreenClear(console.screen);
  // Blanks show no blink, so the cleared screen stays dark.
  EXPECT_EQ(console.Write(""), "\x1b[0;37;44m\x1b[2J\x1b[H");
}

TEST(Render, WithoutBlinkingBlanksLeftByABrightScrollAreDarkened) {
  Console console(437, true, false);
  console.Colours(23, 0);
  console.Write(std::string(23, '\n') + "x");
  // The terminal fills the new line in the bright background in force; the model's
  // blanks show none.
  EXPECT_EQ(console.Write("\n"), "\n\r\x1b[40m" + std::string(80, ' '));
  EXPECT_EQ(console.Write("  "), "\r\x1b[100m  ");
}

TEST(Render, AScrollUnderTheHighlightNeedsNoRedraw) {
  Console console;
  console.Write(std::string(23, '\n') + "x");
  console.Colours(23, 0);
  // The model's new line 24 is blinking blanks; any blank on black looks the same.
  EXPECT_EQ(console.Write("\n"), "\n");
}

TEST(Render, AWrittenBlankAfterABlinkingScrollIsSent) {
  Console console;
  console.Colours(23, 0);
  console.Write(std::string(23, '\n') + "x");
  EXPECT_EQ(console.Write("\n"), "\n");
  // The terminal's pen blinked when it scrolled: whether the new blanks blink varies.
  EXPECT_EQ(console.Write("  "), "\r  ");
}

TEST(Render, CursorShownAtTheOutputPositionAndHiddenFirst) {
  Console console;
  EXPECT_EQ(console.Write("ab", true), "ab\x1b[?25h");
  EXPECT_EQ(console.Write("", true), "");
  EXPECT_EQ(console.Write("\x1d \x1d", true), "\b \b");
  EXPECT_EQ(console.Write("z", false), "\x1b[?25lz");
  EXPECT_EQ(console.Write("", true), "\x1b[?25h");
  EXPECT_EQ(console.Write("\r", true), "\n\r");
}

TEST(Render, CursorOfAPendingScrollStandsInColumn1OfLine24) {
  Console console;
  console.Write(std::string(23, '\n'));
  // The output position of a pending scroll; the full row stays in view until it is made.
  EXPECT_EQ(console.Write(std::string(80, 'x'), true),
            "\x1b[24H" + std::string(80, 'x') + "\r\x1b[?25h");
  EXPECT_EQ(console.Write("y", true), "\ny");
}

TEST(Render, CharactersWithoutUtf8) {
  Console console(437, false);
  EXPECT_EQ(console.Write(std::string("\x01\x7f\x00" "A\xe0\x1b", 6)), "?? A\xe0?");
  // C1 controls such as CSI (0x9b) would swallow what follows.
  EXPECT_EQ(console.Write("\x80\x9b\x9f\xa0\xfe\xff!"), "???\xa0\xfe !");
}

TEST(Render, CharactersAsCodePageGlyphs) {
  Console greek(737);
  EXPECT_EQ(greek.Write("\x80\x91 a\x01"), "\xce\x91\xce\xa3 a\xe2\x98\xba");
  Console latin(437);
  EXPECT_EQ(latin.Write(std::string("\x82\x00!", 3)), "\xc3\xa9 !");
}

TEST(Repaint, ClearsAndDrawsTheWholeWindow) {
  Console console;
  console.Write("hi\r\r");
  console.Colours(23, 0);
  console.Write("there");
  EXPECT_EQ(Repaint(console.renderer, console.screen, true),
            "\x1b[?25l\x1b[1;24r\x1b[0;37;40m\x1b[2J\x1b[Hhi\n\n\r\x1b[5mthere\x1b[?25h");
}

TEST(Repaint, TrustsNoCursorStateOfTheTerminal) {
  // Shown or hidden before, and wanted shown or hidden: the repaint hides it first and
  // shows it again only when line input waits (a retake has hidden it behind our back).
  for (const bool shownBefore : {false, true}) {
    for (const bool wanted : {false, true}) {
      SCOPED_TRACE(std::string("before ") + (shownBefore ? "shown" : "hidden") + ", wanted " +
                   (wanted ? "shown" : "hidden"));
      Console console;
      console.Write("ab", shownBefore);
      const std::string bytes(Repaint(console.renderer, console.screen, wanted));
      EXPECT_EQ(bytes.substr(0, 6), "\x1b[?25l");
      EXPECT_EQ(bytes.ends_with("\x1b[?25h"), wanted);
      EXPECT_EQ(console.renderer.cursorVisible, wanted);
    }
  }
}

// Drives the model as the listing pager does and counts the renderer's bytes.
struct Listing {
  Console console;
  size_t bytes = 0;

  void Send(std::string_view text, bool showCursor = false) {
    ScreenWrite(console.screen, text);
    bytes += Render(console.renderer, console.screen, showCursor).size();
  }
  // One page from index `index`, prime `primes[index - 2]` on; ends waiting at the prompt.
  void Page(long index, const std::vector<long>& primes) {
    ScreenSetColours(console.screen, 23, 0);
    Send("DEiKTHS");
    Send("\r");
    for (int row = 0; row < 22; ++row) {
      ScreenSetColours(console.screen, 23, 0);
      Send(IndexField(index));
      ScreenSetColours(console.screen, 7, 0);
      for (int field = 0; field < 8; ++field, ++index) Send(PrimeField(primes[index - 2]));
    }
    Send(std::string(58, 'P'), true);  // the prompt, the cursor shown while it waits
    Send("", false);                   // Enter: the cursor hidden again
  }
};

std::vector<long> Primes(size_t count) {
  std::vector<long> primes;
  for (long candidate = 3; primes.size() < count; candidate += 2) {
    bool prime = true;
    for (long divisor = 3; divisor * divisor <= candidate && prime; divisor += 2) {
      prime = candidate % divisor != 0;
    }
    if (prime) primes.push_back(candidate);
  }
  return primes;
}

TEST(Render, AListingPageCostsAtMostAboutOneAndAFifthBytesACell) {
  constexpr size_t kCellsShown = 7 + 22 * 80 + 58;
  const std::vector<long> primes = Primes(3 * 176);
  Listing listing;
  listing.Page(2, primes);
  const size_t firstPage = listing.bytes;
  listing.Send("\r");  // Enter on the prompt ends the line: the next page scrolls in
  listing.Page(2 + 176, primes);
  listing.bytes = 0;
  listing.Send("\r");
  listing.Page(2 + 2 * 176, primes);
  const size_t scrolledPage = listing.bytes;
  std::cout << "page bytes: first " << firstPage << ", scrolled " << scrolledPage << " for "
            << kCellsShown << " cells\n";
  EXPECT_LE(static_cast<double>(firstPage), 1.2 * kCellsShown);
  EXPECT_LE(static_cast<double>(scrolledPage), 1.2 * kCellsShown);
}

}  // namespace
