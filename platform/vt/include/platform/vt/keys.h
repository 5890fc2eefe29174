#pragma once
// Decoding the bytes a terminal sends into key presses (character code and PC scan code).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "codepage/codepage.h"
#include "platform/keys.h"

namespace vt {

/// The key that types this code, as a terminal byte of that value would.
platform::Key KeyOfCode(uint8_t code);

/// One key from the start of bytes, setting used to the bytes it took. Nothing when the
/// bytes are the start of a longer sequence (more may come). With final set, an
/// incomplete sequence is decoded as what it is (a lone Esc is the Esc key).
/// utf8: the terminal sends UTF-8, mapped to the code page; otherwise bytes are codes.
std::optional<platform::Key> DecodeKey(std::string_view bytes, size_t& used,
                                       const CodePage& page, bool utf8, bool final);

}  // namespace vt
