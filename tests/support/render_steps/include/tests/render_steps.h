#pragma once
// The renderer driven from the console's screen model, one update at a time, as the
// display drives it: the renderer's tests and the screen fuzzer write to a model and
// check what the terminal is sent.
#include <string_view>

#include "console/screen.h"
#include "platform/vt/renderer.h"

/// The bytes of the model's changes; they are then forgotten.
inline std::string_view Render(vt::Renderer& renderer, Screen& screen, bool showCursor) {
  const std::string_view bytes = vt::Render(renderer, UpdateOf(screen, showCursor));
  ClearChanges(screen);
  return bytes;
}

/// The bytes that draw the whole screen anew, as after a resize.
inline std::string_view Repaint(vt::Renderer& renderer, Screen& screen, bool showCursor) {
  const std::string_view bytes = vt::Repaint(renderer, UpdateOf(screen, showCursor));
  ClearChanges(screen);
  return bytes;
}

/// Whether the display would write a text within the line now.
inline bool RendersInLine(const vt::Renderer& renderer) {
  return renderer.known && !renderer.cursorVisible;
}

/// The bytes of a text that ScreenWriteInLine stored on `line` from column `from`.
inline std::string_view RenderInLine(vt::Renderer& renderer, Screen& screen, int line, int from,
                                     std::string_view text) {
  platform::ScreenUpdate update = UpdateOf(screen, false);
  update.text = text;
  update.textLine = line;
  update.textFrom = from;
  const std::string_view bytes = vt::Render(renderer, update);
  ClearChanges(screen);
  return bytes;
}
