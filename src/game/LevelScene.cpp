#include "boosters/Boosters.h"
#include "game/Scenes.h"
#include "game/UiBuild.h"
#include "level/UiManager.h"
#include "meta/Background.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Visuals.h"

using namespace gf;
using uib::Hex;

namespace {

std::vector<SkyGradient> SkyThemes() {
  // Top to bottom; bright, friendly skies.
  return {
      {{Hex(0x4aa8ff), Hex(0xbfe6ff), Hex(0xf2fbff)}},
      {{Hex(0xff8a5c), Hex(0xffc38a), Hex(0xfff1d6)}},
      {{Hex(0x7b5cff), Hex(0xc69bff), Hex(0xffe3f6)}},
      {{Hex(0x19c3a6), Hex(0x8ef0d6), Hex(0xeafff8)}},
      {{Hex(0xff5c8a), Hex(0xffa3c0), Hex(0xfff0f5)}},
      {{Hex(0x2b3a8f), Hex(0x5f7ee0), Hex(0xb6c8ff)}},
      {{Hex(0xffb300), Hex(0xffe082), Hex(0xfffbe6)}},
      {{Hex(0x4caf50), Hex(0xa5e0a0), Hex(0xf1fff0)}},
      {{Hex(0x00a0d8), Hex(0x66e0ff), Hex(0xe6fbff)}},
      {{Hex(0xd84a4a), Hex(0xff9e7a), Hex(0xffe8d9)}},
  };
}

}  // namespace

void BuildLevelScene(Scene& scene) {
  GameObject* cam = scene.CreateObject("Main Camera");
  cam->transform().SetLocalPosition({0.f, 6.5f, -14.f});
  cam->transform().SetLocalEulerAngles({24.f, 0.f, 0.f});
  auto* camera = cam->AddComponent<Camera>();
  camera->fieldOfView = 55.f;
  cam->AddComponent<GradientSky>();

  GameObject* sun = scene.CreateObject("Directional Light");
  sun->transform().SetLocalEulerAngles({50.f, -30.f, 0.f});
  sun->AddComponent<DirectionalLight>();

  GameObject* bg = scene.CreateObject("Background");
  bg->AddComponent<Background>()->_backgrounds = SkyThemes();

  // --- UI ---
  GameObject* canvas = uib::Canvas(scene, "Canvas", 0);

  GameObject* top = uib::Node(canvas, "TopBar", {0.5f, 0.f}, {0, 0}, {540, 150}, {0.5f, 0.f});
  GameObject* levelText = uib::Node(top, "CurLevelText", {0.5f, 0.f}, {0, 78}, {300, 56});
  Text* curLevelText = uib::Label(levelText, "Level 1", 44);
  curLevelText->outlineColor = Hex(0x1d3557, 0.5f);
  curLevelText->outlineWidth = 2.f;

  GameObject* gems = uib::Node(top, "GemsPanel", {1.f, 0.f}, {-92, 34}, {160, 50});
  uib::Panel(gems, Hex(0x1d3557, 0.55f), 25.f)->raycastTarget = false;
  GameObject* gemIcon = uib::Node(gems, "GemIcon", {0.f, 0.5f}, {28, 0}, {40, 40});
  uib::Panel(gemIcon, Hex(0x4dd9ff), 0, "gem")->raycastTarget = false;
  GameObject* gemsText = uib::Node(gems, "GemsTotal", {0.5f, 0.5f}, {18, 0}, {110, 44});
  Text* gemsTotal = uib::Label(gemsText, "0", 32, {1, 1, 1, 1}, Text::Align::Center);

  Button* settings = uib::ButtonNode(top, "SettingsButGO", {0.f, 0.f}, {50, 34}, {64, 64}, Hex(0x1d3557, 0.55f), "settings", "");
  Button* restart = uib::ButtonNode(top, "InGameRestartButGO", {1.f, 0.f}, {-46, 104}, {64, 64}, Hex(0x1d3557, 0.55f), "restart", "");
  GameObject* bottom = uib::Node(canvas, "BottomBar", {0.5f, 1.f}, {0, 0}, {540, 120}, {0.5f, 1.f});
  Button* shop = uib::ButtonNode(bottom, "ShopButGO", {0.f, 1.f}, {60, -60}, {76, 76}, Hex(0xff9f1c), "shop", "");
  shop->gameObject()->SetActive(false);  // no shop scene to open yet

  // Tap-to-start overlay over everything else of the play screen.
  GameObject* tap = uib::Stretch(canvas, "TapToStart");
  uib::Panel(tap, {0, 0, 0, 0});
  GameObject* tapText = uib::Node(tap, "TapToStartText", {0.5f, 0.68f}, {0, 0}, {460, 70});
  Text* tt = uib::Label(tapText, "TAP TO START", 46);
  tt->outlineColor = Hex(0x1d3557, 0.6f);
  tt->outlineWidth = 3.f;
  Button* tapButton = tap->AddComponent<Button>();

  // --- controller ---
  GameObject* mgr = scene.CreateObject("UiManager");
  auto* ui = mgr->AddComponent<UiManager>();
  ui->CurLevelText = curLevelText;
  ui->GemsTotal = gemsTotal;
  ui->TapToStart = tap;
  ui->InGameRestartButGO = restart->gameObject();
  ui->ShopButGO = shop->gameObject();
  ui->SettingsButGO = settings->gameObject();
  ui->camera = camera;
  ui->BlockMeshes = {"box", "box", "box", "box", "box", "box", "box", "box", "box"};

  tapButton->Bind(mgr, "UiManager", "GameStart");
  restart->Bind(mgr, "UiManager", "RestartButFunc");
  shop->Bind(mgr, "UiManager", "ChangeScene", kCannonShop);
}

static GameObject* BuildBoostersCanvas(Scene& scene, GameObject* parent) {
  GameObject* root = uib::Canvas(scene, "BoostersCanvas", 5);
  if (parent) root->transform().SetParent(&parent->transform(), false);
  root->GetComponent<gf::Canvas>()->mode = gf::Canvas::Mode::CameraSpace;
  GameObject* fly = uib::Node(root, "FlyBooster", {1.f, 0.5f}, {120, 0}, {110, 110});
  fly->SetActive(false);
  auto* b = root->AddComponent<Boosters>();
  b->_flyBoosterObject = fly;
  return root;
}

void RegisterTemplates() { Resources::RegisterBuilder("Tools/BoostersCanvas", BuildBoostersCanvas); }
