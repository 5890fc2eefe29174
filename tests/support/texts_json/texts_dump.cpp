// Writes the text set it is linked with as JSON, so that the Python tests compare the
// screens with the program's own texts: {"code_page": N, "texts": {name: bytes}}.
// Each byte becomes the character of the same number (\u00XX past ASCII), so a reader
// gets the bytes back with latin-1.
#include "dialogue/texts/texts.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

struct NamedText {
  const char* name;
  const std::string_view& text;
};

const NamedText kTexts[] = {
    {"InstructionLine1", InstructionLine1},
    {"InstructionLine2", InstructionLine2},
    {"InstructionLine3", InstructionLine3},
    {"InstructionLine4", InstructionLine4},
    {"InstructionLine5", InstructionLine5},
    {"InstructionLine6", InstructionLine6},
    {"CreditLine", CreditLine},
    {"EmptyAnswer", EmptyAnswer},
    {"PrimeFieldFormat", PrimeFieldFormat},
    {"IndexFieldFormat", IndexFieldFormat},
    {"PageHeading", PageHeading},
    {"ContinuePrompt", ContinuePrompt},
    {"NumberRangeMessage", NumberRangeMessage},
    {"NumberPrompt", NumberPrompt},
    {"RangeClose", RangeClose},
    {"IndexRangeMessage", IndexRangeMessage},
    {"IndexPrompt", IndexPrompt},
    {"MenuLineNumber", MenuLineNumber},
    {"MenuLineIndex", MenuLineIndex},
    {"KeyNumber", KeyNumber},
    {"KeyIndex", KeyIndex},
};

std::string JsonString(std::string_view bytes) {
  std::string json = "\"";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string TextsJson() {
  std::string json = "{\"code_page\": " + std::to_string(kTextCodePage) + ", \"texts\": {";
  const char* separator = "\n  ";
  for (const NamedText& text : kTexts) {
    json += separator + JsonString(text.name) + ": " + JsonString(text.text);
    separator = ",\n  ";
  }
  return json + "\n}}\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.json\n", argv[0]);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string json = TextsJson();
  const bool written = std::fwrite(json.data(), 1, json.size(), file) == json.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
