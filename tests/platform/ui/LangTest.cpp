// The string tables: lookup, fallback to English, numbers per language, the language chosen.
#include <gtest/gtest.h>

#include "platform/ui/Lang.h"
#include "platform/ui/Ui.h"

namespace gf::lang {
namespace {

// A small table in the shipped format.
constexpr const char* kGerman = R"({"language": "de", "name": "Deutsch", "decimal": ",", "percent": "\u00a0%",
  "texts": {"TAP TO START": "ZUM STARTEN TIPPEN", "CANNON {0}": "KANONE {0}", "x{0}  {1} min": "x{0}  {1} Min.",
            "{0} with {1} sec delay": "{0} mit {1} s Verzögerung", "fire rate": "Feuerrate",
            "{1} before {0}": "{0} nach {1}"}})";

class LangTest : public ::testing::Test {
 protected:
  void SetUp() override { Install({Parse(kGerman, "de.json")}); }
  void TearDown() override { Reset(); }
  const Language& de() { return *Find("de"); }
};

TEST_F(LangTest, LooksUpWholeTextsThenPatternsAndFallsBackToEnglish) {
  struct Case {
    const char* english;
    const char* german;
  };
  const Case cases[] = {
      {"TAP TO START", "ZUM STARTEN TIPPEN"},
      {"CANNON 12", "KANONE 12"},                 // the number taken out and put back
      {"x1.5  5 min", "x1,5  5 Min."},            // with the language's decimal comma
      {"SHOW ME", "SHOW ME"},                     // no translation: English as it is
      {"+5%", "+5\u00a0%"},                       // numbers still follow the language
      {"04:09", "04:09"},                         // whole numbers keep their digits
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Translate(de(), c.english), c.german) << c.english;
  EXPECT_EQ(Translate(*Find("en"), "CANNON 12"), "CANNON 12");
}

TEST_F(LangTest, MessagesFormatTheirValuesAndTranslateTheirWords) {
  EXPECT_EQ(Render(de(), Fmt("{0} with {1} sec delay", Arg::Word("fire rate"), 0.25)), "Feuerrate mit 0,25 s Verzögerung");
  EXPECT_EQ(English(Fmt("{0} with {1} sec delay", Arg::Word("fire rate"), 0.25)), "fire rate with 0.25 sec delay");
  EXPECT_EQ(Render(de(), Fmt("{1} before {0}", 1, 2)), "1 nach 2");  // a translation may reorder
  EXPECT_EQ(Render(de(), Fmt("{0}:{1}", 4, Arg::Padded(5, 2))), "4:05");
  EXPECT_EQ(Render(de(), Fmt("{0}", Arg::Raw("Deutsch 2.5"))), "Deutsch 2.5");  // raw is never touched
  EXPECT_EQ(Render(de(), Fmt("+{0}%", 7)), "+7\u00a0%");
}

TEST_F(LangTest, ATextDrawsInTheActiveLanguageAndFollowsASwitch) {
  Text t;
  t.text = "TAP TO START";
  EXPECT_EQ(t.Shown(), "TAP TO START");
  ASSERT_TRUE(SetActive("de"));
  EXPECT_EQ(t.Shown(), "ZUM STARTEN TIPPEN");
  t.Set(Fmt("CANNON {0}", 3));
  EXPECT_EQ(t.text, "CANNON 3");  // callers and dumps keep reading English
  EXPECT_EQ(t.Shown(), "KANONE 3");
  t.text = "TAP TO START";  // assigned afterwards: the text wins over the old pattern
  EXPECT_EQ(t.Shown(), "ZUM STARTEN TIPPEN");
  EXPECT_FALSE(SetActive("xx"));
  EXPECT_EQ(Active().code, "de");
  ASSERT_TRUE(SetActive("en"));
  EXPECT_EQ(t.Shown(), "TAP TO START");
}

TEST_F(LangTest, ABrokenTableIsRefusedNamingFileAndText) {
  struct Case {
    const char* json;
    const char* says;
  };
  const Case cases[] = {
      {"[1, 2]", "not a JSON object"},
      {R"({"name": "Deutsch"})", "needs \"language\""},
      {R"({"language": "de", "name": ""})", "\"name\" must be a non-empty string"},
      {R"({"language": "de", "name": "D", "texts": {"SPIN": 3}})", "text \"SPIN\""},
      {R"({"language": "de", "name": "D", "texts": {"SPIN": ""}})", "text \"SPIN\""},
      {R"({"language": "de", "name": "D", "texts": {"INSERT {0}": "EINWERFEN"}})", "same {n} places"},
      {R"({"language": "de", "name": "D", "texts": {"SPIN": "DREHEN {0}"}})", "same {n} places"},
      {R"({"language": "de", "name": "D", "texts": {"{0} balls": {"one": "{0} Ball"}}})", "lack \"other\""},
      {R"({"language": "ru", "name": "R", "texts": {"{0} balls": {"one": "{0} шар", "other": "{0} шара"}}})", "lack \"few\""},
      {R"({"language": "de", "name": "D", "texts": {"{0} balls": {"one": "{0} Ball", "two": "x", "other": "y"}}})", "\"two\" is no plural form"},
      {R"({"language": "de", "name": "D", "texts": {"{0} balls": {"one": "{1} Ball", "other": "{0} Bälle"}}})", "uses a {n} place"},
      {R"({"language": "de", "name": "D", "texts": {"balls": {"one": "Ball", "other": "Bälle"}}})", "need the count in {0}"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.json, "Lang/de.json");
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("Lang/de.json: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Translate(de(), "TAP TO START"), "ZUM STARTEN TIPPEN");  // the loaded table is untouched
}

// Whole numbers choose a text's form by the language's rule: Russian has three, French counts 0
// as one, English and German only 1.
TEST(LangPlurals, TheCountInTheFirstPlaceChoosesTheForm) {
  Install({Parse(R"({"language": "en", "name": "English", "texts": {"won in {0} attempts": {"one": "won in {0} attempt", "other": "won in {0} attempts"}}})", "en.json"),
           Parse(R"({"language": "ru", "name": "Русский", "texts": {"won in {0} attempts": {"one": "{0} попытка", "few": "{0} попытки", "many": "{0} попыток"}}})", "ru.json"),
           Parse(R"({"language": "fr", "name": "Français", "texts": {"won in {0} attempts": {"one": "{0} essai", "other": "{0} essais"}}})", "fr.json")});
  struct Case {
    long long n;
    const char *en, *ru, *fr;
  };
  const Case cases[] = {
      {0, "won in 0 attempts", "0 попыток", "0 essai"},   {1, "won in 1 attempt", "1 попытка", "1 essai"},
      {2, "won in 2 attempts", "2 попытки", "2 essais"},  {5, "won in 5 attempts", "5 попыток", "5 essais"},
      {11, "won in 11 attempts", "11 попыток", "11 essais"}, {21, "won in 21 attempts", "21 попытка", "21 essais"},
      {112, "won in 112 attempts", "112 попыток", "112 essais"}, {104, "won in 104 attempts", "104 попытки", "104 essais"},
  };
  for (const Case& c : cases) {
    const Message m = Fmt("won in {0} attempts", c.n);
    EXPECT_EQ(English(m), c.en) << c.n;
    EXPECT_EQ(Render(*Find("ru"), m), c.ru) << c.n;
    EXPECT_EQ(Render(*Find("fr"), m), c.fr) << c.n;
    // A template's literal text, written as the key is, takes the same form through its pattern.
    EXPECT_EQ(Translate(*Find("ru"), "won in " + std::to_string(c.n) + " attempts"), c.ru) << c.n;
  }
  EXPECT_TRUE(Has(*Find("ru"), "won in 3 attempts"));
  // No whole number to go by: the "other" form (Russian has none given: its first).
  EXPECT_EQ(Render(*Find("fr"), Fmt("won in {0} attempts", 1.5)), "1.5 essais");
  Reset();
}

TEST_F(LangTest, TheStoredChoiceWinsThenTheSystemThenEnglish) {
  Install({Parse(kGerman, "de.json"), Parse(R"({"language": "pt-BR", "name": "Português"})", "pt-BR.json"),
           Parse(R"({"language": "ru", "name": "Русский"})", "ru.json")});
  struct Case {
    const char* stored;
    std::vector<std::string> locales;
    const char* chosen;
  };
  const Case cases[] = {
      {"", {"de-AT", "ru"}, "de"},            // the first preferred locale that has a table
      {"", {"ja", "ru-RU"}, "ru"},
      {"", {"de_CH.UTF-8@euro"}, "de"},        // POSIX form
      {"", {"pt"}, "pt-BR"},                   // the language alone
      {"", {"pt_PT"}, "pt-BR"},
      {"", {"PT-br"}, "pt-BR"},
      {"ru", {"de-DE"}, "ru"},                 // the player's choice over the system
      {"xx", {"de-DE"}, "de"},                 // a stored language with no table
      {"", {"ja-JP", "zh"}, "en"},             // none known
      {"", {"C", "POSIX"}, "en"},
      {"", {}, "en"},
  };
  for (const Case& c : cases) EXPECT_EQ(Choose(c.stored, c.locales), c.chosen) << c.stored << " " << ::testing::PrintToString(c.locales);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"en", "de", "pt-BR", "ru"}));  // English first
  EXPECT_EQ(Next("ru"), "en");
  EXPECT_EQ(Next("de"), "pt-BR");
}

// The shipped tables, each with its own way of writing numbers.
TEST(LangTables, NumbersAndPercentagesFollowEachLanguage) {
  LoadAll(GF_LANG_DIR);
  struct Case {
    const char* code;
    const char* number;   // 1.5
    const char* percent;  // +5%
    const char* perk;     // a perk line
  };
  const Case cases[] = {
      {"en", "1.5", "+5%", "+12.5% fire rate"},
      {"es", "1,5", "+5\u00a0%", "+12,5\u00a0% cadencia de tiro"},
      {"de", "1,5", "+5\u00a0%", "+12,5\u00a0% Feuerrate"},
      {"fr", "1,5", "+5\u00a0%", "+12,5\u00a0% cadence de tir"},
      {"pt-BR", "1,5", "+5%", "+12,5% cadência de tiro"},
      {"ru", "1,5", "+5\u00a0%", "+12,5\u00a0% скорострельность"},
  };
  EXPECT_EQ(Codes().size(), std::size(cases));
  for (const Case& c : cases) {
    const Language* l = Find(c.code);
    ASSERT_NE(l, nullptr) << c.code;
    EXPECT_EQ(FormatNumber(*l, 1.5), c.number) << c.code;
    EXPECT_EQ(FormatNumber(*l, -0.0001), "0") << c.code;
    EXPECT_EQ(Translate(*l, "+5%"), c.percent) << c.code;
    EXPECT_EQ(Render(*l, Fmt("+{0}% {1}", 12.5, Arg::Word("fire rate"))), c.perk) << c.code;
  }
  Reset();
}

}  // namespace
}  // namespace gf::lang
