// Tests of the extra field: walking its blocks, the Mac name, locking.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ZipFixture.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipExtraField.h"

namespace velmar {
namespace {

using testing::le16;
using testing::le32;

// A block is a 16-bit id, a 16-bit data size and the data, low byte first.
std::string block(std::uint16_t id, const std::string& data) { return le16(id) + le16(data.size()) + data; }

// ZipIt long data: "ZPIT", a one-byte name length, the name, then type and creator.
std::string zipItLong(const std::string& macName, const std::string& type, const std::string& creator) {
  return block(ZipFormat::kZipItLongId,
               "ZPIT" + std::string(1, static_cast<char>(macName.size())) + macName + type + creator);
}

std::string zipItShort(const std::string& type, const std::string& creator) {
  return block(ZipFormat::kZipItShortId, "ZPIT" + type + creator);
}

// The UX block as built here: access time, then modification time, 32 bits each.
std::string unixUX(std::uint32_t access, std::uint32_t modification) {
  return block(ZipFormat::kUnixUXId, le32(access) + le32(modification));
}

TEST(ZipExtraFieldTest, WalksTheBlocks) {
  struct Case {
    const char* what;
    std::string raw;
    bool typeCreator;
    std::string type;
    std::string creator;
    std::string name;  // "keep" when the caller's value stays
    bool unixTimes;
    bool uxOnly;
  };
  const std::string keep = "keep";
  // "keep" marks cases that leave the name alone. A later ZipIt block overrides an earlier one, a
  // UX block with access time 0 counts as UX-only yet gives no times, and a block whose size
  // breaks the walk yields nothing from it.
  const Case cases[] = {
      {"ZipIt long", zipItLong("Mac/Name", "TEXT", "ttxt"), true, "TEXT", "ttxt", "Mac/Name", false, false},
      {"ZipIt long, empty name", zipItLong("", "APPL", "????"), true, "APPL", "????", "", false, false},
      {"ZipIt short", zipItShort("PDF ", "CARO"), true, "PDF ", "CARO", keep, false, false},
      {"after an unknown block", block(0x000A, std::string(32, 'x')) + zipItShort("TEXT", "R*ch"), true, "TEXT", "R*ch",
       keep, false, false},
      {"the later ZipIt block counts", zipItShort("AAAA", "aaaa") + zipItShort("BBBB", "bbbb"), true, "BBBB", "bbbb",
       keep, false, false},
      {"lone UX", unixUX(1000, 2000), false, "", "", keep, true, true},
      {"lone UX without access time", unixUX(0, 2000), false, "", "", keep, false, true},
      {"UX and ZipIt", unixUX(1000, 2000) + zipItShort("TEXT", "ttxt"), true, "TEXT", "ttxt", keep, false, false},
      {"UX with a trailing byte", unixUX(1000, 2000) + "x", false, "", "", keep, false, false},
      {"UX of another size", block(ZipFormat::kUnixUXId, le32(1000) + le32(2000) + le16(0)), false, "", "", keep, false,
       false},
      {"size 0 stops the walk", block(0x000A, "") + zipItShort("TEXT", "ttxt"), false, "", "", keep, false, false},
      {"block running past the end", le16(ZipFormat::kZipItShortId) + le16(40) + "ZPITTEXTttxt", false, "", "", keep,
       false, false},
      {"wrong signature", block(ZipFormat::kZipItShortId, "ZPIXTEXTttxt"), false, "", "", keep, false, false},
      {"ZipIt short too small", block(ZipFormat::kZipItShortId, "ZPITTEXTttx"), false, "", "", keep, false, false},
      {"ZipIt long of size 12", block(ZipFormat::kZipItLongId, std::string("ZPIT") + '\0' + "TEXTttx"), false, "", "",
       keep, false, false},
      {"ZipIt long name past its block", block(ZipFormat::kZipItLongId, "ZPIT\x20TEXTttxt") + zipItShort("A", ""),
       false, "", "", keep, false, false},
      {"a lone header", le16(ZipFormat::kZipItShortId) + le16(0), false, "", "", keep, false, false},
  };
  auto d = std::make_shared<ZipArchiveData>();
  for (const Case& c : cases) {
    const ZipExtraField field(d, c.raw);
    // AsData returns the raw bytes unchanged, however malformed they are.
    EXPECT_EQ(field.AsData(), c.raw) << c.what;
    std::string type = "none";
    std::string creator = "none";
    std::string name = keep;
    // ASSERT stops the loop at the first mismatch, since the checks below depend on which result
    // came back.
    ASSERT_EQ(field.GetTypeCreatorName(type, creator, name), c.typeCreator) << c.what;
    if (c.typeCreator) {
      EXPECT_EQ(type, c.type) << c.what;
      EXPECT_EQ(creator, c.creator) << c.what;
    } else {
      // When nothing is found, the type output is left as it was.
      EXPECT_EQ(type, "none") << c.what;
    }
    EXPECT_EQ(name, c.name) << c.what;
    // The times start at -1, so a case that finds none shows they were not written.
    std::int32_t access = -1;
    std::int32_t modification = -1;
    EXPECT_EQ(field.GetUnixTimes(access, modification), c.unixTimes) << c.what;
    EXPECT_EQ(access, c.unixTimes ? 1000 : -1) << c.what;
    EXPECT_EQ(modification, c.unixTimes ? 2000 : -1) << c.what;
    EXPECT_EQ(field.IsUnixType1Only(), c.uxOnly) << c.what;
  }
}

TEST(ZipExtraFieldTest, DecodesTheMacNameWithTheArchiveEncoding) {
  auto d = std::make_shared<ZipArchiveData>();
  d->setArchiveEncoding(TextEncoding::DOSLatinUS());
  // The Mac name is decoded with the archive's encoding, so the DOS Latin US byte 0x82 becomes
  // UTF-8 é.
  const ZipExtraField field(d, zipItLong("Caf\x82", "TEXT", "ttxt"));
  std::string type;
  std::string creator;
  std::string name;
  ASSERT_TRUE(field.GetTypeCreatorName(type, creator, name));
  EXPECT_EQ(name, "Caf\xC3\xA9");
}

TEST(ZipExtraFieldTest, IsCreatedUnlockedAndLocksForGood) {
  // With no archive state and no bytes, the field still works: it stays locked once locked, and a
  // lookup finds nothing and leaves type untouched.
  ZipExtraField field(std::weak_ptr<const ZipArchiveData>(), "");
  EXPECT_EQ(field.AsData(), "");
  EXPECT_FALSE(field.IsLocked());
  field.Lock();
  EXPECT_TRUE(field.IsLocked());
  std::string type = "none";
  std::string creator;
  std::string name;
  EXPECT_FALSE(field.GetTypeCreatorName(type, creator, name));
  EXPECT_EQ(type, "none");
}

}  // namespace
}  // namespace velmar
