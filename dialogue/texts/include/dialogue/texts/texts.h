#pragma once
// The texts of one program, byte for byte in its code page. Each program links one set:
// latin.cpp (primeseek) or cp737.cpp (primeseek737).
#include <string_view>

/// The code page the screen shows the texts in: 437 or 737.
extern const int kTextCodePage;

extern const std::string_view InstructionLine1;
extern const std::string_view InstructionLine2;
extern const std::string_view InstructionLine3;
extern const std::string_view InstructionLine4;
extern const std::string_view InstructionLine5;
extern const std::string_view InstructionLine6;
extern const std::string_view CreditLine;

extern const std::string_view EmptyAnswer;
extern const std::string_view PrimeFieldFormat;
extern const std::string_view IndexFieldFormat;
extern const std::string_view PageHeading;
extern const std::string_view ContinuePrompt;
extern const std::string_view NumberRangeMessage;
extern const std::string_view NumberPrompt;
extern const std::string_view RangeClose;
extern const std::string_view IndexRangeMessage;
extern const std::string_view IndexPrompt;
extern const std::string_view MenuLineNumber;
extern const std::string_view MenuLineIndex;
extern const std::string_view KeyNumber;
extern const std::string_view KeyIndex;
