// Tests of writing Mac members: MacBinary headers from values and items, and the ZipIt extra field.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "support/FolderItemTestSupport.h"
#include "platform/MemoryBlock.h"
#include "platform/ResourceFork.h"
#include "streams/StringReader.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/ZipExtraField.h"

namespace velmar {
namespace {

constexpr std::int64_t kCreated = 1500000000;
constexpr std::int64_t kModified = 1600000000;
constexpr std::int64_t kSecondsFrom1904To1970 = 2082844800;

std::uint32_t macDate(std::int64_t unixSeconds) {
  // This turns Unix seconds into seconds counted from 1904 and then adds the local UTC offset. For
  // example, 1600000000 + 2082844800 = 3682844800 before the offset.
  return static_cast<std::uint32_t>(unixSeconds + kSecondsFrom1904To1970 + ZipEntry::UTCOffsetInMinutes() * 60);
}

MemoryBlock bigEndian(MemoryBlock block) {
  // The header's multi-byte fields are read most significant byte first. A copy with that byte
  // order lets UInt16Value and UInt32Value read them.
  block.SetLittleEndian(false);
  return block;
}

class ZipMacBinaryWriteTest : public test::ScratchFolderTest {
 protected:
  // The MacBinary level the reader gives a header.
  std::int32_t readerLevel(const MemoryBlock& header) {
    // A throwaway entry built over the archive's data serves only to run the reader's level check
    // on the given header.
    const ZipEntry probe(archive.z_data(), MemoryBlock(46), "probe", nullptr, "");
    return probe.z_MBHdrLevel(header);
  }

  // A file with data, a resource fork and Finder information.
  FolderItem macFile(const std::string& name, const std::string& data, const std::string& rsrc) {
    FolderItem file(makeFile(name, data));
    int result = 0;
    std::unique_ptr<ResourceFork> fork = ResourceFork::Open(file, true, result);
    EXPECT_NE(fork, nullptr);
    // Each step is checked, so a platform without resource forks or Finder information fails here
    // and not in the later checks of the header.
    EXPECT_EQ(fork->Write(rsrc), ResourceFork::kNoError);
    EXPECT_EQ(fork->Close(), ResourceFork::kNoError);
    EXPECT_TRUE(file.SetMacType("TEXT"));
    EXPECT_TRUE(file.SetMacCreator("ttxt"));
    EXPECT_TRUE(file.SetFinderFlags(0x4121));
    EXPECT_TRUE(file.SetExtendedFinderFlags(0x8000));  // script code given: Mac Roman
    EXPECT_TRUE(file.SetModificationDate(kModified));
    return file;
  }

  ZipArchive archive;
};

TEST_F(ZipMacBinaryWriteTest, HeaderFromValues) {
  const MemoryBlock header =
      bigEndian(archive.MakeMacBinaryHeader(1000, 300, "Report", "TEXT", "ttxt", kCreated, kModified));
  ASSERT_EQ(header.Size(), 128u);
  EXPECT_EQ(header.UInt8Value(0), 0);
  // Byte 1 holds the name length, and 6 is the length of "Report".
  EXPECT_EQ(header.UInt8Value(1), 6);
  EXPECT_EQ(header.StringValue(2, 6), "Report");
  EXPECT_EQ(header.StringValue(65, 8), "TEXTttxt");
  EXPECT_EQ(header.UInt8Value(73), 0);
  EXPECT_EQ(header.UInt8Value(81), 0);
  // The fork lengths go to 83 and 87 as given. The dates go to 91 and 95, converted with the local
  // offset.
  EXPECT_EQ(header.UInt32Value(83), 1000u);
  EXPECT_EQ(header.UInt32Value(87), 300u);
  EXPECT_EQ(header.UInt32Value(91), macDate(kCreated));
  EXPECT_EQ(header.UInt32Value(95), macDate(kModified));
  EXPECT_EQ(header.StringValue(102, 4), "mBIN");
  EXPECT_EQ(header.UInt8Value(106), 0);
  EXPECT_EQ(header.UInt8Value(122), 130);
  EXPECT_EQ(header.UInt8Value(123), 129);
  // The stored check value must match the one computed over the first 124 bytes, or the reader
  // would not give level 3.
  EXPECT_EQ(header.UInt16Value(124), ZipEntry::z_CRC(header, 124));
  EXPECT_EQ(readerLevel(header), 3);
}

TEST_F(ZipMacBinaryWriteTest, HeaderNameAndDateForms) {
  const MemoryBlock noDates =
      bigEndian(archive.MakeMacBinaryHeader(0, 0, "x", "", "", std::nullopt, std::nullopt));
  // Absent dates are written as zero, and empty type and creator codes as eight zero bytes.
  EXPECT_EQ(noDates.UInt32Value(91), 0u);
  EXPECT_EQ(noDates.UInt32Value(95), 0u);
  EXPECT_EQ(noDates.StringValue(65, 8), std::string(8, '\0'));

  const MemoryBlock accented = archive.MakeMacBinaryHeader(0, 0, "Caf\xC3\xA9", "", "", std::nullopt, std::nullopt);
  // The two-byte UTF-8 character becomes one byte in the converted name, so the length byte is 4,
  // not 5.
  EXPECT_EQ(accented.UInt8Value(1), 4);
  EXPECT_EQ(accented.StringValue(2, 4), "Caf\x8E");  // Mac Roman

  const MemoryBlock longName = archive.MakeMacBinaryHeader(0, 0, std::string(80, 'n'), "", "", std::nullopt,
                                                           std::nullopt);
  // An 80-byte name is cut to 63 bytes, and the header still reads as level 3.
  EXPECT_EQ(longName.UInt8Value(1), 63);
  EXPECT_EQ(readerLevel(longName), 3);

  // An empty name gives an empty block and leaves an error message on the archive, not a header.
  EXPECT_EQ(archive.MakeMacBinaryHeader(0, 0, "", "", "", std::nullopt, std::nullopt).Size(), 0u);
  EXPECT_EQ(archive.ErrorMessage(), "Internal error (exception)");
}

TEST_F(ZipMacBinaryWriteTest, HeaderFromItemTakesItsFinderInformation) {
  FolderItem file = macFile("Notes", std::string(700, 'd'), std::string(300, 'r'));
  ASSERT_TRUE(file.SetLocked(true));
  const MemoryBlock header = bigEndian(archive.MakeMacBinaryHeader(file));
  // The name is read from offset 1 so that its length byte 5 is included.
  EXPECT_EQ(header.StringValue(1, 6), "\x05Notes");
  EXPECT_EQ(header.StringValue(65, 8), "TEXTttxt");
  EXPECT_EQ(header.UInt8Value(73), 0x40);  // high byte without the on-desk bit
  // Flags 0x4121 split into a high byte 0x41, written at 73 as 0x40 with its lowest bit cleared,
  // and a low byte 0x21 at 101.
  EXPECT_EQ(header.UInt8Value(101), 0x21);
  // Locking the file makes byte 81 equal to 1, where the header built from values leaves it 0.
  EXPECT_EQ(header.UInt8Value(81), 1);
  EXPECT_EQ(header.UInt32Value(83), 700u);
  EXPECT_EQ(header.UInt32Value(87), 300u);
  EXPECT_EQ(header.UInt32Value(95), macDate(kModified));
  // The extended flag value set on the file shows up here because the header keeps the file's own
  // name.
  EXPECT_EQ(header.UInt8Value(106), 0x80);
  EXPECT_EQ(readerLevel(header), 3);

  // Under another name the file's script code does not apply.
  const MemoryBlock renamed = bigEndian(archive.MakeMacBinaryHeader(file, 700, 300, "Other"));
  EXPECT_EQ(renamed.StringValue(1, 6), "\x05Other");
  EXPECT_EQ(renamed.UInt8Value(106), 0);
  EXPECT_EQ(renamed.UInt8Value(73), 0x40);
}

TEST_F(ZipMacBinaryWriteTest, MacBinaryMemberExtractsIntoBothForks) {
  const std::string data(1000, 'd');
  const std::string rsrc(300, 'r');
  ASSERT_TRUE(archive.Open(FolderItem(path("mac.zip")), true));
  const MemoryBlock header = archive.MakeMacBinaryHeader(1000, 300, "Report", "TEXT", "ttxt", kCreated, kModified);
  StringReader dataIn(data);
  StringReader rsrcIn(rsrc);
  ASSERT_EQ(archive.AddItemByStreams(&dataIn, 1000, &rsrcIn, 300, header, "Report", nullptr, kModified), 1);
  // Each part is padded to a multiple of 128 bytes: a 128-byte header, 1000 data bytes padded to
  // 1024, and 300 resource bytes padded to 384.
  EXPECT_EQ(archive.Entry(1)->Size(), 128u + 1024u + 384u);
  ASSERT_TRUE(archive.Close());

  ZipArchive reader;
  ASSERT_TRUE(reader.Open(FolderItem(path("mac.zip")), false));
  FolderItem destination(path("Report"));
  // Extracting the member restores the data fork length, the type and creator codes, the date and
  // the resource fork bytes checked below.
  ASSERT_TRUE(reader.Entry(1)->Extract(destination, {.markExecutables = false})) << reader.Entry(1)->ErrorMessage();
  EXPECT_EQ(destination.Length(), 1000u);
  EXPECT_EQ(destination.MacType(), "TEXT");
  EXPECT_EQ(destination.MacCreator(), "ttxt");
  EXPECT_EQ(destination.ModificationDate(), kModified);
  int result = 0;
  std::unique_ptr<ResourceFork> fork = ResourceFork::Open(destination, false, result);
  ASSERT_NE(fork, nullptr);
  std::string forkBytes;
  // Asking for 1000 bytes from a 300-byte fork must give exactly the 300 bytes written.
  EXPECT_EQ(fork->Read(1000, forkBytes), ResourceFork::kNoError);
  EXPECT_EQ(forkBytes, rsrc);
}

TEST_F(ZipMacBinaryWriteTest, ZipItExtraFieldForms) {
  struct Case {
    const char* what;
    std::shared_ptr<ZipExtraField> field;
    std::string bytes;
    // With no stored name, GetTypeCreatorName leaves the name untouched, so it stays "-".
    std::string name;  // what GetTypeCreatorName leaves in a name that starts as "-"
  };
  const std::vector<Case> cases = {
      {"long form", archive.MakeZipExtraField("TEXT", "ttxt", "Notes"),
       std::string("\x05\x26\x12\0ZPIT\x05NotesTEXTttxt", 22), "Notes"},
      {"short form", archive.MakeZipExtraField("APPL", "abcd", ""), std::string("\x05\x27\x0C\0ZPITAPPLabcd", 16),
       "-"},
      {"codes padded to four bytes", archive.MakeZipExtraField("AB", "", ""),
       std::string("\x05\x27\x0C\0ZPITAB\0\0\0\0\0\0", 16), "-"},
      {"name cut to 255 bytes", archive.MakeZipExtraField("TEXT", "ttxt", std::string(300, 'n')),
       std::string("\x05\x26\x0C\x01ZPIT\xFF", 9) + std::string(255, 'n') + "TEXTttxt", std::string(255, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.field, nullptr);
    EXPECT_EQ(c.field->AsData(), c.bytes);
    std::string type, creator, name = "-";
    ASSERT_TRUE(c.field->GetTypeCreatorName(type, creator, name));
    // In every form the type and creator codes are the last eight bytes of the field.
    EXPECT_EQ(type + creator, c.bytes.substr(c.bytes.size() - 8));
    EXPECT_EQ(name, c.name);
  }
  const std::string raw("\x55\x58\x08\0\1\0\0\0\2\0\0\0", 12);
  // A field built from raw bytes returns them unchanged.
  EXPECT_EQ(archive.MakeZipExtraField(raw)->AsData(), raw);
}

TEST_F(ZipMacBinaryWriteTest, ZipItExtraFieldFromItems) {
  const FolderItem folder(makeFolder("Folder"));
  const FolderItem plain(makeFile("plain.txt"));
  const FolderItem typed = macFile("Typed", "data", "");

  // With an empty name, a folder and a file without type or creator get no field at all.
  EXPECT_EQ(archive.MakeZipExtraField(folder, ""), nullptr);
  EXPECT_EQ(archive.MakeZipExtraField(plain, ""), nullptr);
  EXPECT_EQ(archive.MakeZipExtraField(typed, "")->AsData(), std::string("\x05\x27\x0C\0ZPITTEXTttxt", 16));

  std::string type, creator, name;
  ASSERT_TRUE(archive.MakeZipExtraField(typed)->GetTypeCreatorName(type, creator, name));
  EXPECT_EQ(type + creator + name, "TEXTttxtTyped");
  // Without a name argument, the item's own name is stored, so even a folder gets a field with
  // zero codes. type, creator and name are overwritten on each call.
  ASSERT_TRUE(archive.MakeZipExtraField(folder)->GetTypeCreatorName(type, creator, name));
  EXPECT_EQ(type + creator + name, std::string(8, '\0') + "Folder");
}

}  // namespace
}  // namespace velmar
