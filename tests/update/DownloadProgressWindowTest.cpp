// Tests of the download progress window: megabytes, layout, progress with and without total, the error code.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "support/qt/LoopbackUpdateServer.h"
#include "update/wAutoUpdate.h"

namespace velmar::test {
namespace {

// Closing all windows after each test keeps one test's progress window from turning up in the
// next.
class DownloadProgressWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { closeAllWindows(); }

  // Finds a child by object name and records a failure naming any control that is missing.
  template <typename Control>
  static Control* control(const wAutoUpdate* window, const char* name) {
    auto* found = window->findChild<Control*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
};

TEST_F(DownloadProgressWindowTest, MegabytesInHundredthsWithoutTrailingZeros) {
  struct Case {
    qint64 bytes;
    const char* text;
  };
  // Rounded to hundredths: 1048575 bytes is 0.999999 MB and shows "1"; 1048576 / 300 is 3495
  // bytes, 0.0033 MB, and shows "0"; 1048576 / 100 is 10485 bytes, 0.009999 MB, and rounds up to
  // "0.01".
  const Case cases[] = {
      {0, "0"},           {1048575, "1"},        {1048576 * 3 / 2, "1.5"},     {10 * 1048576, "10"},
      {1048576 / 100, "0.01"}, {1048576 / 300, "0"}, {1048576 + 1048576 / 20, "1.05"}, {200 * 1048576, "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(wAutoUpdate::Megabytes(c.bytes), QString::fromUtf8(c.text));
  }
  // A total of -1 stands for an unknown length and leaves out the " von" part.
  EXPECT_EQ(wAutoUpdate::ProgressText(1048576 * 3 / 2, 10 * 1048576), "1.5 MB von 10 MB");
  EXPECT_EQ(wAutoUpdate::ProgressText(1048576 * 3 / 2, -1), "1.5 MB");
}

TEST_F(DownloadProgressWindowTest, LayoutAsGiven) {
  wAutoUpdate* window = wAutoUpdate::current();
  EXPECT_EQ(window->size(), QSize(400, 121));
  // Equal minimum and maximum sizes keep the window from being resized.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  struct Place {
    const char* name;
    QRect geometry;
  };
  const Place places[] = {{"stTitle", {20, 17, 360, 20}},
                          {"pbDownload", {20, 49, 360, 20}},
                          {"stProgress", {20, 70, 253, 20}},
                          {"btnCancel", {300, 81, 80, 20}}};
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(control<QWidget>(window, p.name)->geometry(), p.geometry);
  }
  EXPECT_TRUE(control<QLabel>(window, "stTitle")->font().bold());
  EXPECT_TRUE(control<QLabel>(window, "stTitle")->text().isEmpty());
  // Before any progress the bar counts in percent, from 0 to 100.
  EXPECT_EQ(control<QProgressBar>(window, "pbDownload")->maximum(), 100);
  EXPECT_EQ(control<QProgressBar>(window, "pbDownload")->value(), 0);
  auto* cancel = control<QPushButton>(window, "btnCancel");
  EXPECT_EQ(cancel->text(), "Abbruch");
  EXPECT_FALSE(cancel->isDefault());
  EXPECT_FALSE(cancel->autoDefault());
}

TEST_F(DownloadProgressWindowTest, ProgressWithAndWithoutTotal) {
  wAutoUpdate* window = wAutoUpdate::current();
  auto* bar = control<QProgressBar>(window, "pbDownload");
  auto* text = control<QLabel>(window, "stProgress");

  window->ShowProgress(1048576 * 3 / 2, 10 * 1048576);
  // With a known total the bar counts in bytes, so its maximum is the total itself.
  EXPECT_EQ(bar->maximum(), 10 * 1048576);
  EXPECT_EQ(bar->value(), 1048576 * 3 / 2);
  EXPECT_EQ(text->text(), "1.5 MB von 10 MB");

  // No total announced: a busy bar and the megabytes so far.
  window->ShowProgress(1048575, -1);
  // A range of 0 to 0 makes the bar a busy indicator.
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_EQ(text->text(), "1 MB");

  // Beyond what a bar counts, both numbers shrink together.
  const qint64 big = qint64{6} << 30;
  window->ShowProgress(big / 2, big);
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum() / 2);
  EXPECT_EQ(text->text(), "3072 MB von 6144 MB");
}

// current() makes and shows the window or returns the one that exists; existing() never makes one.
TEST_F(DownloadProgressWindowTest, OneWindowAtATime) {
  QPointer<wAutoUpdate> first = wAutoUpdate::current();
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(wAutoUpdate::current(), first.data());
  EXPECT_EQ(wAutoUpdate::existing(), first.data());

  // Closing the window clears it, so the next current() builds a new one; QPointer notices if the
  // first was deleted.
  first->close();
  EXPECT_EQ(wAutoUpdate::existing(), nullptr);
  QPointer<wAutoUpdate> second = wAutoUpdate::current();
  EXPECT_NE(second.data(), first.data());
}

TEST_F(DownloadProgressWindowTest, ErrorCodeInTheTitleLine) {
  cAutoUpdate updater;
  // 102 is the code the later tests see for refused connections, failed handshakes and stalls.
  updater.Event_Error(102);
  EXPECT_EQ(progressTitle(), "Fehler 102 aufgetreten.");
  EXPECT_TRUE(wAutoUpdate::existing()->isVisible()) << "the window stays until Abbruch";
}

}  // namespace
}  // namespace velmar::test
