/*
 * Turns a layout into a text that can be pasted, and back. Encode checks the pieces, packs the
 * compact JSON with zlib against a preset dictionary, writes the bytes as base64url and puts the
 * prefix in front. Decode undoes these steps in reverse and checks the pieces last, on what came
 * out. Bad input is refused by throwing gf::LoadError with a reason, so a partial layout is not
 * returned. CheckPieces also guards level files on disk, so its lists decide what a layout may
 * contain in both places.
 */
#include "editor/ShareCode.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "editor/CodeDictionary.h"
#include "platform/scene/Resources.h"

namespace sharecode {
namespace {

using gf::Json;
using gf::LoadError;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

[[noreturn]] void Refuse(const std::string& why) { throw LoadError("level code: " + why); }

std::string Base64Url(const std::string& bytes) {
  std::string out;
  // The exact length without padding: 1 byte gives 2 characters, 2 give 3, and 3 give 4.
  out.reserve((bytes.size() * 4 + 2) / 3);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::string FromBase64Url(std::string_view text) {
  static const std::array<int, 256> value = [] {  // not run state: a constant table
    std::array<int, 256> v{};
    v.fill(-1);
    for (int k = 0; k < 64; ++k) v[static_cast<unsigned char>(kAlphabet[k])] = k;
    return v;
  }();
  // One character left over after groups of four carries 6 bits, too few for a byte, so the
  // encoder cannot have produced this length.
  if (text.size() % 4 == 1) Refuse("broken: its length cannot be base64url (a character lost at the end?)");
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned acc = 0;
  int bits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int v = value[static_cast<unsigned char>(text[i])];
    if (v < 0)
      Refuse("broken: character " + std::to_string(i + kPrefix.size() + 1) + " is not one of A-Z a-z 0-9 - _");
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    // A byte is taken out whenever 8 bits are waiting: four characters bring the count to 6, 12,
    // 10 and 8, which gives three bytes and leaves 0. Older bits shifted off the top of `acc` were
    // already written, and the mask hides those still there.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

const Bytef* Dictionary() { return reinterpret_cast<const Bytef*>(kDictionary); }
// Packing and unpacking must use the same bytes and count. zlib stores a checksum of the
// dictionary in the packed data, so after any change to it the codes made before are refused as
// broken.
constexpr uInt kDictionaryBytes = sizeof kDictionary - 1;

std::string Deflate(const std::string& text) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) Refuse("could not be packed");
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflateSetDictionary(&z, Dictionary(), kDictionaryBytes);
  if (rc == Z_OK) rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Z_STREAM_END alone means the whole text went out in the single call. deflateEnd runs before
  // the throw, so zlib's memory is freed on failure too.
  if (rc != Z_STREAM_END) Refuse("could not be packed");
  return out;
}

// Stops as soon as the text would pass the loader's file limit: a small code that unpacks to
// gigabytes costs no more than the limit.
std::string Inflate(const std::string& packed) {
  const size_t limit = gf::Resources::kMaxFileBytes;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Refuse("could not be unpacked");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  std::vector<char> chunk(65536);
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.data());
    z.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    // zlib asks for the dictionary after reading the header, before it has put out any text. A
    // checksum that does not match makes this call fail, which ends the loop.
    if (rc == Z_NEED_DICT) rc = inflateSetDictionary(&z, Dictionary(), kDictionaryBytes);
    size_t got = chunk.size() - z.avail_out;
    if (out.size() + got > limit) {
      inflateEnd(&z);
      Refuse("too big: it unpacks to more than the limit of " + std::to_string(limit) + " bytes");
    }
    out.append(chunk.data(), got);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // input used up before the end
  }
  bool trailing = rc == Z_STREAM_END && z.avail_in > 0;
  inflateEnd(&z);
  // The output chunk is empty at the start of each round, so no progress means that the input ran
  // out; empty input ends here too.
  if (rc == Z_BUF_ERROR) Refuse("truncated: it ends before the level does");
  if (rc != Z_STREAM_END) Refuse(std::string("broken: ") + (z.msg ? z.msg : "not packed data"));
  if (trailing) Refuse("broken: more data after the end of the level");
  return out;
}

// The pieces a layout is made of; none of them names a file or runs an operation.
const std::array<std::string_view, 17> kComponents = {
    "MeshRenderer", "Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "CylinderCollider",
    "ConvexCollider", "Cylinder", "CylinderWatching", "Platform", "Obstacle", "LoopingPath", "Obstacle_Mover",
    "OutObstacle", "ObstacleLook", "Animator", "CreativeGenerator"};
const std::array<std::string_view, 4> kTemplates = {"Prefabs/Blocks/Tnt", "Prefabs/Blocks/Shard",
                                                     "Prefabs/Blocks/Gate", "Prefabs/Blocks/Mover"};

template <size_t N>
bool In(const std::array<std::string_view, N>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Walks the tree depth first and throws at the first node that breaks a rule. Only `template`,
// `components` and `children` are judged; a node without them passes, and other keys are left to
// the loader. `path` grows with each level, as in "Level/Group1/C1_0", so the error shows where
// the piece sits. `fail` does not return, so the lines after a check may rely on it.
void CheckNode(const Json& node, const std::string& path, const std::string& file) {
  auto fail = [&](const std::string& why) { throw LoadError(file + ": node '" + path + "': " + why); };
  if (!node.is_object()) fail("a node must be a JSON object");
  if (auto t = node.find("template"); t != node.end()) {
    if (!t->is_string() || !In(kTemplates, t->get<std::string>()))
      fail("template " + t->dump() + " is not one of the blocks a level may hold (Prefabs/Blocks/Tnt, Shard, Gate, Mover)");
  }
  if (auto c = node.find("components"); c != node.end()) {
    if (!c->is_array()) fail("'components' must be a list");
    for (const Json& comp : *c) {
      // An entry that is not an object takes the end iterator as well, so it gets the same error
      // as a missing type.
      auto type = comp.is_object() ? comp.find("type") : comp.end();
      if (type == comp.end() || !type->is_string()) fail("a component without a type");
      if (!In(kComponents, type->get<std::string>()))
        fail("component '" + type->get<std::string>() + "' is not a piece a level may hold");
    }
  }
  if (auto ch = node.find("children"); ch != node.end()) {
    if (!ch->is_array()) fail("'children' must be a list");
    for (const Json& child : *ch) {
      std::string name = child.is_object() && child.contains("name") && child["name"].is_string()
                             ? child["name"].get<std::string>()
                             : "Node";
      CheckNode(child, path + "/" + name, file);
    }
  }
}

}  // namespace

void CheckPieces(const Json& layout, const std::string& file) {
  std::string name = layout.is_object() && layout.contains("name") && layout["name"].is_string()
                         ? layout["name"].get<std::string>()
                         : "Node";
  CheckNode(layout, name, file);
}

std::string Canonical(const Json& layout) { return layout.dump(); }

std::string Encode(const Json& layout) {
  CheckPieces(layout, "level");
  return std::string(kPrefix) + Base64Url(Deflate(Canonical(layout)));
}

Json Decode(std::string_view code) {
  // A link or a paste may bring spaces or a line end along.
  while (!code.empty() && (code.back() == '\n' || code.back() == '\r' || code.back() == ' ')) code.remove_suffix(1);
  while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
  // Measured after trimming and before decoding, so an oversized paste costs no unpacking.
  if (code.size() > kMaxCodeChars)
    Refuse("too big: " + std::to_string(code.size()) + " characters, more than the limit of " +
           std::to_string(kMaxCodeChars));
  // Comes before the general prefix test, which would otherwise call "GF2.abc" no level code at
  // all; here it is reported as made by a newer version, GF2.
  if (code.substr(0, 2) == "GF" && code.size() > 3 && code[3] == '.' && code.substr(0, 4) != kPrefix)
    Refuse("made by a newer version of the game (" + std::string(code.substr(0, 3)) + ")");
  if (code.substr(0, kPrefix.size()) != kPrefix) Refuse("not a level code (it does not start with GF1.)");
  code.remove_prefix(kPrefix.size());
  if (code.empty()) Refuse("truncated: nothing after GF1.");
  std::string text = Inflate(FromBase64Url(code));
  Json layout = gf::Resources::ParseJson(text, "level code");
  CheckPieces(layout, "level code");
  return layout;
}

}  // namespace sharecode
