#pragma once
// The string tables: every text a player reads is written in English in templates and code and
// looked up in the active language's table when it is drawn (docs/languages.md).
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gf::lang {

// A value put into a pattern's "{n}".
struct Arg {
  enum class Kind { Int, Real, Word, Raw };
  Kind kind = Kind::Raw;
  long long i = 0;
  int width = 0;         // Int: zero-padded to this many digits ("4:05")
  double r = 0.0;
  int decimals = 2;      // Real: at most this many, trailing zeros dropped
  std::string s;         // Word: English text looked up itself; Raw: shown as it is

  Arg() = default;
  Arg(int v) : kind(Kind::Int), i(v) {}
  Arg(long v) : kind(Kind::Int), i(v) {}
  Arg(long long v) : kind(Kind::Int), i(v) {}
  Arg(float v) : kind(Kind::Real), r(v) {}
  Arg(double v) : kind(Kind::Real), r(v) {}
  static Arg Padded(long long v, int width);
  static Arg Real(double v, int decimals);
  static Arg Word(std::string english);
  static Arg Raw(std::string text);
};

// An English pattern with its values: "INSERT {0}" with 40.
struct Message {
  std::string pattern;
  std::vector<Arg> args;
};

// Marks an English literal kept aside and shown later (a table of hints) as a text the
// tables must translate; the lint finds it like a pattern given to Fmt.
constexpr const char* Say(const char* english) { return english; }

template <class... A>
Message Fmt(std::string pattern, A&&... args) {
  return Message{std::move(pattern), {Arg(std::forward<A>(args))...}};
}

struct Language {
  std::string code;              // "de", "pt-BR"
  std::string name;              // in its own language: "Deutsch"
  std::string decimal = ".";     // decimal separator
  std::string percent = "%";     // what follows a number for a percentage ("\u00a0%")
  std::unordered_map<std::string, std::string> texts;  // English -> this language
  // English pattern -> its forms by plural category ("one", "few", "many", "other"), chosen by
  // the whole number put into {0}.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> plurals;
  std::string file;              // where it was read, for messages
};

// The tables and the active language belong to the current run (gf::Context::Setup).
// Reads every <code>.json in dir; English ("en") is always there, read or not. Throws
// std::runtime_error naming the file (and the text) for a broken table; the tables loaded
// before stay as they were.
void LoadAll(const std::filesystem::path& dir);
// A table from JSON text (`file` names it in errors).
Language Parse(std::string_view json, const std::string& file);
void Install(std::vector<Language> languages);  // for tests: replaces the tables
void Reset();                                    // English only, active

// The languages in cycling order (English first), and the active one.
std::vector<std::string> Codes();
const Language* Find(std::string_view code);
const Language& Active();
// False (and nothing changes) for a code with no table.
bool SetActive(std::string_view code);
// Moves whenever the active language or the tables change, so drawn texts can cache.
unsigned Generation();

// The next language after `code` in cycling order, wrapping round.
std::string Next(std::string_view code);
// The language to play in: the stored choice when it names a table, else the first of the
// system's preferred locales ("de-AT", "pt_BR", "ru") that matches one, else English.
std::string Choose(std::string_view stored, const std::vector<std::string>& locales);

// The plural category of a whole number in a language ("one", "few", "many" or "other"), and
// the categories a table of that language must give for a text with plural forms.
std::string_view PluralCategory(std::string_view code, long long n);
std::vector<std::string_view> PluralCategories(std::string_view code);
// English text with its numbers taken out: "CANNON 12" -> "CANNON {0}", numbers {"12"}.
std::string Pattern(std::string_view text, std::vector<std::string>* numbers = nullptr);
// Whether a text needs translating at all (it has a letter outside its placeholders).
bool NeedsTranslation(std::string_view pattern);

std::string FormatNumber(const Language& lang, double value, int decimals = 2);
// A translated pattern (or the English one when the table lacks it) with its values.
std::string Render(const Language& lang, const Message& m);
std::string English(const Message& m);
// A template's or code's English text as the language shows it: the whole text, else its
// pattern with the numbers put back in the language's form; English when the table lacks it.
std::string Translate(const Language& lang, std::string_view english);
inline std::string Translate(std::string_view english) { return Translate(Active(), english); }
// Whether the table has the text (whole or as a pattern); texts with no letters need none.
bool Has(const Language& lang, std::string_view english);

}  // namespace gf::lang
