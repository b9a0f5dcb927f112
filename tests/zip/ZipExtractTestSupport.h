#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/BinaryStream.h"
#include "streams/SeqDataOutputStream.h"
#include "support/MacFixtures.h"
#include "support/ZipFixture.h"
#include "zip/ZipArchiveData.h"
#include "zip/ZipEntry.h"
#include "zip/ZipProgressNotifier.h"

namespace velmar::testing {

// The entries of a hand-made archive with the state they share, read
// straight from its central records; alter changes the archive bytes the
// entries then read from (the records stay as they were).
struct LoadedArchive {
  LoadedArchive() = default;
  LoadedArchive(LoadedArchive&&) = default;
  LoadedArchive& operator=(LoadedArchive&&) = default;
  // The shared state lists the entries and each entry holds the state, as an
  // open archive's do; emptying the list ends that cycle, as Close does.
  ~LoadedArchive() {
    if (d) d->entries_1.clear();
  }

  std::shared_ptr<ZipArchiveData> d;
  std::vector<std::shared_ptr<ZipEntry>> entries;

  ZipEntry& entry(std::size_t index = 0) const { return *entries.at(index); }
};

inline LoadedArchive loadArchive(const ZipFixture& fixture,
                                 const std::function<void(std::string&)>& alter = {}) {
  LoadedArchive archive;
  archive.d = std::make_shared<ZipArchiveData>();
  std::string bytes = fixture.bytes();
  archive.entries = centralEntries(archive.d, bytes, fixture.centralDirectoryOffset());
  for (const auto& entry : archive.entries) archive.d->entries_1.push_back(entry);
  if (alter) alter(bytes);
  archive.d->zipStream = BinaryStream::OverMemory(bytes);
  return archive;
}

inline LoadedArchive loadMember(FixtureMember member) {
  ZipFixture fixture;
  fixture.add(std::move(member));
  return loadArchive(fixture);
}

// Bytes without long runs, so deflate cannot shrink them to nothing and
// misplaced bytes show.
inline std::string patternBytes(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>((state >> 16) % 64 + 'A');
  }
  return bytes;
}

// An output that keeps what it is told; each operation can be made to fail.
class RecordingOutput : public SeqDataOutputStream {
 public:
  bool failOpen = false;
  bool failWrite = false;
  bool failClose = false;

  std::vector<std::string> events;  // "open", "preallocate N", "write N", "close"
  std::string data;
  std::size_t largestWrite = 0;
  std::uint64_t preAllocated = 0;
  bool opened = false;

  void ClearError() override {}
  bool Close() override {
    events.push_back("close");
    opened = false;
    return !failClose;
  }
  bool Flush() override { return true; }
  void GetErrorDescription(std::int32_t& code, std::string& message) const override {
    code = 0;
    message.clear();
  }
  bool Open() override {
    events.push_back("open");
    opened = !failOpen;
    return opened;
  }
  bool Skip(std::uint64_t) override { return true; }
  bool Write(std::string_view bytes) override {
    events.push_back("write " + std::to_string(bytes.size()));
    largestWrite = std::max(largestWrite, bytes.size());
    if (failWrite) return false;
    data.append(bytes);
    return true;
  }
  void PreAllocate(std::uint64_t size) override {
    events.push_back("preallocate " + std::to_string(size));
    preAllocated = size;
  }
};

// Records progress reports; sets abort at the given report (0-based).
class ProgressRecorder : public ZipProgressNotifier {
 public:
  struct Report {
    std::uint64_t total;
    std::uint64_t done;
  };
  int abortAt = -1;
  std::vector<Report> reports;

  void EntryProgress(const ZipEntry*, std::uint64_t total, std::uint64_t done,
                     bool& abort) override {
    if (static_cast<int>(reports.size()) == abortAt) abort = true;
    reports.push_back({total, done});
  }
};

// External attributes holding a Unix mode.
inline std::uint32_t unixMode(std::uint32_t mode) { return mode << 16; }

}  // namespace velmar::testing
