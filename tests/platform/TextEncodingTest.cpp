// Tests of the text encodings: lookup by number, code page conversions, replacement, declared encodings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/EncodedString.h"
#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"

namespace velmar {
namespace {

// Each case checks FromBase both ways: a known number gives its name and the same number back from
// Base, and an unknown one gives a null encoding with an empty name.
TEST(TextEncodingTest, LooksUpEncodingsByNumber) {
  struct Case {
    std::uint32_t base;
    const char* name;  // empty: no such encoding
  };
  // Numbers right beside accepted ones must still be rejected, such as 6 beside 7, 32 above 29,
  // and 0x0600 beside 0x0500. A lookup that accepted whole ranges would fail these cases.
  const Case cases[] = {
      {0, "MACINTOSH"},
      {7, "MAC-CYRILLIC"},
      {29, "MAC-CENTRALEUROPE"},
      {0x0400, "CP437"},
      {0x0500, "CP1252"},
      {0x08000100, "UTF-8"},
      {6, ""},
      {32, ""},
      {0x0100, ""},
      {0x0600, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const TextEncoding encoding = TextEncoding::FromBase(c.base);
    EXPECT_EQ(encoding.Name(), c.name);
    // IsNull must agree with an empty name, so in this table a null encoding is exactly the one
    // without a name.
    EXPECT_EQ(encoding.IsNull(), std::string(c.name).empty());
    if (!encoding.IsNull()) {
      EXPECT_EQ(encoding.Base(), c.base);
    }
  }
  // A null encoding has no number to give, so Base throws instead of returning a value. For that
  // reason the loop above calls Base only on non-null results.
  EXPECT_THROW(TextEncoding().Base(), RuntimeError);
  // The shortcuts are compared by equality, so on this platform the system default is UTF-8, the
  // system font encoding is the Mac one, and Windows ANSI is Latin-1.
  EXPECT_EQ(TextEncoding::SystemDefault(), TextEncoding::UTF8());
  EXPECT_EQ(TextEncoding::SystemFont(), TextEncoding::MacRoman());
  EXPECT_EQ(TextEncoding::WindowsANSI(), TextEncoding::WindowsLatin1());
}

// Each pair is converted in both directions, so the byte string must be the exact encoding of the
// UTF-8 text, with nothing lost or replaced either way.
TEST(TextEncodingTest, ConvertsCodePagesBothWays) {
  struct Case {
    TextEncoding encoding;
    std::string bytes;
    std::string utf8;
  };
  // The last case turns three bytes into two characters, so a conversion that maps one byte to one
  // character would fail it.
  const Case cases[] = {
      {TextEncoding::DOSLatinUS(), "M\x81nchen \x84\xE1", "München äß"},
      {TextEncoding::WindowsLatin1(), "\xFC\x80", "ü€"},
      {TextEncoding::MacRoman(), "\x8A\xA7\xDB", "äß€"},
      {TextEncoding::FromBase(7), "\x80\xDF", "Ая"},
      {TextEncoding::FromBase(1), "\x5C\x82\xA0", "¥あ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding.Name()));
    EXPECT_EQ(TextEncoding::Convert(c.bytes, c.encoding, TextEncoding::UTF8()), c.utf8);
    EXPECT_EQ(TextEncoding::Convert(c.utf8, TextEncoding::UTF8(), c.encoding), c.bytes);
  }
  // A conversion between two code pages returns the target byte directly, with no UTF-8 string
  // handed back in between.
  EXPECT_EQ(TextEncoding::Convert("\x81", TextEncoding::DOSLatinUS(), TextEncoding::MacRoman()),
            "\x9F");  // ü, without passing through the caller's UTF-8
}

// Every byte of the single-byte code pages survives a trip through UTF-8.
TEST(TextEncodingTest, SingleByteCodePagesRoundTrip) {
  // The string holds each byte value from 0 to 255 once, in order, so a round trip that drops or
  // merges any byte changes its size or contents.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Only these two are tried: the replacement table below shows CP1252 turning an undefined byte
  // into U+FFFD, so it could not come back intact.
  for (const TextEncoding& encoding : {TextEncoding::DOSLatinUS(), TextEncoding::MacRoman()}) {
    SCOPED_TRACE(std::string(encoding.Name()));
    const std::string utf8 = TextEncoding::Convert(all, encoding, TextEncoding::UTF8());
    EXPECT_EQ(TextEncoding::Convert(utf8, TextEncoding::UTF8(), encoding), all);
  }
}

TEST(TextEncodingTest, ReplacesWhatCannotBeConverted) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding from;
    TextEncoding to;
    std::string expected;
  };
  const TextEncoding utf8 = TextEncoding::UTF8();
  // When source and target are the same, the bytes are copied without checking. A null source
  // stands for the system default, which is UTF-8 as shown above, so its two bytes arrive as the
  // one DOS byte \x81.
  const Case cases[] = {
      {"missing in target", "a€b日本", utf8, TextEncoding::DOSLatinUS(), "a?b??"},
      {"invalid UTF-8",
       "a\xFF\xFE"
       "b",
       utf8, TextEncoding::MacRoman(), "a??b"},
      {"cut-off UTF-8", "a\xC3", utf8, TextEncoding::WindowsLatin1(), "a?"},
      {"undefined in CP1252", "x\x81y", TextEncoding::WindowsLatin1(), utf8, "x\uFFFDy"},
      {"same encoding keeps invalid bytes", "a\xFF", utf8, utf8, "a\xFF"},
      {"null means the system default", "\xC3\xBC", TextEncoding(), TextEncoding::DOSLatinUS(),
       "\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextEncoding::Convert(c.bytes, c.from, c.to), c.expected);
  }
}

// DefineEncoding only attaches the label: the bytes stay as given, and the conversion happens only
// when ToUTF8 is called.
TEST(EncodedStringTest, DefinesWithoutConvertingAndConvertsOnRequest) {
  const EncodedString name =
      EncodedString::DefineEncoding("Gr\x81\xE1", TextEncoding::DOSLatinUS());
  EXPECT_EQ(name.bytes, "Gr\x81\xE1");
  EXPECT_EQ(name.encoding, TextEncoding::DOSLatinUS());
  EXPECT_EQ(name.ToUTF8(), "Grüß");

  // ConvertEncoding builds a new string with new bytes and a new label, and it must equal one
  // defined directly with the Mac bytes.
  const EncodedString mac = name.ConvertEncoding(TextEncoding::MacRoman());
  EXPECT_EQ(mac, EncodedString::DefineEncoding("Gr\x9F\xA7", TextEncoding::MacRoman()));
  EXPECT_EQ(mac.ToUTF8(), "Grüß");

  // An undeclared encoding is read as UTF-8. Converting to a null target resolves the label to
  // UTF-8 instead of leaving it null.
  const EncodedString undeclared{"Gr\xC3\xBC\xC3\x9F", TextEncoding()};
  EXPECT_EQ(undeclared.ConvertEncoding(TextEncoding::DOSLatinUS()).bytes, "Gr\x81\xE1");
  EXPECT_EQ(undeclared.ConvertEncoding(TextEncoding()).encoding, TextEncoding::UTF8());
}

}  // namespace
}  // namespace velmar
