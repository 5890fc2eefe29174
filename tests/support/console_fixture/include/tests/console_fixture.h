#pragma once
// The one console fixture of the tests: a fresh fake console and a fresh console layer,
// started in the code page of the text set the test links.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/output.h"
#include "console/testing.h"
#include "dialogue/texts/texts.h"
#include "tests/fake_console.h"

inline void FreshConsole() {
  ResetConsole();
  fake::Reset();
  StartConsole(kTextCodePage);
}

/// A fresh console as at the start of a run: BeginRun, then a cleared screen.
inline void FreshRun() {
  FreshConsole();
  BeginRun();
  ClearScreen();
}

/// The fixture of the console's tests: each case starts on a fresh run.
struct ConsoleTest : ::testing::Test {
  void SetUp() override { FreshRun(); }
};
