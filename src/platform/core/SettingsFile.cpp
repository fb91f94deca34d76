/*
 * Parses key = value text into a map from key to value and origin. Read loads a file and hands it
 * to ReadText, while Set stores a command-line value directly; both overwrite what is there, so
 * sources must be applied from weakest to strongest. A parse error throws at once, and the
 * settings before it stay stored.
 */
#include "platform/core/SettingsFile.h"

#include <set>

#include "platform/core/Paths.h"

namespace gf {
namespace {
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}
}  // namespace

void SettingsFile::Read(const std::string& path) {
  std::string text;
  std::string why;
  if (!ReadFile(path, text, kMaxBytes, &why)) throw SettingsError(path + ": cannot read the settings file (" + why + ")", false);
  ReadText(text, path);
}

void SettingsFile::ReadText(const std::string& text, const std::string& file) {
  std::set<std::string> seen;
  // A mark some editors put before UTF-8 text: not part of the first key.
  size_t pos = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  // pos ends at size + 1 after the last line, with or without a final newline.
  for (int line = 1; pos <= text.size(); ++line) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string raw = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (raw.empty() || raw[0] == '#') continue;
    std::string where = file + ":" + std::to_string(line);
    size_t eq = raw.find('=');
    if (eq == std::string::npos) throw SettingsError(where + ": expected key = value", false);
    std::string key = Trim(raw.substr(0, eq));
    if (key.empty()) throw SettingsError(where + ": a setting without a key", false);
    // seen lives for one call: a repeat within a text is refused, a key from an earlier source is
    // replaced.
    if (!seen.insert(key).second) throw SettingsError(where + ": " + key + " is set twice in this file", false);
    // Only the first = splits, so url = a=b stores a=b.
    values_[key] = Value{Trim(raw.substr(eq + 1)), where, false};
  }
}

void SettingsFile::Set(const std::string& key, const std::string& text, const std::string& where) {
  values_[key] = Value{text, where, true};
}

const SettingsFile::Value* SettingsFile::Find(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

}  // namespace gf
