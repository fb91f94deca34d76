/*
 * Tests the share code in both directions: a layout must survive Encode and Decode unchanged, and
 * bad input must be refused with a message that names the reason. CodeOf packs arbitrary text into
 * a well-formed code, so a case can get past the packing and reach the JSON and level rules behind
 * it. Refusal turns the thrown LoadError into text that the table of cases can search. One fixed
 * code pins the format itself, which round trips alone cannot do, since they still pass when both
 * directions change together.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "editor/ShareCode.h"
#include "platform/core/Paths.h"
#include "platform/scene/Resources.h"

namespace {

gf::Json BuiltIn(int n) {
  std::string text;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
  // void; after a failed read the parse below still runs.
  EXPECT_TRUE(gf::ReadFile(gf::Paths::BuiltInAssets() / "Levels" / ("Level_" + std::to_string(n) + ".json"), text));
  return gf::Resources::ParseJson(text, "Level_" + std::to_string(n));
}

// A code of any bytes, packed as the game packs them.
std::string CodeOf(const std::string& text) {
  // The worst-case packed size, so compress2 has room for any input. The call then overwrites size
  // with the length really used, and the resize drops the unused tail.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 9);
  packed.resize(size);
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out = "GF1.";
  unsigned acc = 0;
  int bits = 0;
  // Each byte adds 8 bits and each character takes the top 6, so 3 bytes become 4 characters. At
  // most 4 bits wait between bytes; older bits shifted out of acc have already been written, and
  // the mask hides the rest.
  for (unsigned char c : packed) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) out += a[(acc >> (bits -= 6)) & 63];
  }
  // Two or four bits are left when the byte count is no multiple of 3. Zeros fill them up on the
  // right: a single byte gives one full character, then its last 2 bits shifted left by 4. No '='
  // padding follows.
  if (bits) out += a[(acc << (6 - bits)) & 63];
  return out;
}

// An accepted code gives an empty string, which contains none of the expected phrases, so wrongly
// accepting a code fails its case too. An exception of another type is not caught here and fails
// the test.
std::string Refusal(const std::string& code) {
  try {
    sharecode::Decode(code);
  } catch (const gf::LoadError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(ShareCode, BuiltInLayoutsRoundTripByteForByteAndStayShort) {
  // A plain level, one with a TNT block, a boss with blocks of every kind and the finale.
  for (int n : {3, 17, 49, 294}) {
    SCOPED_TRACE(n);
    gf::Json layout = BuiltIn(n);
    std::string code = sharecode::Encode(layout);
    EXPECT_EQ(code.rfind("GF1.", 0), 0u);
    // The search starts at index 4 because the prefix's dot is outside the alphabet.
    EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 4),
              std::string::npos);
    gf::Json back = sharecode::Decode(code);
    EXPECT_EQ(back, layout);
    // Encoding must be repeatable: the decoded layout gives the very same characters again.
    EXPECT_EQ(sharecode::Encode(back), code);
    if (n == 3) {
      EXPECT_LT(code.size(), 500u) << code;
    }
  }
  // Spaces and a line end a paste brings along do not matter.
  std::string code = sharecode::Encode(BuiltIn(3));
  EXPECT_EQ(sharecode::Decode(" " + code + "\r\n"), BuiltIn(3));
}

TEST(ShareCode, HostileCodesAreRefusedSayingWhy) {
  const std::string good = sharecode::Encode(BuiltIn(17));
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "[";
  std::string flipped = good;
  // The replacement always differs from what was there: an 'A' becomes 'B', anything else becomes
  // 'A'.
  flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string code;
    const char* says;
  } cases[] = {
      {"empty", "", "not a level code"},
      {"a link, not a code", "https://example.com/x", "not a level code"},
      {"from a newer game", "GF2.abc", "newer version"},
      {"nothing after the prefix", "GF1.", "truncated"},
      {"cut short", good.substr(0, good.size() / 2), "truncated"},
      {"one character lost", good.substr(0, good.size() - (good.size() % 4 == 2 ? 1 : 0)) + (good.size() % 4 == 2 ? "" : "A"), "level code"},
      {"a bad character", good.substr(0, 10) + "*" + good.substr(11), "character 11 is not one of"},
      {"a changed byte", flipped, "level code"},
      {"data after the end", good + CodeOf("{}").substr(4), "level code"},
      {"longer than any code", "GF1." + std::string(sharecode::kMaxCodeChars, 'A'), "too big"},
      {"unpacks past the file limit", CodeOf(std::string(gf::Resources::kMaxFileBytes + 1, ' ')), "too big"},
      {"not JSON", CodeOf("{\"name\": "), "not valid JSON"},
      {"nested past the limit", CodeOf(deep), "level code"},
      {"a number past a double", CodeOf("{\"position\": [1e400, 0, 0]}"), "not valid JSON"},
      {"a key twice", CodeOf("{\"name\": \"a\", \"name\": \"b\"}"), "given twice"},
      {"a scene as a template", CodeOf(R"({"children": [{"name": "S", "template": "Scenes/Level"}]})"),
       "node 'Node/S': template \"Scenes/Level\" is not one of the blocks"},
      {"a path out of the assets", CodeOf(R"({"template": "../../../etc/passwd"})"), "is not one of the blocks"},
      {"a button bound to an operation",
       CodeOf(R"({"name": "L", "children": [{"name": "B", "components": [{"type": "Button", "onClick": [{"target": "@/", "operation": "Quit"}]}]}]})"),
       "node 'L/B': component 'Button' is not a piece a level may hold"},
      {"a gate's ball template", CodeOf(R"({"components": [{"type": "Multiply", "Ball": "Scenes/Level"}]})"),
       "component 'Multiply' is not a piece"},
      {"a node that is not an object", CodeOf(R"({"children": [3]})"), "must be a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why = Refusal(c.code);
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    // Setting SHOW in the environment prints each message for reading; it does not affect the
    // result.
    if (std::getenv("SHOW")) std::cout << c.what << ": " << why << "\n";
  }
}

TEST(ShareCode, EncodeRefusesWhatDecodeWould) {
  gf::Json bad = gf::Json::parse(R"({"children": [{"template": "UI/WinScreen"}]})");
  EXPECT_THROW(sharecode::Encode(bad), gf::LoadError);
}

TEST(ShareCode, ACodeMadeEarlierStillOpens) {
  // Made by another packer from the format's description: a change to the prefix's packing
  // (its dictionary above all) would strand every code passed on before it.
  const std::string code = "GF1.ePnHi4LhQyuXcedf0CiIjgnhrIsoSHyUagGrrh49";
  gf::Json layout = gf::Json::parse(
      R"({"name": "L", "children": [{"name": "Tnt0", "position": [0, 0.9, 4], "template": "Prefabs/Blocks/Tnt"}]})");
  EXPECT_EQ(sharecode::Decode(code), layout);
  // Stricter than the decode above: it also fails when the packed bytes change while old codes
  // still open. Pasting a new code into the literal would remove the only check on codes already
  // passed on.
  EXPECT_EQ(sharecode::Encode(layout), code);
}
