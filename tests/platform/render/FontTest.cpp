// Text on the CPU: decoding, measuring, wrapping.
#include <gtest/gtest.h>

#include "platform/render/Font.h"

namespace gf::render {
namespace {

// Pins one U+FFFD per bad byte rather than per bad sequence: the cut-off E2 82 gives two, and the
// encoded surrogate ED A0 80 gives three.
TEST(FontTest, DecodesUtf8AndReplacesBadBytes) {
  struct Case {
    const char* what;
    std::string in;
    std::vector<uint32_t> out;
  };
  // The stray-continuation literal is split in two because a hex escape takes every hex digit
  // after it, so an unsplit "\x80b" would swallow the b.
  const Case cases[] = {
      {"ascii", "Ab1", {'A', 'b', '1'}},
      {"two bytes", "\xC3\x97", {0xD7}},            // ×
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},    // €
      {"four bytes", "\xF0\x9F\x92\x8E", {0x1F48E}},
      {"stray continuation", "a\x80" "b", {'a', 0xFFFD, 'b'}},
      {"cut short", "a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.what;
}

class FontAtlasTest : public ::testing::Test {
 protected:
  // Built anew for each test, so glyphs packed by one test never count in another.
  FontAtlas atlas{kDefaultFontRegular, kDefaultFontBold};
};

TEST_F(FontAtlasTest, MeasuresWidthAndLines) {
  glm::vec2 narrow = MeasureText(atlas, "iiii", 40.f, true), wide = MeasureText(atlas, "WWWW", 40.f, true);
  EXPECT_LT(narrow.x, wide.x * 0.5f);
  EXPECT_NEAR(narrow.y, wide.y, 1e-4f);
  EXPECT_NEAR(MeasureText(atlas, "WWWW", 80.f, true).x, wide.x * 2.f, 1e-3f);  // scales with size
  EXPECT_GT(MeasureText(atlas, "WWWW", 40.f, true).x, MeasureText(atlas, "WWWW", 40.f, false).x);  // bold is wider

  // Line height is per unit of font size, so a second line adds exactly one LineHeight times 40.
  // Empty text measures zero in height too, not one blank line.
  glm::vec2 two = MeasureText(atlas, "ab\ncd", 40.f, true);
  EXPECT_NEAR(two.y - narrow.y, atlas.LineHeight(FontAtlas::kBold) * 40.f, 1e-3f);
  EXPECT_EQ(MeasureText(atlas, "", 40.f, true), glm::vec2(0.f));
}

TEST_F(FontAtlasTest, WrapsAtSpacesToFitAndKeepsLongWords) {
  const std::string text = "one two three four five six";
  glm::vec2 line = MeasureText(atlas, text, 30.f, false);
  glm::vec2 wrapped = MeasureText(atlas, text, 30.f, false, line.x * 0.4f);
  EXPECT_LE(wrapped.x, line.x * 0.4f);
  // Two lines of at most 0.4 of the full width cannot hold the text, so at least a third is
  // needed: two line heights more than the single line.
  EXPECT_GE(wrapped.y, line.y + 2 * atlas.LineHeight(FontAtlas::kRegular) * 30.f - 1e-3f);
  // A word longer than the width stays whole on its own line.
  glm::vec2 word = MeasureText(atlas, "unbreakable", 30.f, false, 10.f);
  EXPECT_GT(word.x, 10.f);
  EXPECT_NEAR(word.y, line.y, 1e-3f);
}

TEST_F(FontAtlasTest, GlyphsArePackedOnceAndMissingOnesShowAQuestionMark) {
  const FontAtlas::Glyph& a = atlas.Get(FontAtlas::kBold, 'A');
  // Counted after the first lookup, so the repeated one below must return the same entry and pack
  // nothing new.
  int count = atlas.GlyphCount();
  EXPECT_TRUE(a.visible);
  EXPECT_GT(a.uv1.x, a.uv0.x);
  EXPECT_EQ(&atlas.Get(FontAtlas::kBold, 'A'), &a);
  EXPECT_EQ(atlas.GlyphCount(), count);
  EXPECT_FALSE(atlas.Get(FontAtlas::kBold, ' ').visible);
  // This reference is read after another lookup, so entries must not move when the atlas takes in
  // a glyph.
  const FontAtlas::Glyph& q = atlas.Get(FontAtlas::kBold, '?');
  const FontAtlas::Glyph& none = atlas.Get(FontAtlas::kBold, 0x10FFF0);  // private use: not in DejaVu
  EXPECT_EQ(none.uv0, q.uv0);
  EXPECT_EQ(none.advance, q.advance);
}

TEST(FontLoadTest, MissingOrBadFontNamesTheFile) {
  try {
    FontAtlas a("/no/such/font.ttf", kDefaultFontBold);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/no/such/font.ttf"), std::string::npos);
  }
  EXPECT_THROW(FontAtlas("/etc/hostname", kDefaultFontBold), std::runtime_error);
}

}  // namespace
TEST_F(FontAtlasTest, TextShrinksToFitItsBoxThenIsCutAtTheFloor) {
  struct Case {
    const char* text;
    bool wrap;
    glm::vec2 box;
    bool shrunk, atFloor, cut;
  };
  const Case cases[] = {
      {"PLAY", false, {300, 60}, false, false, false},                    // fits as it is
      {"SECOND CHANCE!", false, {250, 60}, true, false, false},           // a little smaller
      {"A LABEL FAR TOO LONG FOR THIS BOX", false, {150, 60}, true, true, true},
      {"one two three four five six", true, {200, 90}, true, false, false},  // fewer lines' worth
      {"one two three four five six seven eight nine ten", true, {120, 60}, true, true, true},
  };
  for (const Case& c : cases) {
    // 40 is the wanted size and 24 the floor; text is cut only when it does not fit even at 24.
    FittedText f = FitText(atlas, c.text, 40.f, 24.f, true, c.wrap, c.box);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(f.size < 40.f, c.shrunk);
    EXPECT_EQ(f.atFloor, c.atFloor);
    EXPECT_EQ(f.cut, c.cut);
    EXPECT_GE(f.size, 24.f);
    // Whatever it became fits, and says so.
    glm::vec2 m = MeasureText(atlas, f.text, f.size, true, c.wrap ? c.box.x : 0.f);
    EXPECT_LE(m.x, c.box.x + 0.5f);
    EXPECT_LE(m.y, c.box.y + 0.5f);
    EXPECT_EQ(f.extent, m);
    if (c.cut) {
      // The ellipsis is three bytes in UTF-8, so the last three bytes are compared. Sizes are in
      // bytes as well: the 33-byte label must end up at 32 or fewer, ellipsis included.
      EXPECT_EQ(f.text.substr(f.text.size() - 3), "\u2026");
      EXPECT_LT(f.text.size(), std::string(c.text).size());
    } else {
      EXPECT_EQ(f.text, c.text);
    }
  }
  // A cut never splits a code point.
  FittedText ru = FitText(atlas, "\u0412\u0422\u041e\u0420\u041e\u0419 \u0428\u0410\u041d\u0421", 40.f, 30.f, true, false, {90, 60});
  EXPECT_TRUE(ru.cut);
  // Cyrillic letters take two bytes each, so a cut between them would leave a lone lead byte,
  // which decodes to U+FFFD.
  for (uint32_t cp : DecodeUtf8(ru.text)) EXPECT_NE(cp, 0xFFFDu);
}

}  // namespace gf::render
