/*
 * Translates the game's English texts through tables read from JSON, with the English text itself
 * as the key. LoadAll reads a folder, Parse checks each file, and Install swaps in the whole set,
 * which the current context then holds together with the active language. Render fills a message's
 * pattern with typed arguments, while Translate starts from finished English text and recovers the
 * pattern by lifting its numbers out. Both pick a text or plural form through Lookup and fill it
 * through Substitute, and a missing translation falls back to English.
 */
#include "platform/ui/Lang.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "platform/context/Context.h"
#include "platform/core/Paths.h"

namespace gf::lang {

namespace {

// Holds no texts, so every lookup in it misses and the English key itself is shown.
Language EnglishTable() {
  Language en;
  en.code = "en";
  en.name = "English";
  return en;
}

// The list always has "en" at index 0 and active always indexes into it; Install and Reset keep
// both true, so Active and Next need no empty check.
struct Tables {
  std::vector<Language> all{EnglishTable()};
  size_t active = 0;
  unsigned generation = 1;
};
// The run's tables and language; a side run (the show-me demonstration) reads its run's.
Tables& State() { return Context::Setup<Tables>(); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "{n}" at s[i]: its number and the index after the brace, or -1.
int PlaceholderAt(std::string_view s, size_t i, size_t& end) {
  // The caller guarantees i < s.size().
  if (s[i] != '{') return -1;
  // At most three digits are read: "{12}" gives 12, while "{1234}" stops at the 4, finds no brace
  // and is plain text.
  size_t k = i + 1;
  int n = 0;
  while (k < s.size() && IsDigit(s[k]) && k - i < 4) n = n * 10 + (s[k++] - '0');
  if (k == i + 1 || k >= s.size() || s[k] != '}') return -1;
  end = k + 1;
  return n;
}

// A set, so two texts compare equal when they use the same places in another order or a different
// number of times.
std::set<int> Placeholders(std::string_view s) {
  std::set<int> out;
  for (size_t i = 0; i < s.size(); ++i) {
    size_t end = 0;
    int n = PlaceholderAt(s, i, end);
    if (n >= 0) {
      out.insert(n);
      i = end - 1;
    }
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Primary(std::string_view code) { return Lower(code.substr(0, code.find('-'))); }

std::string FormatArg(const Language& lang, const Arg& a) {
  switch (a.kind) {
    case Arg::Kind::Int: {
      // The sign is not counted in the width: -5 with width 2 gives "-05".
      std::string digits = std::to_string(a.i < 0 ? -a.i : a.i);
      if (static_cast<int>(digits.size()) < a.width) digits.insert(0, size_t(a.width) - digits.size(), '0');
      return a.i < 0 ? "-" + digits : digits;
    }
    case Arg::Kind::Real: return FormatNumber(lang, a.r, a.decimals);
    case Arg::Kind::Word: return Translate(lang, a.s);
    case Arg::Kind::Raw: return a.s;
  }
  return a.s;
}

// Runs once over the pattern and never rescans what it inserted, so a value that itself contains
// "{0}" comes out as it is.
std::string Substitute(const Language& lang, std::string_view pattern, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    size_t end = 0;
    int n = PlaceholderAt(pattern, i, end);
    // A place with no value stays visible as written; its brace is copied here and the rest
    // follows as ordinary characters.
    if (n < 0 || n >= static_cast<int>(values.size())) {
      out += pattern[i];
      continue;
    }
    out += values[size_t(n)];
    i = end - 1;
    // Only a percent sign directly after a filled place takes the language's form, so "{0}%" can
    // become "50 %" while other percent signs are left alone.
    if (end < pattern.size() && pattern[end] == '%') {
      out += lang.percent;
      ++i;
    }
  }
  return out;
}

// The translation of `key`; a text with plural forms takes the one for `count` (its {0}), or
// its "other" form when there is no whole number to go by.
const std::string* Lookup(const Language& lang, const std::string& key, std::optional<long long> count = std::nullopt) {
  // A key with plural forms is answered here even if the plain texts hold it too.
  if (auto p = lang.plurals.find(key); p != lang.plurals.end()) {
    const auto& forms = p->second;
    if (count) {
      if (auto f = forms.find(std::string(PluralCategory(lang.code, *count))); f != forms.end()) return &f->second;
    }
    if (auto f = forms.find("other"); f != forms.end()) return &f->second;
    // PluralForms accepts ru, uk and be without an "other" form, so a lookup with no count can get
    // here; it still yields a translation, whichever form the map lists first.
    return forms.empty() ? nullptr : &forms.begin()->second;
  }
  auto it = lang.texts.find(key);
  return it == lang.texts.end() ? nullptr : &it->second;
}

// Only the first argument counts, since that is what {0} shows. A real 2.0 gives 2 and 2.5 gives
// nothing; the 1e15 bound keeps the cast within long long.
std::optional<long long> WholeCount(const std::vector<Arg>& args) {
  if (args.empty()) return std::nullopt;
  const Arg& a = args[0];
  if (a.kind == Arg::Kind::Int) return a.i;
  if (a.kind == Arg::Kind::Real && std::isfinite(a.r) && a.r == std::floor(a.r) && std::fabs(a.r) < 1e15)
    return static_cast<long long>(a.r);
  return std::nullopt;
}

// Checks one plural entry and returns its forms by category. The error maker comes from Parse, so
// each message starts with the file's name.
template <class Bad>
std::unordered_map<std::string, std::string> PluralForms(const std::string& english, const nlohmann::json& v,
                                                         const std::string& code, Bad bad) {
  std::unordered_map<std::string, std::string> forms;
  const std::set<int> places = Placeholders(english);
  if (!places.count(0)) throw bad("text \"" + english + "\": plural forms need the count in {0}");
  for (const auto& [category, value] : v.items()) {
    const nlohmann::json& form = value;
    if (category != "one" && category != "few" && category != "many" && category != "other")
      throw bad("text \"" + english + "\": \"" + category + "\" is no plural form (one, few, many, other)");
    if (!form.is_string() || form.get<std::string>().empty())
      throw bad("text \"" + english + "\": the \"" + category + "\" form must be a non-empty string");
    std::string t = form.get<std::string>();
    // A form may leave the count out ("une vie"), never bring in a place the text has not.
    for (int n : Placeholders(t))
      if (!places.count(n)) throw bad("text \"" + english + "\": the \"" + category + "\" form \"" + t + "\" uses a {n} place the text has not");
    forms.emplace(category, std::move(t));
  }
  // Each category PluralCategory can return for this language must be there, so a lookup with a
  // count finds its form. Further valid categories are accepted.
  for (std::string_view c : PluralCategories(code))
    if (!forms.count(std::string(c))) throw bad("text \"" + english + "\": plural forms lack \"" + std::string(c) + "\"");
  return forms;
}

}  // namespace

std::string_view PluralCategory(std::string_view code, long long n) {
  const std::string p = Primary(code);
  const long long a = n < 0 ? -n : n;
  if (p == "ru" || p == "uk" || p == "be") {
    // The last digit decides, except in the teens: 1 and 21 are "one", 2 and 24 are "few", while
    // 11, 12 and 25 are "many".
    if (a % 10 == 1 && a % 100 != 11) return "one";
    if (a % 10 >= 2 && a % 10 <= 4 && (a % 100 < 12 || a % 100 > 14)) return "few";
    return "many";
  }
  // Here 0 is singular as well, unlike in the default rule below.
  if (p == "fr" || p == "pt") return a <= 1 ? "one" : "other";
  return a == 1 ? "one" : "other";
}

// Must list exactly what PluralCategory can return for the same code; change the two together.
std::vector<std::string_view> PluralCategories(std::string_view code) {
  const std::string p = Primary(code);
  if (p == "ru" || p == "uk" || p == "be") return {"one", "few", "many"};
  return {"one", "other"};
}

Arg Arg::Padded(long long v, int width) {
  Arg a(v);
  a.width = width;
  return a;
}
// The decimals are an upper limit, as FormatNumber drops trailing zeros.
Arg Arg::Real(double v, int decimals) {
  Arg a(v);
  a.decimals = decimals;
  return a;
}
// The word stays English until FormatArg translates it, so one message can be rendered in several
// languages.
Arg Arg::Word(std::string english) {
  Arg a;
  a.kind = Kind::Word;
  a.s = std::move(english);
  return a;
}
Arg Arg::Raw(std::string text) {
  Arg a;
  a.kind = Kind::Raw;
  a.s = std::move(text);
  return a;
}

// Throws a runtime_error on the first problem and touches no shared state. The code is read before
// the texts because the plural check depends on it.
Language Parse(std::string_view text, const std::string& file) {
  auto bad = [&](const std::string& what) { return std::runtime_error(file + ": " + what); };
  // The false turns off the parser's own exceptions; a syntax error comes back as a discarded
  // value and is reported with the file's name.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw bad("not a JSON object");
  auto str = [&](const char* key, bool required, const std::string& def) {
    if (!j.contains(key)) {
      if (required) throw bad(std::string("needs \"") + key + "\"");
      return def;
    }
    if (!j[key].is_string() || j[key].get<std::string>().empty()) throw bad(std::string("\"") + key + "\" must be a non-empty string");
    return j[key].get<std::string>();
  };
  Language lang;
  lang.file = file;
  lang.code = str("language", true, "");
  lang.name = str("name", true, "");
  lang.decimal = str("decimal", false, ".");
  lang.percent = str("percent", false, "%");
  if (j.contains("texts")) {
    if (!j["texts"].is_object()) throw bad("\"texts\" must be an object of English text to translation");
    for (const auto& [english, v] : j["texts"].items()) {
      if (v.is_object()) {
        lang.plurals.emplace(english, PluralForms(english, v, lang.code, bad));
        continue;
      }
      if (!v.is_string() || v.get<std::string>().empty())
        throw bad("text \"" + english + "\": the translation must be a non-empty string");
      std::string t = v.get<std::string>();
      // A plain translation may reorder or repeat places but neither drop nor add one, stricter
      // than a plural form, which may leave the count out.
      if (Placeholders(english) != Placeholders(t))
        throw bad("text \"" + english + "\": the translation \"" + t + "\" must use the same {n} places");
      lang.texts.emplace(english, std::move(t));
    }
  }
  return lang;
}

// Replaces the whole set. Pointers from Find and references from Active must not be kept across
// this call.
void Install(std::vector<Language> languages) {
  std::sort(languages.begin(), languages.end(), [](const Language& a, const Language& b) {
    if ((a.code == "en") != (b.code == "en")) return a.code == "en";
    return a.code < b.code;
  });
  if (languages.empty() || languages.front().code != "en") languages.insert(languages.begin(), EnglishTable());
  for (size_t i = 1; i < languages.size(); ++i)
    if (Lower(languages[i].code) == Lower(languages[i - 1].code))
      throw std::runtime_error(languages[i].file + ": language " + languages[i].code + " is also in " + languages[i - 1].file);
  // The duplicate check has passed by now, so a refused set leaves the old tables in use.
  Tables& s = State();
  // Copied before the move replaces the tables. The active language is found again by code, as its
  // index may have shifted; if it is gone, index 0 leaves English active.
  std::string was = s.all[s.active].code;
  s.all = std::move(languages);
  s.active = 0;
  for (size_t i = 0; i < s.all.size(); ++i)
    if (s.all[i].code == was) s.active = i;
  // Raised even when the language stays the same, because its texts may differ.
  ++s.generation;
}

void LoadAll(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) throw std::runtime_error(dir.string() + ": no folder of string tables");
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  // Directory order is unspecified; sorting makes the first file to be reported the same on each
  // run.
  std::sort(files.begin(), files.end());
  std::vector<Language> langs;
  for (const auto& f : files) {
    std::string text;
    if (!ReadFile(f, text)) throw std::runtime_error(f.string() + ": cannot read the file");
    langs.push_back(Parse(text, f.string()));
    // The match is exact, case included: "de.json" must say "de".
    if (langs.back().code != f.stem().string())
      throw std::runtime_error(f.string() + ": says language \"" + langs.back().code + "\" but is named " + f.filename().string());
  }
  // Reached only when every file parsed, so one bad file changes nothing.
  Install(std::move(langs));
}

void Reset() {
  Tables& s = State();
  s.all = {EnglishTable()};
  s.active = 0;
  ++s.generation;
}

std::vector<std::string> Codes() {
  std::vector<std::string> out;
  for (const Language& l : State().all) out.push_back(l.code);
  return out;
}

// Matches the code exactly, case included; null when it is not loaded.
const Language* Find(std::string_view code) {
  for (const Language& l : State().all)
    if (l.code == code) return &l;
  return nullptr;
}

const Language& Active() { return State().all[State().active]; }

bool SetActive(std::string_view code) {
  Tables& s = State();
  for (size_t i = 0; i < s.all.size(); ++i)
    if (s.all[i].code == code) {
      // Choosing the language already active does not count as a change.
      if (s.active != i) ++s.generation;
      s.active = i;
      return true;
    }
  return false;
}

unsigned Generation() { return State().generation; }

// Wraps from the last language to the first; an unknown code also gives the first, English.
std::string Next(std::string_view code) {
  const auto& all = State().all;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].code == code) return all[(i + 1) % all.size()].code;
  return all.front().code;
}

// Only picks a code and does not activate it. A stored choice wins if it is still loaded;
// otherwise each locale is tried in order, first in full and then by primary language, before the
// next one. With "pt" and "de" loaded, "pt_BR.UTF-8" followed by "de" gives "pt".
std::string Choose(std::string_view stored, const std::vector<std::string>& locales) {
  if (!stored.empty() && Find(stored)) return std::string(stored);
  const auto& all = State().all;
  for (const std::string& raw : locales) {
    // POSIX forms ("de_DE.UTF-8@euro") and BCP 47 ones ("pt-BR") alike.
    std::string loc = Lower(raw.substr(0, raw.find_first_of(".@")));
    std::replace(loc.begin(), loc.end(), '_', '-');
    if (loc.empty() || loc == "c" || loc == "posix") continue;
    for (const Language& l : all)
      if (Lower(l.code) == loc) return l.code;
    for (const Language& l : all)
      if (Primary(l.code) == Primary(loc)) return l.code;
  }
  return "en";
}

// Swaps each number for a numbered place: "Level 12: 3.5 s" becomes "Level {0}: {1} s" with "12"
// and "3.5" collected. A minus sign stays in the pattern.
std::string Pattern(std::string_view text, std::vector<std::string>* numbers) {
  std::string out;
  int n = 0;
  for (size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      out += text[i++];
      continue;
    }
    size_t k = i;
    while (k < text.size() && IsDigit(text[k])) ++k;
    // A dot belongs to the number only when a digit follows, so "Wave 3." keeps its full stop.
    if (k + 1 < text.size() && text[k] == '.' && IsDigit(text[k + 1])) {
      k += 2;
      while (k < text.size() && IsDigit(text[k])) ++k;
    }
    if (numbers) numbers->emplace_back(text.substr(i, k - i));
    out += "{" + std::to_string(n++) + "}";
    i = k;
  }
  return out;
}

bool NeedsTranslation(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    size_t end = 0;
    if (PlaceholderAt(pattern, i, end) >= 0) {
      i = end - 1;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    // Bytes from 0x80 up are parts of UTF-8 characters outside ASCII and count as letters.
    // "{0}/{1}" has neither, so it needs no translation.
    if (std::isalpha(c) || c >= 0x80) return true;
  }
  return false;
}

std::string FormatNumber(const Language& lang, double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 9), value);
  std::string s = buf;
  // Zeros are trimmed only behind a decimal point; otherwise 100 with no decimals would shrink to
  // "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative can round to nothing: -0.04 with one decimal prints "-0.0", is trimmed to
  // "-0" and ends as "0".
  if (s == "-0") s = "0";
  // The language's mark goes in last, since the trimming above looks for a dot.
  size_t dot = s.find('.');
  if (dot != std::string::npos) s.replace(dot, 1, lang.decimal);
  return s;
}

std::string Render(const Language& lang, const Message& m) {
  const std::string* t = Lookup(lang, m.pattern, WholeCount(m.args));
  std::vector<std::string> values;
  values.reserve(m.args.size());
  for (const Arg& a : m.args) values.push_back(FormatArg(lang, a));
  return Substitute(lang, t ? *t : m.pattern, values);
}

std::string English(const Message& m) {
  static const Language en = EnglishTable();  // not run state: a constant
  // English's own table, when read, has the plural forms ("1 ball", "2 balls").
  const Language* loaded = Find("en");
  return Render(loaded ? *loaded : en, m);
}

// The whole text is tried first, so a sentence with a fixed number can have its own entry; only
// then is it looked up as a pattern.
std::string Translate(const Language& lang, std::string_view english) {
  std::string key(english);
  if (const std::string* t = Lookup(lang, key)) return *t;
  std::vector<std::string> numbers;
  std::string pattern = Pattern(english, &numbers);
  // Without numbers the pattern equals the key, which has just been missed.
  if (numbers.empty()) return key;
  for (std::string& n : numbers)
    if (size_t dot = n.find('.'); dot != std::string::npos) n.replace(dot, 1, lang.decimal);
  std::optional<long long> count;
  // Only plain digits make a count, so "2.5" takes the "other" form where there is one; fewer than
  // 16 digits cannot overflow stoll.
  if (numbers[0].find_first_not_of("0123456789") == std::string::npos && numbers[0].size() < 16) count = std::stoll(numbers[0]);
  const std::string* t = Lookup(lang, pattern, count);
  return Substitute(lang, t ? *t : pattern, numbers);
}

// True as well for text with nothing to translate, such as "3/5".
bool Has(const Language& lang, std::string_view english) {
  std::string pattern = Pattern(english);
  if (!NeedsTranslation(pattern)) return true;
  return lang.texts.count(std::string(english)) > 0 || lang.texts.count(pattern) > 0 || lang.plurals.count(pattern) > 0;
}

}  // namespace gf::lang
