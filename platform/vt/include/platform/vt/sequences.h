#pragma once
// The sequences that take a terminal for the program and give it back, built in place:
// the POSIX signal paths send them, where nothing may be allocated.
#include <cstddef>
#include <string_view>

#include "platform/vt/capabilities.h"

namespace vt {

/// A few bytes in a fixed room; what does not fit is dropped.
struct SequenceText {
  char bytes[112];
  size_t length = 0;

  void Append(std::string_view text);
  /// A number, clamped to 0..9999.
  void AppendNumber(int value);
  std::string_view View() const { return {bytes, length}; }
};

/// Takes the terminal: autowrap off, the print window as the scroll region (line 25 never
/// moves), the cursor hidden where it stands, and the quirks' own settings.
SequenceText StartSequence(const Capabilities& terminal);

/// Gives the terminal back: attributes, scroll region and autowrap as a shell expects them,
/// the cursor shown at (line, column), or where it stands for line 0, and the quirks'
/// settings undone.
SequenceText EndSequence(const Capabilities& terminal, int line, int column);

}  // namespace vt
