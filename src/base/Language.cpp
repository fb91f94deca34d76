/*
 * Picks the active text language from the stored code and the system locales; only Cycle writes
 * the store, so a fallback leaves the stored code as it was.
 */
#include "base/Language.h"

#include "base/PrefsKeys.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/input/Locale.h"
#include "platform/ui/Lang.h"

namespace language {

void LoadTables() { gf::lang::LoadAll(gf::Paths::BuiltInAssets() / "Lang"); }

void Start() {
  std::string stored = prefs::Get(keys::Language);
  std::string chosen = Apply(stored, gf::input::PreferredLocales());
  if (!stored.empty() && stored != chosen) gf::log::Warn("stored language \"", stored, "\" has no string table; using ", chosen);
}

std::string Apply(const std::string& stored, const std::vector<std::string>& locales) {
  std::string code = gf::lang::Choose(stored, locales);
  gf::lang::SetActive(code);
  return code;
}

std::string Cycle() {
  // Steps from the active language, not the stored one, which differ after a fallback.
  std::string next = gf::lang::Next(gf::lang::Active().code);
  prefs::Set(keys::Language, next);
  gf::lang::SetActive(next);
  return next;
}

}  // namespace language
