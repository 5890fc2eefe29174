/*
 * Checks the UTF-8 encoder and decoder against fixed byte strings, from one to four bytes long.
 * For input that gives no character, the decoder must tell a sequence that more bytes could
 * complete from one that nothing can, and report how many bytes belong to it.
 */
#include "codepage/utf8.h"

#include <gtest/gtest.h>

namespace {

using utf8::Status;

TEST(Utf8, EncodesEachLength) {
  struct Case {
    char32_t point;
    std::string bytes;
  };
  const Case cases[] = {
      {U'a', "a"}, {0x394, "\xCE\x94"}, {0x2591, "\xE2\x96\x91"}, {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.point));
    EXPECT_EQ(utf8::Encoded(c.point), c.bytes);
    const utf8::Decoded decoded = utf8::Decode(c.bytes);
    EXPECT_EQ(decoded.status, Status::kComplete);
    EXPECT_EQ(decoded.point, c.point);
    EXPECT_EQ(decoded.used, c.bytes.size());
  }
}

// The count of used bytes tells where decoding can go on. E2 96 followed by a uses 2, so the a is
// still there to decode; E0 80 80 uses 1, because 80 can never follow E0.
TEST(Utf8, UnfinishedAndMalformedSayHowManyBytesAreTheirs) {
  struct Case {
    const char* name;
    std::string bytes;
    Status status;
    size_t used;
  };
  const Case cases[] = {
      {"a lead alone", "\xCE", Status::kUnfinished, 1},
      {"two of three", "\xE2\x96", Status::kUnfinished, 2},
      {"a stray continuation byte", "\x80" "a", Status::kMalformed, 1},
      {"a lead that starts nothing", "\xFF", Status::kMalformed, 1},
      {"an overlong form", "\xC0\x80", Status::kMalformed, 1},
      {"an overlong three-byte form", "\xE0\x80\x80", Status::kMalformed, 1},
      {"a surrogate", "\xED\xA0\x80", Status::kMalformed, 1},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", Status::kMalformed, 1},
      {"cut by a new character", "\xE2\x96" "a", Status::kMalformed, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const utf8::Decoded decoded = utf8::Decode(c.bytes);
    EXPECT_EQ(decoded.status, c.status);
    EXPECT_EQ(decoded.used, c.used);
  }
}

}  // namespace
