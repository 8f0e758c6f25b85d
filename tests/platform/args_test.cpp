/*
 * Feeds argument vectors to ArgsAreUtf8 and checks that malformed UTF-8 is refused. The table
 * mixes well-formed strings, the empty one among them, with stray, overlong, surrogate,
 * out-of-range and truncated sequences.
 */
#include "platform/args.h"

#include <gtest/gtest.h>

namespace {

struct ArgsCase {
  const char *name;
  const char *arg;
  bool valid;
};

const ArgsCase kArgsCases[] = {
    {"Ascii", "src/dir", true},
    {"Empty", "", true},
    {"TwoByteLetter", "caf\xC3\xA9", true},
    {"FourByteLetter", "\xF0\x9F\x98\x80", true},
    {"LoneContinuation", "a\x80", false},
    {"OverlongSlash", "\xC0\xAF", false},
    {"Surrogate", "\xED\xA0\x80", false},
    {"BeyondU10FFFF", "\xF4\x90\x80\x80", false},
    {"CutOff", "\xE2\x82", false},
    {"Latin1Byte", "fold\xE9r", false},
};

TEST(ArgsTest, EveryArgumentMustBeUtf8) {
  for (const ArgsCase &c : kArgsCases) {
    SCOPED_TRACE(c.name);
    char *argv[] = {const_cast<char *>("varnel"), const_cast<char *>(c.arg), nullptr};
    EXPECT_EQ(ArgsAreUtf8(2, argv), c.valid);
  }
  // A count of zero passes even with a null vector.
  EXPECT_TRUE(ArgsAreUtf8(0, nullptr));
}

}  // namespace
