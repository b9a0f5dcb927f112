// Adds up an extraction's progress over its members for the progress window, and aborts once it is cancelled.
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
