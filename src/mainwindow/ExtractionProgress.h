// Passes an extraction's progress to the progress window and its "Abbruch" back.
#pragma once

#include <cstdint>
#include <memory>

#include "zip/ZipProgressNotifier.h"

namespace velmar {

class ProgressWindow;

// The archive reports compressed bytes per member; this adds them up over
// the members and aborts the extraction once the window is cancelled.
class ExtractionProgress : public ZipProgressNotifier {
 public:
  explicit ExtractionProgress(ProgressWindow& window) : mWindow(window) {}

  void EntryProgress(const ZipEntry* entry, std::uint64_t total, std::uint64_t done,
                     bool& abort) override;

 private:
  ProgressWindow& mWindow;
  const ZipEntry* mEntry = nullptr;  // the member in progress, only compared
  std::uint64_t mEntryTotal = 0;
  std::uint64_t mFinished = 0;  // bytes of the members before it
};

}  // namespace velmar
