// Builds and reads the small archives of FuzzArchive.h.
#include "FuzzArchive.h"

#include <memory>

#include "ArchiveExercise.h"
#include "platform/BinaryStream.h"
#include "platform/TextEncoding.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"

namespace velmar::fuzzing {

void exerciseMembers(const std::vector<testing::FixtureMember>& members, MacBinaryOne macBinaryOne) {
  testing::ZipFixture fixture;
  for (const testing::FixtureMember& member : members) fixture.add(member);
  ZipArchive archive;
  if (!archive.Open(BinaryStream::OverMemory(fixture.bytes()), false, TextEncoding::UTF8(), false, true)) {
    consume(archive.ErrorMessage().size());
    return;
  }
  if (macBinaryOne == MacBinaryOne::kDetect) {
    for (std::int32_t i = 1; i <= archive.EntryCount(); ++i) archive.Entry(i)->EnableMacBinary1Detection(true);
  }
  exerciseArchive(archive);
  archive.Close();
}

}  // namespace velmar::fuzzing
