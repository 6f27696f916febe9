// Code-page conversions: the Mac OS Roman bijection shared by the code-page
// functions and DOM strings, the bounded copy, and the target-size bound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jex/dom/DOMString.h"
#include "jex/port/internal/CodePage.h"

TEST(CodePage, AllMacRomanBytesRoundTripThroughUtf8AndDomStrings) {
  for (int b = 1; b < 256; ++b) {
    const char local[2] = {static_cast<char>(b), 0};
    char utf8[8];
    localToUTF8(local, utf8, sizeof utf8, 0);
    char back[8];
    utf8ToLocal(utf8, back, sizeof back, 0);
    EXPECT_STREQ(back, local) << "byte " << b;
    EXPECT_EQ(DOMString(local).transcode(), std::string(local)) << "byte " << b;
    EXPECT_EQ(DOMString::fromUTF8(utf8, std::strlen(utf8)).transcode(), std::string(local)) << "byte " << b;
  }
}

TEST(CodePage, KnownCharacters) {
  char out[16];
  localToUTF8("\x8E", out, sizeof out, 0);
  EXPECT_STREQ(out, "\xC3\xA9");  // é
  utf8ToLocal("\xC3\xA9", out, sizeof out, 0);
  EXPECT_STREQ(out, "\x8E");
  localToUTF8("\xDB", out, sizeof out, 0);
  EXPECT_STREQ(out, "\xE2\x82\xAC");  // euro sign
  // Windows-1252 for other selectors.
  localToUTF8("\x80", out, sizeof out, 1);
  EXPECT_STREQ(out, "\xE2\x82\xAC");
  utf8ToLocal("\xC3\xA9", out, sizeof out, 1);
  EXPECT_STREQ(out, "\xE9");
}

TEST(CodePage, UnmappableAndInvalidInputBecomeQuestionMarks) {
  char out[16];
  utf8ToLocal("a\xE4\xB8\xADz", out, sizeof out, 0);  // a CJK character has no Mac OS Roman form
  EXPECT_STREQ(out, "a?z");
  utf8ToLocal("\xFF\xC3", out, sizeof out, 0);  // invalid byte, cut sequence
  EXPECT_STREQ(out, "??");
  EXPECT_EQ(DOMString::fromUTF8("\xED\xA0\x80", 3).utf8(),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate: three U+FFFD
}

TEST(CodePage, BoundedCopyAndTargetSize) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(localToUTF8("abcdef", out, 4, 2), 1);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(out[4], 'x');
  EXPECT_EQ(utf8ToLocal("abcdef", out, 4, 2), 1);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(utf8ToLocal("abcdef", out, 4, 0), 4);

  // A conversion that does not fit is cut at a character boundary.
  std::memset(out, 'x', sizeof out);
  localToUTF8("\x8E\x8E\x8E", out, 4, 0);  // three two-byte characters into 4 bytes
  EXPECT_STREQ(out, "\xC3\xA9");
  EXPECT_EQ(out[4], 'x');
}
