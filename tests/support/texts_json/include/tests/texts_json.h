#pragma once
// A text set as the build wrote it out (texts_dump.cpp beside this folder):
// texts_<set>.json in the folder that PRIMESEEK_TEXTS names, {"code_page": N, "texts":
// {name: bytes}}, each byte past ASCII written as \u00XX. The reader takes that form only
// and throws on any other.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

struct TextsFile {
  int codePage = 0;
  std::map<std::string, std::string> texts;  // name: bytes

  /// The text of that name; throws when the file holds none.
  const std::string& operator[](const std::string& name) const {
    const auto found = texts.find(name);
    if (found == texts.end()) throw std::runtime_error("the texts file holds no " + name);
    return found->second;
  }
};

/// Reads the one form of JSON that texts_dump writes.
struct TextsJsonReader {
  std::string json;
  size_t at = 0;

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("texts file: " + what + " at byte " + std::to_string(at));
  }

  void SkipBlanks() {
    while (at < json.size() && (json[at] == ' ' || json[at] == '\n')) ++at;
  }

  /// Blanks, then the character c, which is passed.
  void Expect(char c) {
    SkipBlanks();
    if (at >= json.size() || json[at] != c) Fail(std::string("expected '") + c + "'");
    ++at;
  }

  /// Blanks, then whether c comes next; it is not passed.
  bool Next(char c) {
    SkipBlanks();
    return at < json.size() && json[at] == c;
  }

  /// The byte that \uXXXX stands for: texts_dump writes 0x00 to 0xFF only.
  char EscapedByte() {
    if (json.compare(at, 3, "u00") != 0 || at + 5 > json.size()) Fail("expected \\u00XX");
    const std::string hex = json.substr(at + 3, 2);
    if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) Fail("bad \\u00XX");
    at += 5;
    return static_cast<char>(std::stoi(hex, nullptr, 16));
  }

  std::string String() {
    Expect('"');
    std::string bytes;
    while (at < json.size() && json[at] != '"') {
      const char c = json[at++];
      if (c != '\\') {
        bytes += c;
      } else if (at < json.size() && (json[at] == '"' || json[at] == '\\')) {
        bytes += json[at++];
      } else {
        bytes += EscapedByte();
      }
    }
    Expect('"');
    return bytes;
  }

  void Key(const char* name) {
    if (String() != name) Fail(std::string("expected the key ") + name);
    Expect(':');
  }

  int Number() {
    SkipBlanks();
    const size_t start = at;
    while (at < json.size() && json[at] >= '0' && json[at] <= '9') ++at;
    if (at == start) Fail("expected a number");
    return std::stoi(json.substr(start, at - start));
  }

  TextsFile File() {
    TextsFile file;
    Expect('{');
    Key("code_page");
    file.codePage = Number();
    Expect(',');
    Key("texts");
    Expect('{');
    while (!Next('}')) {
      if (!file.texts.empty()) Expect(',');
      const std::string name = String();
      Expect(':');
      file.texts[name] = String();
    }
    Expect('}');
    Expect('}');
    return file;
  }
};

/// texts_<set>.json ("latin" or "cp737") of the build; throws when it is missing or malformed.
inline TextsFile ReadTextsFile(const std::string& set) {
  const char* folder = std::getenv("PRIMESEEK_TEXTS");
  if (folder == nullptr) throw std::runtime_error("PRIMESEEK_TEXTS is not set: run through ctest");
  const std::string path = std::string(folder) + "/texts_" + set + ".json";
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path + " (build the project first)");
  TextsJsonReader reader{{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}};
  return reader.File();
}
