// Tests that Yield runs the Qt events pending once the event loop hook is installed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "platform/Yield.h"
#include "platform/qt/EventLoopYield.h"

namespace velmar::test {
namespace {

TEST(EventLoopYieldTest, YieldRunsPendingEvents) {
  EventLoopYield::install();
  bool ran = false;
  QTimer::singleShot(0, QCoreApplication::instance(), [&] { ran = true; });

  Yield();
  SetYieldHook({});

  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace velmar::test
