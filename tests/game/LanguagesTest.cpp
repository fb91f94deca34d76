// The game's texts in six languages: the settings control, the stored choice, and a lint that
// every text a template or the code shows has every translation.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/Language.h"
#include "base/Perks.h"
#include "base/PrefsKeys.h"
#include "level/Settings.h"
#include "platform/core/Paths.h"
#include "platform/ui/Lang.h"
#include "support/GameFixture.h"

using namespace gf;
namespace fs = std::filesystem;

namespace {

// Checks the translations from two sides: in the running game, where a stored choice or the system
// locale picks the language, and against the project's own files, where a scan gathers the English
// texts and looks each up in the other languages. The scan starts from this root, two levels above
// the test assets, and reads the assets and src folders below it. The loaded language tables are
// shared by the whole process, so both sides reset them when they finish.
const fs::path kRoot = fs::path(GF_TEST_ASSETS).parent_path().parent_path();

class LanguageGame : public GameFixture {
 protected:
  // The order matters: the tables must be loaded and the choice stored before a language is
  // applied. The system locale is fixed to fr-CA, so the result does not depend on the machine;
  // with no fr-CA table, it falls back to fr.
  void Prepare() override {
    lang::LoadAll(Paths::BuiltInAssets() / "Lang");
    if (!stored.empty()) prefs::Set(keys::Language, stored);
    language::Apply(prefs::Get(keys::Language), {"fr-CA"});
  }
  // The game is torn down first, while its texts can still use the tables.
  void TearDown() override {
    GameFixture::TearDown();
    lang::Reset();
  }
  // A missing object or text gives a marker with its name, so a failed comparison says what was
  // not found instead of crashing.
  std::string ShownText(const std::string& name) {
    GameObject* g = Obj(name);
    Text* t = g ? g->GetComponent<Text>() : nullptr;
    return t ? t->Shown() : "(no text " + name + ")";
  }
  // Empty means the player has chosen nothing; a derived fixture must fill it before the base
  // Prepare runs.
  std::string stored;
};

TEST_F(LanguageGame, TheSystemLocaleChoosesUntilTheSettingsControlCyclesAndStores) {
  EXPECT_EQ(lang::Active().code, "fr");
  EXPECT_EQ(ShownText("TapToStartText"), "TOUCHE POUR JOUER");
  EXPECT_EQ(ShownText("LanguageButCaption"), "Français");
  EXPECT_FALSE(prefs::Has(keys::Language)) << "following the system stores nothing";

  Home<Settings>()->LanguageBut();
  EXPECT_EQ(Prefs().GetString("Language", ""), "pt-BR") << "stored the moment it is chosen";
  EXPECT_EQ(ShownText("TapToStartText"), "TOQUE PARA COMEÇAR");
  EXPECT_EQ(ShownText("LanguageButCaption"), "Português");
  EXPECT_EQ(ShownText("CurLevelText"), "Nível 1");  // a text built in code follows at once

  // The control follows the order en, de, es, fr, pt-BR, ru: one press led from fr to pt-BR, and
  // these two go on to ru and back to en.
  Home<Settings>()->LanguageBut();
  Home<Settings>()->LanguageBut();
  EXPECT_EQ(lang::Active().code, "en") << "wraps round to English";
  EXPECT_EQ(ShownText("CurLevelText"), "Level 1");
}

class StoredLanguageGame : public LanguageGame {
 protected:
  void Prepare() override {
    stored = "ru";
    LanguageGame::Prepare();
  }
};

TEST_F(StoredLanguageGame, TheStoredChoiceWinsOverTheSystem) {
  EXPECT_EQ(lang::Active().code, "ru");
  EXPECT_EQ(ShownText("TapToStartText"), "НАЖМИ, ЧТОБЫ НАЧАТЬ");
  EXPECT_EQ(ShownText("LanguageButCaption"), "Русский");
}

// Every text a player can read, with where it comes from.
struct Source {
  std::string text;
  // Used only in the failure message, to lead to the text.
  std::string where;
  bool pattern;  // written with {n} places (code), else a template's finished text
};

// Walks the tree and takes strings only under the known keys; other strings are ignored. A node
// with a name and a child whose text is Play adds just Play.
void TemplateTexts(const Json& j, const std::string& file, std::vector<Source>& out) {
  if (j.is_object()) {
    for (const auto& [k, v] : j.items()) {
      if ((k == "text" || k == "Title") && v.is_string()) out.push_back({v.get<std::string>(), file, false});
      else if (k == "Praises" && v.is_array())
        for (const Json& p : v) out.push_back({p.get<std::string>(), file, false});
      else TemplateTexts(v, file, out);
    }
  } else if (j.is_array()) {
    for (const Json& v : j) TemplateTexts(v, file, out);
  }
}

std::vector<Source> EveryText() {
  std::vector<Source> out;
  for (const auto& e : fs::recursive_directory_iterator(kRoot / "assets")) {
    fs::path rel = fs::relative(e.path(), kRoot);
    std::string top = std::next(rel.begin())->string();
    if (e.path().extension() != ".json" || top == "Levels" || top == "Lang") continue;
    std::ifstream in(e.path());
    TemplateTexts(Json::parse(in), rel.string(), out);
  }
  // Patterns and words the code shows go through lang::Fmt, Arg::Word and lang::Say with literal English.
  const std::regex call(R"re((?:Fmt|Arg::Word|Say)\("((?:[^"\\]|\\.)*)")re");
  for (const auto& e : fs::recursive_directory_iterator(kRoot / "src")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    std::string code = ss.str();
    // Group 1 is the literal between the quotes. A call that passes a variable does not match.
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it)
      out.push_back({(*it)[1].str(), fs::relative(e.path(), kRoot).string(), true});
  }
  for (const std::string& d : perks::Descriptions()) out.push_back({d, "the perk descriptions", false});
  return out;
}

TEST(LanguageTables, EveryTextOfEveryTemplateAndOfTheCodeIsTranslated) {
  lang::LoadAll(kRoot / "assets" / "Lang");
  std::vector<Source> texts = EveryText();
  // A scan that found nothing would make the test pass without checking a thing.
  ASSERT_GT(texts.size(), 50u) << "the scan found the templates and the code";
  std::string missing;
  int count = 0;
  for (const std::string& code : lang::Codes()) {
    if (code == "en") continue;
    const lang::Language& l = *lang::Find(code);
    for (const Source& s : texts) {
      // A pattern may have its translation among the plain texts or among the plurals, or need
      // none at all; a finished text is looked up by the language module's own rule.
      bool has = s.pattern ? !lang::NeedsTranslation(s.text) || l.texts.count(s.text) || l.plurals.count(s.text)
                           : lang::Has(l, s.text);
      if (!has) {
        // Misses are collected, so one run lists them all.
        missing += "  " + code + ": \"" + s.text + "\" (" + s.where + ")\n";
        ++count;
      }
    }
  }
  // The loop sees only languages that were loaded; this catches a table that is missing
  // altogether.
  EXPECT_EQ(lang::Codes(), (std::vector<std::string>{"en", "de", "es", "fr", "pt-BR", "ru"}));
  EXPECT_EQ(count, 0) << "untranslated texts:\n" << missing;
  lang::Reset();
}

}  // namespace
