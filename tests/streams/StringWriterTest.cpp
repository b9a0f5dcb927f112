// Tests of the memory writer: reopening, growth, skips and preallocation.
#include "streams/StringWriter.h"

#include <gtest/gtest.h>

#include "streams/StreamTestSupport.h"

namespace velmar {
namespace {

TEST(StringWriterTest, ReopenWritesFromTheStartAndCloseTrims) {
  StringWriter writer;
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.Write("abc"));
  EXPECT_TRUE(writer.Close());
  // Close trims the buffer to what was written.
  EXPECT_EQ(writer.WrittenData(), "abc");

  // Reopening starts again at offset 0, so after Close only the new byte is left.
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.Write("x"));
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(writer.WrittenData(), "x");
  EXPECT_TRUE(writer.Close()) << "closing again";
  EXPECT_EQ(test::errorOf(writer), test::kNoError);
}

TEST(StringWriterTest, OneLargeWrite) {
  const std::string data(200000, 'z');
  StringWriter writer;
  ASSERT_TRUE(writer.Open());
  EXPECT_TRUE(writer.Write(data));
  writer.Close();
  EXPECT_EQ(writer.WrittenData(), data);
}

TEST(StringWriterTest, GrowsByHalfItsSizeButAtLeast65636) {
  struct Case {
    std::size_t write;
    std::size_t bufferAfter;
  } steps[] = {
      {1, 65636},            // minimum step from empty
      {65635, 65636},        // fills it exactly
      {1, 131272},           // + 65636, as half of 65636 is less
      {131272 - 65637, 131272},
      {1, 196908},           // + 65636 again (half is exactly 65636)
      {196908 - 131273, 196908},
      {1, 295362},           // + half of 196908
      {400000, 596909},      // the needed size beats 295362 + 147681
  };
  StringWriter writer;
  ASSERT_TRUE(writer.Open());
  std::size_t total = 0;
  // While open, the size of WrittenData is the buffer size, not the count of bytes written. The
  // buffer grows to the larger of the needed size and the old size plus the larger of 65636 and
  // half the old size. For example, 196908 + 98454 = 295362; later, 596909 is needed, which beats
  // 443043.
  for (const Case& step : steps) {
    writer.Write(std::string(step.write, 'w'));
    total += step.write;
    EXPECT_EQ(writer.WrittenData().size(), step.bufferAfter) << "after " << total << " bytes";
  }
  writer.Close();
  // Close trims the buffer to the bytes actually written.
  EXPECT_EQ(writer.WrittenData().size(), total);
}

TEST(StringWriterTest, SkipAndPreAllocate) {
  StringWriter writer;
  ASSERT_TRUE(writer.Open());
  // PreAllocate widens the buffer without counting as written data.
  writer.PreAllocate(100000);
  EXPECT_EQ(writer.WrittenData().size(), 100000u);
  EXPECT_TRUE(writer.Write("ab"));
  // Skip moves past two bytes without writing them. The result is 6 bytes, with the written pairs
  // at offsets 0 and 4.
  EXPECT_TRUE(writer.Skip(2));
  EXPECT_TRUE(writer.Write("cd"));
  EXPECT_TRUE(writer.Flush());
  writer.Close();
  ASSERT_EQ(writer.WrittenData().size(), 6u);
  EXPECT_EQ(writer.WrittenData().substr(0, 2), "ab");
  EXPECT_EQ(writer.WrittenData().substr(4, 2), "cd");
}

}  // namespace
}  // namespace velmar
