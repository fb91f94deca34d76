/*
 * Parses a text script into commands and runs them against the application between frames. Parse
 * checks argument counts and converts numbers into `nums` up front, so a malformed line is refused
 * before any command has run. BeforeFrame executes commands from `pc_` on, several in one frame if
 * none has to wait. Execute returns false to be called again with the same command next frame, and
 * keeps its progress in the wait and phase fields until the command is done. A command that fails
 * throws ScriptFailure, which BeforeFrame turns into a log line and an exit code.
 */
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/core/Paths.h"
#include "platform/scene/SceneManager.h"
#include "platform/store/PrefsStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"

namespace gf {
namespace {

struct Arity {
  int minArgs;
  int maxArgs;  // -1: any (the rest of the line)
};
// A name added here also needs a branch in Execute, which otherwise ends the run with code 2 on
// reaching it.
const std::map<std::string, Arity>& Commands() {
  static const std::map<std::string, Arity> m = {
      {"wait-seconds", {1, 1}}, {"wait-frames", {1, 1}},  {"tap", {2, 2}},        {"hold", {3, 3}},
      {"drag", {5, 5}},         {"press", {1, 1}},        {"set-pref", {3, -1}},    {"clear-prefs", {0, 0}}, {"load-scene", {1, 1}},
      {"dump-prefs", {1, 1}},   {"dump-texts", {1, 1}},   {"dump-state", {1, 1}},  {"expect-text", {1, -1}},
      {"screenshot", {1, 1}},   {"quit", {0, 1}},         {"log", {0, -1}},
  };
  return m;
}

// Numbers a float holds as written: 1e39 and 1e-40 are refused, not turned into inf or a denormal.
bool ParseFloat(const std::string& s, double& out) {
  float f = 0;
  if (!ReadFloat(s, f)) return false;
  out = f;
  return true;
}
bool ParseLong(const std::string& s, long& out) { return ReadLong(s, out); }
bool ParseInRange(const std::string& s, long lo, long hi, long& out) { return ParseLong(s, out) && out >= lo && out <= hi; }

// Long enough for any test, short enough that a deadline computed from it cannot overflow.
constexpr double kMaxWaitSeconds = 1e7;
constexpr long kMaxWaitFrames = 1000000000L;

// Empty on success, else why not.
std::string WriteJson(const std::string& path, const nlohmann::json& j) {
  std::ofstream f(path);
  if (!f) return "cannot write " + path + ": " + std::strerror(errno);
  // The `replace` handler swaps invalid UTF-8 for the replacement character; the default one would
  // throw out of the dump.
  f << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // Closing flushes what is still buffered, so it has to come before the state is tested.
  f.close();
  // A full disk shows only here: a dump that was not written must not pass as one.
  if (f.fail()) return "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
  return {};
}

}  // namespace

std::vector<ScriptDriver::Command> ScriptDriver::Parse(const std::string& text, const std::string& file) {
  std::vector<Command> out;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  auto fail = [&](const std::string& m) { throw ScriptError(file + ":" + std::to_string(n) + ": " + m); };
  while (std::getline(in, line)) {
    ++n;
    // getline splits at '\n' alone. Without this, a script with CRLF line ends would leave a '\r'
    // at the end of values taken from the raw line, and expect-text would compare against it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first);
    Command c;
    c.line = n;
    // With no blank in the line `sp` is npos, so the name is the whole line and `rest` stays
    // empty.
    size_t sp = line.find_first_of(" \t");
    c.name = line.substr(0, sp);
    if (sp != std::string::npos) {
      size_t r = line.find_first_not_of(" \t", sp);
      if (r != std::string::npos) c.rest = line.substr(r);
    }
    std::istringstream words(c.rest);
    std::string w;
    while (words >> w) c.args.push_back(w);
    auto it = Commands().find(c.name);
    if (it == Commands().end()) fail("unknown command '" + c.name + "'");
    int na = static_cast<int>(c.args.size());
    if (na < it->second.minArgs || (it->second.maxArgs >= 0 && na > it->second.maxArgs))
      fail("wrong number of arguments for '" + c.name + "'");
    double d;
    long l;
    if (c.name == "wait-seconds") {
      if (!ParseFloat(c.args[0], d) || d < 0 || d > kMaxWaitSeconds) fail("wait-seconds needs seconds from 0 to 1e7");
      c.nums = {d};
    }
    if (c.name == "wait-frames") {
      if (!ParseInRange(c.args[0], 0, kMaxWaitFrames, l)) fail("wait-frames needs a whole number from 0 to 1000000000");
      c.nums = {static_cast<double>(l)};
    }
    if (c.name == "tap" || c.name == "hold") {
      double x, y;
      if (!ParseFloat(c.args[0], x) || !ParseFloat(c.args[1], y)) fail(c.name + " needs X Y in UI units");
      // A tap is stored as a hold of 0 seconds, so Execute can play both with one branch.
      c.nums = {x, y, 0.0};
      if (c.name == "hold") {
        if (!ParseFloat(c.args[2], d) || d < 0 || d > kMaxWaitSeconds) fail("hold needs seconds from 0 to 1e7");
        c.nums[2] = d;
      }
    }
    if (c.name == "drag") {
      double v[5];
      for (int i = 0; i < 4; ++i)
        if (!ParseFloat(c.args[static_cast<size_t>(i)], v[i])) fail("drag needs X1 Y1 X2 Y2 in UI units");
      if (!ParseFloat(c.args[4], v[4]) || v[4] < 0 || v[4] > kMaxWaitSeconds) fail("drag needs seconds from 0 to 1e7");
      c.nums = {v[0], v[1], v[2], v[3], v[4]};
    }
    if (c.name == "set-pref") {
      // The search for the type starts behind the key, so a key that contains the type's word does
      // no harm: in "int_x int 5" it begins at 5 and finds "int" at 6, leaving "5" as the value.
      const std::string& type = c.args[1];
      // The value is everything after the type, so strings may hold spaces.
      size_t pos = c.rest.find(type, c.rest.find(c.args[0]) + c.args[0].size());
      std::string value = c.rest.substr(pos + type.size());
      size_t v = value.find_first_not_of(" \t");
      value = v == std::string::npos ? "" : value.substr(v);
      if (type == "int") {
        if (!ParseInRange(value, INT32_MIN, INT32_MAX, l)) fail("set-pref int needs a 32-bit integer");
        c.nums = {static_cast<double>(l)};
      } else if (type == "float") {
        if (!ParseFloat(value, d)) fail("set-pref float needs a finite number a float can hold");
        c.nums = {d};
      } else if (type != "string") {
        fail("set-pref type must be int, float or string");
      }
      // `type` refers into the old args. The braces copy all three strings before the vector is
      // assigned, so it is still good here, but it should not be used after this line.
      c.args = {c.args[0], type, value};
    }
    if (c.name == "expect-text") {
      // NAME then the expected text, which may contain spaces (or be empty).
      std::string rest = c.rest.substr(c.args[0].size());
      // `rest` begins with the name, so cutting off its length leaves the expected text: "Score 10
      // pts" becomes "Score" and "10 pts". Inner and trailing blanks are kept and count in the
      // comparison.
      size_t v = rest.find_first_not_of(" \t");
      c.args = {c.args[0], v == std::string::npos ? "" : rest.substr(v)};
    }
    if (c.name == "quit") {
      if (!c.args.empty() && !ParseInRange(c.args[0], 0, 255, l)) fail("quit takes an exit code from 0 to 255");
      c.nums = {c.args.empty() ? 0.0 : static_cast<double>(l)};
    }
    // A leading digit or minus makes the argument a build index, so a scene whose name starts that
    // way cannot be given by name. Otherwise `nums` stays empty, which tells Execute to load by
    // name.
    if (c.name == "load-scene" && !c.args[0].empty() &&
        (std::isdigit(static_cast<unsigned char>(c.args[0][0])) || c.args[0][0] == '-')) {
      if (!ParseInRange(c.args[0], 0, INT32_MAX, l)) fail("load-scene needs a scene name or a build index >= 0");
      c.nums = {static_cast<double>(l)};
    }
    out.push_back(std::move(c));
  }
  return out;
}

ScriptDriver::ScriptDriver(std::vector<Command> cmds, std::string file) : cmds_(std::move(cmds)), file_(std::move(file)) {}

std::unique_ptr<ScriptDriver> ScriptDriver::FromFile(const std::string& path) {
  std::string text;
  std::string why;
  if (!ReadFile(path, text, kMaxReadBytes, &why)) throw ScriptError(path + ": cannot read script (" + why + ")");
  if (text.starts_with(kUtf8Bom)) text.erase(0, kUtf8Bom.size());  // as some editors save text
  return std::make_unique<ScriptDriver>(Parse(text, path), path);
}

// Codes used here are 1 for an output that could not be written, 2 for a script error and 3 for an
// expectation that does not hold. As it never returns, callers may go on to use what they just
// checked, such as the button in "press".
void ScriptDriver::Fail(const Command& c, const std::string& msg, int code) {
  throw ScriptFailure{code, file_ + ":" + std::to_string(c.line) + ": " + c.name + ": " + msg};
}

bool ScriptDriver::BeforeFrame(Application& app) {
  try {
    while (pc_ < cmds_.size()) {
      if (!Execute(app, cmds_[pc_])) return true;
      // The wait state is cleared after each finished command. A holdPhase_ left at 2 would make a
      // following tap count as done without ever pressing.
      ++pc_;
      waiting_ = false;
      holdPhase_ = 0;
      // A quit command leaves here with its own code, before the Quit(0) for a finished script is
      // reached.
      if (app.quitRequested()) return false;
    }
  } catch (const ScriptFailure& f) {
    log::Error(f.message);
    app.Quit(f.code);
    return false;
  }
  // The script has ended: so does the run.
  app.Quit(0);
  return false;
}

bool ScriptDriver::Execute(Application& app, const Command& c) {
  const auto& a = c.args;
  if (c.name == "wait-seconds") {
    if (!waiting_) {
      waiting_ = true;
      // The deadline is set on the first call and later calls just compare with it. The 1e-9 lets
      // a time that rounding left a hair short count as reached instead of costing another frame.
      waitUntil_ = Time::unscaledTime + c.nums[0];
    }
    return Time::unscaledTime + 1e-9 >= waitUntil_;
  }
  if (c.name == "wait-frames") {
    if (!waiting_) {
      waiting_ = true;
      // With frameCount at 100, "wait-frames 3" is done once the count is 103; 0 is done at once,
      // and the next command runs in the same frame.
      waitFrame_ = Time::frameCount + static_cast<long>(c.nums[0]);
    }
    return Time::frameCount >= waitFrame_;
  }
  if (c.name == "tap" || c.name == "hold") {
    glm::vec2 p(static_cast<float>(c.nums[0]), static_cast<float>(c.nums[1]));
    // A tap takes three calls: the first presses, the second finds its 0 seconds over and
    // releases, and the third reports it done, letting the next command start in that frame.
    if (holdPhase_ == 0) {  // press for the coming frame
      app.SetScriptedPointer(true, p);
      holdPhase_ = 1;
      waitUntil_ = Time::unscaledTime + c.nums[2];
      return false;
    }
    if (holdPhase_ == 1) {
      if (Time::unscaledTime + 1e-9 < waitUntil_) return false;
      app.SetScriptedPointer(false, p);  // released in this frame
      holdPhase_ = 2;
      return false;
    }
    return true;  // a frame later: a press that follows at once is a press of its own
  }
  if (c.name == "drag") {
    // Down at the start, moved along a straight line for S seconds, held a frame at the end
    // (what is dragged sees where it was let go) and released there.
    glm::vec2 from(static_cast<float>(c.nums[0]), static_cast<float>(c.nums[1]));
    glm::vec2 to(static_cast<float>(c.nums[2]), static_cast<float>(c.nums[3]));
    if (holdPhase_ == 0) {
      app.SetScriptedPointer(true, from);
      holdPhase_ = 1;
      waitFrame_ = 0;
      waitUntil_ = Time::unscaledTime;  // the start; the end is waitUntil_ + S
      return false;
    }
    if (holdPhase_ == 1) {
      // Zero seconds counts as complete, which avoids a division by zero and goes straight to the
      // end point. For a drag from x 0 to 100 over 2 seconds, half a second in gives t = 0.25 and
      // x = 25.
      double t = c.nums[4] > 0 ? (Time::unscaledTime - waitUntil_) / c.nums[4] : 1.0;
      if (t + 1e-9 < 1.0) {
        app.SetScriptedPointer(true, from + (to - from) * static_cast<float>(t));
        return false;
      }
      app.SetScriptedPointer(true, to);
      holdPhase_ = 2;
      return false;
    }
    if (holdPhase_ == 2) {
      app.SetScriptedPointer(false, to);
      holdPhase_ = 3;
      return false;
    }
    return true;
  }
  if (c.name == "press") {
    // Clicks the button directly, without going through the pointer. The search covers the scene
    // being played, so a running side scene hides the main scene's buttons from it.
    Button* b = UiInput::FindButton(app.scene(), a[0]);
    if (!b) Fail(c, "no active button named '" + a[0] + "'", 3);
    b->Click();
    return true;
  }
  if (c.name == "set-pref") {
    auto& s = PrefsStore::Instance();
    // A double holds each 32-bit integer exactly, so passing the value through `nums` loses
    // nothing.
    if (a[1] == "int") s.SetInt(a[0], static_cast<std::int32_t>(c.nums[0]));
    else if (a[1] == "float") s.SetFloat(a[0], static_cast<float>(c.nums[0]));
    else s.SetString(a[0], a[2]);
    return true;
  }
  if (c.name == "clear-prefs") {
    PrefsStore::Instance().DeleteAll();
    return true;
  }
  if (c.name == "load-scene") {
    if (!c.nums.empty()) {
      int idx = static_cast<int>(c.nums[0]);
      // Looked up first, so an unknown scene ends the run with the script's line and code 2.
      if (!SceneManager::FindByIndex(idx)) Fail(c, "no scene with build index " + a[0], 2);
      SceneManager::LoadScene(idx);
    } else {
      if (!SceneManager::FindByName(a[0])) Fail(c, "no scene named " + a[0], 2);
      SceneManager::LoadScene(a[0]);
    }
    return true;
  }
  if (c.name == "dump-prefs") {
    // WriteJson returns the error text, so a non-empty string means failure.
    if (std::string err = WriteJson(a[0], PrefsStore::Instance().Dump()); !err.empty()) Fail(c, err, 1);
    return true;
  }
  if (c.name == "dump-texts") {
    if (std::string err = WriteJson(a[0], app.DumpTexts()); !err.empty()) Fail(c, err, 1);
    return true;
  }
  if (c.name == "dump-state") {
    if (std::string err = WriteJson(a[0], app.DumpState()); !err.empty()) Fail(c, err, 1);
    return true;
  }
  if (c.name == "expect-text") {
    auto texts = app.DumpTexts();
    // Must come before the lookup: on a non-const json, [] would insert a null for a missing name,
    // and reading that as a string throws a json error rather than a ScriptFailure.
    if (!texts.contains(a[0])) Fail(c, "no visible text named '" + a[0] + "'", 3);
    std::string got = texts[a[0]].get<std::string>();
    if (got != a[1]) Fail(c, "'" + a[0] + "' reads \"" + got + "\", expected \"" + a[1] + "\"", 3);
    log::Info("expect-text ", a[0], " \"", a[1], "\": ok");
    return true;
  }
  if (c.name == "screenshot") {
    if (!app.Screenshot(a[0])) Fail(c, "could not write " + a[0], 1);
    return true;
  }
  if (c.name == "log") {
    log::Info(c.rest);
    return true;
  }
  if (c.name == "quit") {
    app.Quit(static_cast<int>(c.nums[0]));
    return true;
  }
  Fail(c, "unknown command", 2);
}

}  // namespace gf
