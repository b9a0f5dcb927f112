// Tests that every stream raises when used before a successful Open or after Close.
#include <functional>
#include <memory>

#include "platform/Exceptions.h"
#include "streams/FileReader.h"
#include "streams/FileWriter.h"
#include "streams/RsrcForkReader.h"
#include "streams/RsrcForkWriter.h"
#include "streams/StreamTestSupport.h"
#include "streams/StringReader.h"
#include "streams/StringWriter.h"
#include "streams/SymlinkReader.h"

namespace velmar {
namespace {

using StreamMisuseTest = test::TempFolderTest;

// Streams that are not open: never opened, after a failed Open, or closed.
TEST_F(StreamMisuseTest, InputStreamsRaiseBeforeASuccessfulOpen) {
  // Nothing exists at this path, so every Open on it fails.
  const FolderItem missing(path("missing"));
  // Each maker returns an input stream that is not open: never opened, opened without success, or
  // closed.
  const std::function<std::unique_ptr<SeqDataInputStream>()> makers[] = {
      [&] { return std::make_unique<FileReader>(missing); },
      [&] {
        auto reader = std::make_unique<FileReader>(missing);
        // Open's result is ignored. On the missing file it fails, and the reader stays closed.
        reader->Open();
        return reader;
      },
      [] {
        auto reader = std::make_unique<StringReader>("abc");
        reader->Close();
        return reader;
      },
      [&] { return std::make_unique<RsrcForkReader>(missing); },
      [&] { return std::make_unique<SymlinkReader>(OrvoFolderItem(missing)); },
  };
  for (const auto& make : makers) {
    std::unique_ptr<SeqDataInputStream> stream = make();
    // Read and Skip throw RuntimeError on a stream that is not open, while Eof answers true
    // instead of throwing.
    EXPECT_THROW(stream->Read(1), RuntimeError);
    EXPECT_THROW(stream->Skip(1), RuntimeError);
    EXPECT_TRUE(stream->Eof());
  }
}

TEST_F(StreamMisuseTest, OutputStreamsRaiseBeforeASuccessfulOpen) {
  const FolderItem missing(path("missing"));
  const std::function<std::unique_ptr<SeqDataOutputStream>()> makers[] = {
      [&] { return std::make_unique<FileWriter>(missing); },
      [&] {
        // Opened and closed again, so the writer is no longer open whatever Open returned.
        auto writer = std::make_unique<FileWriter>(FolderItem(path("closed")));
        writer->Open();
        writer->Close();
        return writer;
      },
      [&] { return std::make_unique<RsrcForkWriter>(missing); },
      [] { return std::make_unique<StringWriter>(); },
  };
  for (const auto& make : makers) {
    std::unique_ptr<SeqDataOutputStream> stream = make();
    // Every output call except Close throws RuntimeError while the stream is not open.
    EXPECT_THROW(stream->Write("x"), RuntimeError);
    EXPECT_THROW(stream->Skip(1), RuntimeError);
    EXPECT_THROW(stream->Flush(), RuntimeError);
    EXPECT_THROW(stream->PreAllocate(1), RuntimeError);
    EXPECT_TRUE(stream->Close()) << "closing an unopened stream is harmless";
  }
}

}  // namespace
}  // namespace velmar
