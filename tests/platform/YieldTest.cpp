// Tests of the Yield hook: installed, run and removed.
#include "platform/Yield.h"

#include <gtest/gtest.h>

namespace velmar {
namespace {

class YieldTest : public ::testing::Test {
 protected:
  void TearDown() override { SetYieldHook({}); }
};

TEST_F(YieldTest, RunsTheInstalledHookUntilItIsRemoved) {
  Yield();  // none installed: nothing happens
  int calls = 0;
  SetYieldHook([&calls] { ++calls; });
  Yield();
  Yield();
  EXPECT_EQ(calls, 2);

  int otherCalls = 0;
  SetYieldHook([&otherCalls] { ++otherCalls; });
  Yield();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(otherCalls, 1);

  SetYieldHook({});
  Yield();
  EXPECT_EQ(otherCalls, 1);
}

}  // namespace
}  // namespace velmar
