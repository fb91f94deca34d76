#include "meta/Background.h"

#include "base/PrefsKeys.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Types.h"
#include "services/SoundsManager.h"

using namespace gf;

int Background::_backgroundId() const { return prefs::Get(keys::_backgroundId); }
void Background::Set_backgroundId(int v) { prefs::Set(keys::_backgroundId, v); }

void Background::Awake() {
  Instance = this;
  _sky = scene().FindComponent<GradientSky>();
  if (!_sky || _backgrounds.empty()) return;
  int id = _backgroundId();
  // A stored index beyond a shortened list starts the list again.
  if (id < 0 || id >= static_cast<int>(_backgrounds.size())) {
    log::Warn("background ", id, " is not in the list of ", _backgrounds.size(), "; showing 0");
    id = 0;
  }
  _sky->SetBackground(_backgrounds[static_cast<size_t>(id)]);
  theme_ = id;
}

// After every creation step, so the sound service of the run is there.
void Background::Start() {
  if (SoundsManager* s = SoundsManager::instance.Get()) s->PlayMusic(theme_);
}

void Background::ChangeBackground() {
  int next = _backgroundId() + 1;
  // With three skies, index 2 is followed by 0. An empty list also gives 0.
  if (next >= static_cast<int>(_backgrounds.size())) next = 0;
  Set_backgroundId(next);
}

void Background::Describe() {
  RegisterType<Background>("Background")
      .Field("_backgrounds",
             [](Background& b, const gf::Json& j, gf::LoadContext& c) {
               // One sky per entry, each a list of colours from top to bottom.
               std::vector<std::vector<glm::vec4>> skies;
               gf::FieldReader<std::vector<std::vector<glm::vec4>>>::Read(j, skies, c);
               // Cleared first so that reading the field again replaces the skies instead of
               // appending to them.
               b._backgrounds.clear();
               for (auto& colours : skies) {
                 if (colours.empty()) c.Fail("a sky needs at least one colour");
                 b._backgrounds.push_back(gf::SkyGradient{colours});
               }
             })
      .Op("ChangeBackground", &Background::ChangeBackground);
}
