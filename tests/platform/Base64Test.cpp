// Tests of Base64: the RFC vectors both ways and the line breaks.
#include <gtest/gtest.h>

#include <string>

#include "platform/Base64.h"

namespace velmar {
namespace {

TEST(Base64Test, KnownVectors) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // RFC 4648 section 10, plus bytes that use the last two alphabet letters
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFB\xFF\x00", 3), "+/8A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EncodeBase64(c.bytes, 0), c.text);
    EXPECT_EQ(DecodeBase64(c.text), c.bytes);
  }
}

TEST(Base64Test, BreaksLinesAfterLineLengthCharacters) {
  const std::string bytes(60, 'a');  // 80 characters
  const std::string oneLine = EncodeBase64(bytes, 0);
  ASSERT_EQ(oneLine.size(), 80u);
  EXPECT_EQ(EncodeBase64(bytes), oneLine.substr(0, 76) + "\r\n" + oneLine.substr(76));
  EXPECT_EQ(EncodeBase64(bytes, 40), oneLine.substr(0, 40) + "\r\n" + oneLine.substr(40));
  EXPECT_EQ(EncodeBase64(std::string(57, 'a')), oneLine.substr(0, 76));  // no break at the end
  EXPECT_EQ(EncodeBase64(bytes, 80), oneLine);
  EXPECT_EQ(DecodeBase64(EncodeBase64(bytes, 8)), bytes);
  EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy\n"), "foobar");
  EXPECT_EQ(DecodeBase64("Zg==Zm8="), "f");  // stops at the padding
}

}  // namespace
}  // namespace velmar
