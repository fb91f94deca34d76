#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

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

// Files written with these texts are compared and diffed: the text is printf's %g at the fewest
// digits that read back, whichever way it is worked out.
TEST(NumberText, ShortestTextIsPrintfsGeneralFormAtTheFewestDigitsThatReadBack) {
  const std::pair<float, const char*> cases[] = {
      {0.f, "0"},           {-0.f, "-0"},          {0.1f, "0.1"},         {100.f, "1e+02"},
      {1e5f, "1e+05"},      {123456.f, "123456"},  {0.0001f, "0.0001"},   {1e-5f, "1e-05"},
      {-2.5f, "-2.5"},      {1.f / 3, "0.33333334"}, {240823472.f, "2.4082347e+08"},
      {16777216.f, "16777216"}, {3.4028235e38f, "3.4028235e+38"}, {1e-45f, "1e-45"},
  };
  for (const auto& [f, text] : cases) EXPECT_EQ(ShortestText(f), text) << text;
  // And every text reads back as its float, over a spread of bit patterns.
  for (unsigned bits = 0x00000001u; bits < 0x7f800000u; bits += 0x00a3f1c5u) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    std::string t = ShortestText(f);
    float back = 0;
    ASSERT_TRUE(ReadFloat(t, back) || f < 1.2e-38f) << t;
    if (f >= 1.2e-38f) {
      EXPECT_EQ(back, f) << t;
    }
  }
}

}  // namespace
}  // namespace gf
