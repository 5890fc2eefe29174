/*
 * Keeps the stored line and its echo in step: Feed sorts the key, and the helper it picks changes
 * the text and writes the matching screen output.
 */
#include "console/lineedit.h"

#include "console/output.h"

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEsc = 27;
// Cursor left, blank, cursor left: clears exactly one cell, whatever it showed.
constexpr std::string_view kErase = "\x1d \x1d";

void EraseLast(LineEditor& editor) {
  if (editor.text.empty()) return;
  editor.text.pop_back();
  WriteText(kErase);
}

void EraseAll(LineEditor& editor) {
  if (editor.text.empty()) return;
  std::string erase;
  // Three stored characters give nine bytes, sent as one write.
  for (size_t i = 0; i < editor.text.size(); ++i) erase += kErase;
  editor.text.clear();
  WriteText(erase);
}

void Insert(LineEditor& editor, uint8_t ch) {
  // A full line drops the key before the echo, so the screen shows no character that the text
  // lacks.
  if (editor.text.size() >= kLineLimit) return;
  editor.text += static_cast<char>(ch);
  WriteText(std::string_view(&editor.text.back(), 1));
}

}  // namespace

EditResult Feed(LineEditor& editor, platform::Key key) {
  if (key.ch == kEnter) return EditResult::kDone;
  if (key.ch == kBackspace || (key.ch == 0 && key.scan == platform::kScanLeft)) {
    EraseLast(editor);
  } else if (key.ch == kEsc) {
    EraseAll(editor);
  } else {
    Insert(editor, key.ch);
  }
  return EditResult::kMore;
}
