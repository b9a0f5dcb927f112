#include "mainwindow/ExtractionProgress.h"

#include "views/ProgressWindow.h"

namespace velmar {

void ExtractionProgress::EntryProgress(const ZipEntry* entry, std::uint64_t total, std::uint64_t done,
                                       bool& abort) {
  if (entry != mEntry) {
    mFinished += mEntryTotal;
    mEntry = entry;
  }
  mEntryTotal = total;
  mWindow.setDone(mFinished + done);
  if (mWindow.cancelled()) abort = true;
}

}  // namespace velmar
