/*
 * Turns the text values of a SettingsFile into typed service settings, stopping at the first
 * problem with a SettingsError. From looks up each name in a table of handlers, which check the
 * text and write into one local result, so the caller gets a complete set or an exception. The SDK
 * key is held back from that pass and checked last, because the environment may replace it.
 */
#include "platform/sdk/ServiceSettings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "platform/core/NumberText.h"
#include "platform/sdk/UrlOpener.h"

namespace gf {
namespace {

// Callers that check the two secret settings pass at most the value's length in `what`, which
// keeps the value itself out of the message.
[[noreturn]] void Fail(const SettingsFile::Value& v, const std::string& key, const std::string& what) {
  throw SettingsError(v.where + ": " + key + " " + what, v.fromCommandLine);
}

double Seconds(const SettingsFile::Value& v, const std::string& key) {
  double d = 0;
  // Both ends are allowed, and a NaN would fail the comparisons and be refused like a number out
  // of range.
  if (ReadDouble(v.text, d) && d >= 0 && d <= 3600) return d;
  Fail(v, key, "needs a number of seconds from 0 to 3600");
}

bool AllOf(const std::string& s, int (*pred)(int)) {
  // The cctype functions are undefined for negative values other than EOF, so a byte such as 0xE9
  // has to arrive as 233. An empty string passes, which is why callers test the length first.
  for (unsigned char c : s)
    if (!pred(c)) return false;
  return true;
}
int KeyChar(int c) { return std::isalnum(c) || c == '_'; }
int LowerHex(int c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }

}  // namespace

ServiceSettings ServiceSettings::From(const SettingsFile& file) {
  ServiceSettings s;
  using Handler = std::function<void(const SettingsFile::Value&, const std::string&)>;
  // Every accepted name needs an entry, even ads.sdk_key, which the loop below skips only after
  // the lookup has succeeded.
  const std::map<std::string, Handler> keys = {
      {"ads.fill",
       [&](const auto& v, const auto& k) {
         if (!ParseAdFill(v.text, s.ads.fill)) Fail(v, k, "needs fill, none, fail-show or slow");
       }},
      {"ads.load_seconds", [&](const auto& v, const auto& k) { s.ads.loadSeconds = Seconds(v, k); }},
      {"ads.ad_seconds", [&](const auto& v, const auto& k) { s.ads.adSeconds = Seconds(v, k); }},
      {"ads.sdk_key",
       [&](const auto& v, const auto& k) {
         if (v.text.size() != 86 || !AllOf(v.text, KeyChar))
           Fail(v, k, "must be 86 letters, digits or underscores (it has " + std::to_string(v.text.size()) +
                          " characters)");
         s.sdkKey = v.text;
       }},
      {"ads.rewarded_ad_unit",
       [&](const auto& v, const auto& k) {
         if (v.text.size() != 16 || !AllOf(v.text, LowerHex))
           Fail(v, k, "must be 16 lowercase hexadecimal digits (it has " + std::to_string(v.text.size()) +
                          " characters)");
         s.rewardedAdUnit = v.text;
       }},
      {"analytics.remote_config",
       [&](const auto& v, const auto& k) {
         // Empty is a slip (a value lost in editing), not a way to say "none".
         if (v.text.empty()) Fail(v, k, "needs a file name, or none");
         s.remoteConfig = v.text == "none" ? "" : v.text;
       }},
      {"analytics.remote_seconds", [&](const auto& v, const auto& k) { s.remoteDelaySeconds = Seconds(v, k); }},
      {"url_opener",
       [&](const auto& v, const auto& k) {
         if (v.text == "desktop") s.opener = Opener::Desktop;
         else if (v.text == "record") s.opener = Opener::Record;
         else if (v.text == "off") s.opener = Opener::Off;
         else Fail(v, k, "needs desktop, record or off");
       }},
      {"url_opener.program",
       [&](const auto& v, const auto& k) {
         if (v.text.empty()) Fail(v, k, "needs a program name");
         s.openerProgram = v.text;
       }},
      {"store_url",
       [&](const auto& v, const auto& k) {
         std::string why;
         if (!IsWebAddress(v.text, &why)) Fail(v, k, "must be an http or https address: " + why);
         s.storeUrl = v.text;
       }},
  };

  // Declared outside the branch because `key` may point at it until the final check.
  SettingsFile::Value envKey;
  const SettingsFile::Value* key = file.Find("ads.sdk_key");
  // A variable that is set but empty counts as unset, so the file's key stays in force.
  if (const char* env = std::getenv(kSdkKeyEnv); env && *env) {
    // Appended in place: g++ 12 sees a false out-of-bounds copy in `std::string(...) + kSdkKeyEnv`.
    envKey.text = env;
    envKey.where = "environment variable ";
    envKey.where += kSdkKeyEnv;
    key = &envKey;
  }
  for (auto& [name, value] : file.values()) {
    auto it = keys.find(name);
    if (it == keys.end()) throw SettingsError(value.where + ": unknown setting " + name, value.fromCommandLine);
    // Skipped here so that a malformed key in the file does no harm when the environment supplies
    // another.
    if (name != "ads.sdk_key") it->second(value, name);
  }
  if (!key) throw SettingsError("settings: ads.sdk_key is not set", false);
  keys.at("ads.sdk_key")(*key, "ads.sdk_key");
  // Empty can only mean the setting never appeared, since its handler accepts nothing but 16
  // digits.
  if (s.rewardedAdUnit.empty()) throw SettingsError("settings: ads.rewarded_ad_unit is not set", false);
  return s;
}

}  // namespace gf
