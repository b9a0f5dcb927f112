// Tests of case-insensitive comparison and case folding, stray bytes included.
#include <gtest/gtest.h>

#include <string>

#include "platform/TextCompare.h"

namespace velmar {
namespace {

TEST(TextCompareTest, ComparesWithoutRegardToCase) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"Readme.TXT", "readme.txt", true},
      {"readme.txt", "readme.tx", false},
      {"a", "", false},
      {"\xC3\x84rger", "\xC3\xA4RGER", true},    // Ärger / äRGER
      {"GRO\xC3\x9F-A", "gro\xC3\x9F-a", true},  // ß has no single upper case
      {"\xC5\xBF", "S", true},                   // long s folds to s
      {"\xCF\x82", "\xCE\xA3", true},            // final sigma / capital sigma
      {"\xE2\x84\xAA", "k", true},               // Kelvin sign, three bytes against one
      {"\xC2\xB5", "\xCE\x9C", true},            // micro sign / capital mu
      {"\xD0\x96", "\xD0\xB6", true},            // Cyrillic Zhe
      {"\xC4\xB0", "i", false},                  // dotted capital I: Turkish only
      {"\xC4\xB1", "I", false},                  // dotless i: Turkish only
      {"a-b", "a_b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.equal) << c.a << " / " << c.b;
  }
}

TEST(TextCompareTest, InvalidBytesStandForThemselves) {
  // 0x8E is Ä in code page 437: as UTF-8 it is a stray byte and must not
  // match the letter it would be in another encoding, nor another stray byte.
  EXPECT_TRUE(EqualsIgnoringCase("\x8EX", "\x8Ex"));
  EXPECT_FALSE(EqualsIgnoringCase("\x8E", "\x84"));
  EXPECT_FALSE(EqualsIgnoringCase("\x8E", "\xC3\x84"));
  // A stray byte must not equal the code point of the same number.
  EXPECT_FALSE(EqualsIgnoringCase("\xC4", "\xC3\x84"));
  // Overlong and truncated sequences are stray bytes, not the characters they spell.
  EXPECT_FALSE(EqualsIgnoringCase("\xC1\x81", "a"));
  EXPECT_FALSE(EqualsIgnoringCase("\xC3", ""));
  EXPECT_FALSE(EqualsIgnoringCase("\xED\xA0\x80", "\xEF\xBF\xBD"));  // a surrogate is not U+FFFD
}

TEST(TextCompareTest, FoldCaseKeepsStrayBytesAndFoldsTheRest) {
  EXPECT_EQ(FoldCase("ABC/\xC3\x84\x8EZ\xC3"), "abc/\xC3\xA4\x8Ez\xC3");
  EXPECT_EQ(FoldCase("\xF0\x90\x90\x80"), "\xF0\x90\x90\xA8");  // Deseret: four-byte letters fold too
  EXPECT_EQ(FoldCase(""), "");
}

}  // namespace
}  // namespace velmar
