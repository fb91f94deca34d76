/*
 * Runs the same texts through the float, long and unsigned readers and checks both the verdict and
 * the output variable. A reader must take the whole text or refuse it, and a refusal must leave
 * the caller's variable as it was.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/core/NumberText.h"

namespace gf {
namespace {

// What each reader makes of one text: nullopt where it must refuse it.
struct Case {
  const char* text;
  // A text can suit one reader and not another: 0.25 is a float but neither kind of integer.
  std::optional<float> asFloat;
  std::optional<long> asLong;
  std::optional<unsigned long long> asUnsigned;
};

TEST(NumberText, ReadersTakeWholeDecimalTextsTheTypeHolds) {
  // 18446744073709551615 is the largest 64-bit unsigned value, so one more is refused as a count
  // but still reads as a rounded float. The unsigned reader takes no sign at all, not even a plus.
  const Case cases[] = {
      {"250", 250.f, 250, 250ull},
      {"-3", -3.f, -3, std::nullopt},  // no count below zero (strtoull would wrap it)
      {"+7", 7.f, 7, std::nullopt},
      {"0.25", 0.25f, std::nullopt, std::nullopt},
      {"1e3", 1000.f, std::nullopt, std::nullopt},
      {"18446744073709551615", 1.8446744e19f, std::nullopt, 18446744073709551615ull},
      {"18446744073709551616", 1.8446744e19f, std::nullopt, std::nullopt},
      {"99999999999999999999", 1e20f, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {" 5", std::nullopt, std::nullopt, std::nullopt},
      {"5 ", std::nullopt, std::nullopt, std::nullopt},
      {"5x", std::nullopt, std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt, std::nullopt},
      {"1e39", std::nullopt, std::nullopt, std::nullopt},   // over a float: not inf
      {"1e-40", std::nullopt, std::nullopt, std::nullopt},  // under a float's normal range
      {"+", std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // No row parses to these starting values, so a variable that still holds one was not written.
    float f = -1.f;
    long l = -1;
    unsigned long long u = 1;
    EXPECT_EQ(ReadFloat(c.text, f), c.asFloat.has_value()) << '"' << c.text << '"';
    EXPECT_FLOAT_EQ(f, c.asFloat.value_or(-1.f)) << c.text;  // untouched on failure
    EXPECT_EQ(ReadLong(c.text, l), c.asLong.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(l, c.asLong.value_or(-1)) << c.text;
    EXPECT_EQ(ReadUnsigned(c.text, u), c.asUnsigned.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(u, c.asUnsigned.value_or(1)) << c.text;
  }
}

TEST(NumberText, DoublesReachFurtherThanFloatsButNotPastTheirOwnRange) {
  double d = 0;
  EXPECT_TRUE(ReadDouble("1e39", d));
  EXPECT_DOUBLE_EQ(d, 1e39);
  EXPECT_TRUE(ReadDouble("0.1", d));
  EXPECT_DOUBLE_EQ(d, 0.1);
  // A double ends near 1.8e308, and 1e-400 is smaller than the smallest one above zero.
  EXPECT_FALSE(ReadDouble("1e400", d));
  EXPECT_FALSE(ReadDouble("1e-400", d));
  EXPECT_FALSE(ReadDouble("-inf", d));
  // Still the value from the last successful read, after three refusals.
  EXPECT_DOUBLE_EQ(d, 0.1);
}

}  // namespace
}  // namespace gf
