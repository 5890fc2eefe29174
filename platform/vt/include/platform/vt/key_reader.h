#pragma once
// The keys in the bytes a terminal sends. Bytes come in pieces, and an Esc alone counts as
// the Esc key only once the rest of a sequence has had time to arrive; the time is the
// caller's, handed in with each piece.
#include <chrono>
#include <deque>
#include <string>
#include <string_view>

#include "codepage/codepage.h"
#include "platform/keys.h"
#include "platform/vt/capabilities.h"

namespace vt {

using Clock = std::chrono::steady_clock;

struct KeyReader {
  const CodePage* page = nullptr;
  Capabilities terminal;  // UTF-8, or the code of each typed byte
  std::deque<platform::Key> keys;
  std::string pendingBytes;  // not yet a whole key
  Clock::time_point pendingSince{};
};

/// Decodes the keys in the bytes that arrived at `now`, after those still pending.
void AddBytes(KeyReader& reader, std::string_view bytes, Clock::time_point now);

/// Decodes a piece that is known to hold whole keys, as one key press or one paste is: an
/// incomplete sequence at its end is decoded as it stands, with no time to wait for more.
void AddWholePiece(KeyReader& reader, std::string_view piece);

/// How long to wait for the rest of a pending sequence: -1 none is pending, 0 its quiet
/// time is over (FinishPending then takes it as it stands).
int QuietTimeLeftMs(const KeyReader& reader, Clock::time_point now);

/// Decodes what is pending as it stands: a lone Esc is the Esc key.
void FinishPending(KeyReader& reader);

/// Forgets the keys and the pending bytes.
void DiscardKeys(KeyReader& reader);

}  // namespace vt
