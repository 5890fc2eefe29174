#pragma once
// The line editor of line input: one line of up to 255 bytes, echoed as it is typed.
#include <string>

#include "platform/keys.h"

/// The longest line; further characters are ignored.
inline constexpr size_t kLineLimit = 255;

struct LineEditor {
  std::string text;
};

enum class EditResult { kMore, kDone };

/// Acts on one key: Enter ends the line, Backspace and Left erase one character,
/// Esc erases all, any other key is stored and echoed while the line has room.
EditResult Feed(LineEditor& editor, platform::Key key);
