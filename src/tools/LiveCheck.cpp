#include "tools/LiveCheck.h"

#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "editor/MyLevels.h"
#include "editor/ShareCode.h"
#include "game/ShowMe.h"
#include "level/UiManager.h"
#include "platform/context/Context.h"
#include "platform/core/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"

namespace fs = std::filesystem;
using gf::lang::Arg;
using gf::lang::Fmt;
using levelcheck::Badge;
using levelcheck::Verdict;

namespace livecheck {

namespace {

// Attempts and game time the bot gets on a level being built: enough for what a player makes,
// short enough that the badge lands while the maker looks at it.
constexpr int kAttempts = 3;
constexpr double kAttemptSeconds = 90;

// A data folder of its own for each game this makes, whichever thread it runs on.
fs::path ScratchDir(const char* what) {
  static std::atomic<int> counter{0};  // not run state: numbers the folders, any thread
  return fs::temp_directory_path() / (std::string(what) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the layout as written has an object at this path under its root.
bool Written(const gf::Json& layout, const std::string& path) {
  const gf::Json* node = &layout;
  size_t from = 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    const gf::Json* next = nullptr;
    if (auto it = node->find("children"); it != node->end() && it->is_array())
      for (const gf::Json& c : *it)
        if (c.is_object() && c.value("name", std::string()) == name) {
          next = &c;
          break;
        }
    if (!next) return false;
    node = next;
    if (slash == std::string::npos) return true;
    from = slash + 1;
  }
  return false;
}

// Where the editor finds a piece: its path as the layout writes it. Glass written beside its
// platform rides inside it once the level starts.
std::string WrittenPath(const gf::Json& layout, const std::string& path) {
  if (path.empty() || Written(layout, path)) return path;
  const std::string riding = "/Platform/";
  if (size_t at = path.rfind(riding); at != std::string::npos) {
    std::string beside = path.substr(0, at) + "/" + path.substr(at + riding.size());
    if (Written(layout, beside)) return beside;
  }
  return path;
}

Badge Make(Verdict v, gf::lang::Message text, std::string piece = {}) {
  Badge b;
  b.verdict = v;
  b.text = std::move(text);
  b.piece = std::move(piece);
  return b;
}

// The signatures of a few layouts, each instantiated in a game of their own: the templates at
// `paths`, or (when given) these layouts. One that does not load is nobody's copy.
std::vector<layoutcheck::Signature> Signatures(const std::vector<fs::path>& assetDirs, std::vector<std::string> paths,
                                               const std::function<void()>& stop,
                                               const std::vector<mylevels::Level>& layouts = {}) {
  std::vector<layoutcheck::Signature> out;
  gf::Context context;
  gf::Context::Scope in(context);
  const fs::path dir = ScratchDir("gf-sig-");
  {
    auto app = layoutcheck::StartLayout(0, 1, assetDirs, dir);
    app->RunFrames(1);
    for (size_t i = 0; i < layouts.size(); ++i) {
      auto layout = std::make_shared<const gf::Json>(layouts[i].layout);
      paths.push_back("MyLevels/" + std::to_string(i));
      gf::Resources::RegisterBuilder(paths.back(), [layout](gf::Scene&, gf::GameObject* parent) {
        return gf::Resources::InstantiateJson(*layout, "my level", parent);
      });
    }
    for (const std::string& path : paths) {
      if (stop) stop();
      gf::GameObject* root = nullptr;
      try {
        root = gf::Resources::Instantiate(path);
      } catch (const gf::LoadError&) {
        if (layouts.empty()) throw;  // a built-in layout that does not load is a fault to say
        out.push_back({});
        continue;
      }
      out.push_back(layoutcheck::SignatureOf(root));
      gf::Destroy(root);
      app->RunFrames(1);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return out;
}

}  // namespace

const std::vector<layoutcheck::Signature>& BuiltInSignatures(const std::vector<fs::path>& assetDirs) {
  static std::mutex m;  // not run state: guards the table below
  // A table of what is on disk, shared by every editor's checker thread.
  static std::map<std::vector<fs::path>, std::vector<layoutcheck::Signature>> made;  // not run state: see above
  std::lock_guard<std::mutex> l(m);
  auto it = made.find(assetDirs);
  if (it != made.end()) return it->second;
  std::vector<std::string> paths;
  for (int i = 0; i < UiManager::LEVELS_COUNT; ++i) paths.push_back(UiManager::LevelPath(i, 0));
  return made[assetDirs] = Signatures(assetDirs, paths, {});
}

void Check(const levelcheck::Job& job, const std::vector<fs::path>& assetDirs, const std::function<void()>& stop,
           const std::function<void(Badge)>& report) {
  sharecode::CheckPieces(job.layout, "the level");
  layoutcheck::Options o;
  o.assetDirs = assetDirs;
  o.player = std::make_shared<const nlohmann::json>(job.layout);
  o.stop = stop;
  o.attempts = kAttempts;
  o.attemptSeconds = kAttemptSeconds;

  const std::vector<layoutcheck::Signature>& builtIn = BuiltInSignatures(assetDirs);
  const std::vector<layoutcheck::Signature> mine = job.mine.empty() ? std::vector<layoutcheck::Signature>()
                                                                    : Signatures(assetDirs, {}, stop, job.mine);

  // The verdict standing so far: an error outranks a near-copy, a near-copy a plain pass.
  std::optional<Badge> nearCopy, unreachable;
  o.onStart = [&] {
    const layoutcheck::Signature sig = layoutcheck::SignatureOfScene();
    for (size_t i = 0; i < builtIn.size() && !nearCopy; ++i)
      if (builtIn[i].cylinders > 0 && builtIn[i].description == sig.description)
        nearCopy = Make(Verdict::Warning, Fmt("near-copy of level {0}", static_cast<int>(i) + 1));
    for (size_t i = 0; i < mine.size() && !nearCopy; ++i)
      if (mine[i].cylinders > 0 && mine[i].description == sig.description)
        nearCopy = Make(Verdict::Warning, Fmt("near-copy of my level {0}", Arg::Raw(job.mine[i].name)));
    std::vector<gf::GameObject*> far = layoutcheck::CylindersOutOfReach();
    if (!far.empty()) unreachable = Make(Verdict::Error, Fmt("a cylinder can never be reached"), WrittenPath(job.layout, layoutcheck::PathInLayout(far[0])));
    if (unreachable) report(*unreachable);
    else if (nearCopy) report(*nearCopy);
    else report(Make(Verdict::Checking, Fmt("checking stability...")));
  };

  layoutcheck::Stillness still;
  try {
    still = layoutcheck::CheckStill(0, o);
  } catch (const gf::LoadError& e) {
    Badge b = Make(Verdict::Error, Fmt("cannot check: {0}", Arg::Raw(e.what())));
    b.final = true;
    report(b);
    return;
  }
  if (!still.stable) {
    still.piece = WrittenPath(job.layout, still.piece);
    Badge b;
    if (still.slidOff) b = Make(Verdict::Error, Fmt("unstable: {0} slides off", Arg::Raw(NameOf(still.piece))), still.piece);
    else if (!still.other.empty())
      b = Make(Verdict::Error, Fmt("unstable: {0} cuts into {1}", Arg::Raw(NameOf(still.piece)), Arg::Raw(NameOf(still.other))),
               still.piece);
    else if (still.problem == "no cylinder") b = Make(Verdict::Error, Fmt("no cylinder to knock off"));
    else b = Make(Verdict::Error, Fmt("unstable: {0}", Arg::Raw(still.problem)));
    b.final = true;
    report(b);
    return;
  }
  if (unreachable) report(*unreachable);
  else if (nearCopy) report(*nearCopy);
  else report(Make(Verdict::Checking, Fmt("stable, playing it...")));

  bool hit = false;
  for (int k = 0; k < o.attempts; ++k) {
    layoutcheck::Attempt a = layoutcheck::PlayAttempt(0, k, hit, o);
    hit = a.result == "hit";
    if (a.result != "won") continue;
    Badge b = nearCopy ? *nearCopy
                       : Make(Verdict::Ok, k == 0 ? Fmt("stable, won in 1 attempt") : Fmt("stable, won in {0} attempts", k + 1));
    // Recorded as the first level of a fresh install (layout 0's number, the player's pieces):
    // show me replays it in that same game.
    b.solution = a.taps;
    b.final = true;
    report(b);
    return;
  }
  Badge b = unreachable ? *unreachable : Make(Verdict::Warning, Fmt("stable, not won by the bot in {0} attempts", o.attempts));
  b.final = true;
  report(b);
}

void CheckForShowMe(const gf::Json& layout) {
  auto check = std::make_shared<levelcheck::LevelCheck>();
  check->Submit(layout);
  // Kept by the run until it ends or another level plays; the check goes with it.
  ShowMe::PlayerSolutionSource = [check] { return check->WaitFinal().solution; };
}

void Install(std::vector<fs::path> assetDirs) {
  levelcheck::Install([assetDirs](const levelcheck::Job& job, const std::function<void()>& stop,
                                  const std::function<void(Badge)>& report) { Check(job, assetDirs, stop, report); });
}

}  // namespace livecheck
