#pragma once
// A libvterm terminal of 25 lines and 80 columns set up as the terminal layer sets up the
// real one: what the renderer sends is fed in, and its cells are read back.
#include <vterm.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/vt/renderer.h"

/// ANSI colour index of each PC palette colour 0..7, as the renderer sends it.
inline constexpr const std::array<int, 8>& kAnsiForPc = vt::kAnsiColourOfPc;

struct Emulator {
  explicit Emulator(bool utf8 = true) {
    vt = vterm_new(platform::kLines, platform::kColumns);
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    screen = vterm_obtain_screen(vt);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) {
          static_cast<Emulator*>(user)->cursorVisible = value->boolean != 0;
        }
        return 1;
      };
      c.damage = [](VTermRect rect, void* user) {
        static_cast<Emulator*>(user)->Damage(rect);
        return 1;
      };
      c.moverect = [](VTermRect dest, VTermRect src, void* user) {
        static_cast<Emulator*>(user)->Move(dest, src);
        return 1;
      };
      return c;
    }();
    vterm_screen_set_callbacks(screen, &callbacks, this);
    Reset();
  }
  ~Emulator() { vterm_free(vt); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  /// As if just made: a hard reset blanks every cell, then the terminal layer's start
  /// sequence: autowrap off, the print window as the scroll region, the cursor hidden.
  void Reset() {
    // A reset keeps a sequence or a UTF-8 character begun: CAN and five continuation
    // bytes end any, and a second reset blanks what they showed.
    vterm_screen_reset(screen, 1);
    Feed("\x18\x80\x80\x80\x80\x80");
    vterm_screen_reset(screen, 1);
    Feed("\x1b[?7l\x1b[1;24r\x1b[?25l");
    held.fill(-1);
  }

  void Feed(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }

  VTermScreenCell CellAt(int line, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{line - 1, column - 1}, &cell);
    return cell;
  }

  /// The cells of a line (from 1), read into one array: the fuzzer reads whole lines
  /// after every rendering.
  void RowAt(int line, std::array<VTermScreenCell, platform::kColumns>& cells) const {
    for (int column = 0; column < platform::kColumns; ++column) {
      if (vterm_screen_get_cell(screen, VTermPos{line - 1, column}, &cells[column]) == 0) {
        cells[column] = {};
      }
    }
  }

  /// The cursor as (line, column), both from 1.
  std::pair<int, int> Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return {pos.row + 1, pos.col + 1};
  }

  /// The lines of the rectangle changed on the emulator's screen.
  void Damage(VTermRect rect) {
    for (int row = rect.start_row; row < rect.end_row; ++row) held[row] = -1;
  }

  /// Whole lines moved, as a scroll moves them, keep what they held; anything else is damage.
  void Move(VTermRect dest, VTermRect src) {
    if (dest.start_col != 0 || dest.end_col != platform::kColumns) return Damage(dest);
    const std::array<int, platform::kLines> before = held;
    for (int row = dest.start_row; row < dest.end_row; ++row) {
      held[row] = before[row - dest.start_row + src.start_row];
    }
  }

  /// For each line (from 0), the line whose content it holds since the last call, or -1
  /// where it changed otherwise; then starts afresh.
  std::array<int, platform::kLines> TakeChanges() {
    const std::array<int, platform::kLines> changes = held;
    for (int row = 0; row < platform::kLines; ++row) held[row] = row;
    return changes;
  }

  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  bool cursorVisible = true;
  std::array<int, platform::kLines> held{};
};
