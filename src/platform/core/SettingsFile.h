#pragma once
#include <map>
#include <stdexcept>
#include <string>

namespace gf {

// A settings file or option that cannot be used. The message names the file and line (or the
// command-line option) and the key; it never quotes a value, which may be a secret.
struct SettingsError : std::runtime_error {
  SettingsError(const std::string& what, bool fromCommandLine)
      : std::runtime_error(what), fromCommandLine(fromCommandLine) {}
  bool fromCommandLine;
};

// "key = value" lines; blank lines and lines starting with '#' are skipped. Later sources
// override earlier ones key by key; each value remembers where it came from, so a check made
// later can still name the file and line.
class SettingsFile {
 public:
  struct Value {
    std::string text;
    std::string where;  // "settings.ini:7" or "--ads"
    bool fromCommandLine = false;
  };

  // A settings file holds a few dozen short lines.
  static constexpr unsigned long kMaxBytes = 1u << 20;
  // Throws SettingsError on a missing or unreadable file (or one larger than kMaxBytes), a line without '=', an empty key
  // or a key given twice in the same file.
  void Read(const std::string& path);
  void ReadText(const std::string& text, const std::string& file);
  // One value from the command line; `where` names the option.
  void Set(const std::string& key, const std::string& text, const std::string& where);

  const std::map<std::string, Value>& values() const { return values_; }
  const Value* Find(const std::string& key) const;

 private:
  std::map<std::string, Value> values_;
};

}  // namespace gf
