/*
 * Builds the play level in code: camera, light, sky, the canvas with its panels, the cannon with
 * its effects, and the components that run the level. BuildLevelScene creates the objects first
 * and keeps pointers to them, then hands those pointers to the cannon, HUD, win, fail, health and
 * UiManager components, so an object has to exist before the wiring that names it. Buttons reach
 * their handlers through component and method names given as strings. The three animator
 * controllers are parsed once and shared by later builds of the scene. RegisterTemplates is
 * separate: it gives Resources builder functions for objects requested by path.
 */
#include "boosters/Boosters.h"
#include "level/Health.h"
#include "level/ReviveWindow.h"
#include "platform/core/Random.h"
#include "platform/fx/Presets.h"
#include "services/Haptics.h"
#include "services/Services.h"
#include "shooting/Cannon.h"
#include "shooting/PerkPanel.h"
#include "platform/anim/AnimJson.h"
#include "platform/anim/AnimatorComponent.h"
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

// The cannon kicks back and settles after each volley; keys are its place in the level.
std::shared_ptr<const AnimatorController> CannonRecoilController() {
  // The rest value -6.95 must equal the z that BuildLevelScene gives the cannon, or the cannon
  // jumps when the clip starts. At 0.05 s it stands 0.2 further back and 6% larger, and by 0.22 s
  // it is at rest again. No transition leads into CannonAnim, so that state has to be played
  // directly.
  static const auto controller = ParseAnimatorController(Json::parse(R"({
    "defaultState": "Idle",
    "states": [
      {"name": "Idle"},
      {"name": "CannonAnim", "clip": {"length": 0.22, "curves": {
        "posZ": [[0, -6.95], [0.05, -7.15], [0.22, -6.95]],
        "scale": [[0, 1], [0.05, 1.06], [0.22, 1]]}}}
    ],
    "transitions": [{"from": "CannonAnim", "to": "Idle", "exitTime": 1}]})"),
                                                         "cannon recoil");
  return controller;
}

// The booster panel bounces when a new booster is reached.
std::shared_ptr<const AnimatorController> BoosterRevealController() {
  // Both curves end on the resting values, scale 1 and rotation 0, so the return to Idle shows no
  // jump. Reveal is entered from Idle alone, so a bounce that is already running is not restarted.
  static const auto controller = ParseAnimatorController(Json::parse(R"({
    "parameters": [{"name": "ShowBooster", "type": "trigger"}],
    "defaultState": "Idle",
    "states": [
      {"name": "Idle"},
      {"name": "Reveal", "clip": {"length": 0.5, "curves": {
        "scale": [[0, 1], [0.12, 1.14], [0.26, 0.96], [0.38, 1.04], [0.5, 1]],
        "rotZ": [[0, 0], [0.1, -4], [0.2, 4], [0.3, -2], [0.4, 1], [0.5, 0]]}}}
    ],
    "transitions": [
      {"from": "Idle", "to": "Reveal", "conditions": [{"trigger": "ShowBooster"}]},
      {"from": "Reveal", "to": "Idle", "exitTime": 1}
    ]})"),
                                                         "booster reveal");
  return controller;
}

// Shakes the camera by a few hundredths of a unit up to 0.14 and back to zero. The keys are
// offsets around 0, which works because the camera has no local offset of its own under the rig;
// on an object placed elsewhere they would pull it to its parent's origin. The transition from Any
// State with canTransitionToSelf lets a second trigger restart a shake in progress.
std::shared_ptr<const AnimatorController> CameraShakeController() {
  static const auto controller = ParseAnimatorController(Json::parse(R"({
    "parameters": [{"name": "Shake", "type": "trigger"}],
    "defaultState": "Idle",
    "states": [
      {"name": "Idle"},
      {"name": "Shake", "clip": {"length": 0.3, "curves": {
        "posX": [[0, 0], [0.05, 0.14], [0.1, -0.12], [0.15, 0.09], [0.2, -0.06], [0.25, 0.03], [0.3, 0]],
        "posY": [[0, 0], [0.05, -0.08], [0.1, 0.07], [0.15, -0.05], [0.2, 0.04], [0.3, 0]]}}}
    ],
    "transitions": [
      {"from": "Any State", "to": "Shake", "conditions": [{"trigger": "Shake"}], "canTransitionToSelf": true},
      {"from": "Shake", "to": "Idle", "exitTime": 1}
    ]})"),
                                                         "camera shake");
  return controller;
}

// A theme's place in this list is its index, so inserting one in the middle shifts those after it;
// append instead if the order matters to the Background component that receives the list.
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

// Works in stages: world objects, then widgets under one canvas, then the cannon and the
// controllers with their button bindings. Local pointers carry each widget from where it is made
// to where it is assigned, so a new widget that a component needs must be both created and wired
// here.
void BuildLevelScene(Scene& scene) {
  // The camera sits under a rig so the shake animation moves it around its place.
  GameObject* rig = scene.CreateObject("CameraRig");
  // With a pitch of 25 degrees from a height of 6.4, the view axis meets height 0 about 13.7 units
  // ahead (6.4 / tan 25°), near z = 0.9. The cannon at z = -6.95 is then in the near part of the
  // view.
  rig->transform().SetLocalPosition({0.f, 6.4f, -12.8f});
  rig->transform().SetLocalEulerAngles({25.f, 0.f, 0.f});
  GameObject* cam = scene.CreateObject("Main Camera", rig);
  auto* camera = cam->AddComponent<Camera>();
  camera->fieldOfView = 46.f;
  cam->AddComponent<GradientSky>();
  auto* shake = cam->AddComponent<AnimatorComponent>();
  shake->SetController(CameraShakeController());

  GameObject* sun = scene.CreateObject("Directional Light");
  sun->transform().SetLocalEulerAngles({50.f, -30.f, 0.f});
  sun->AddComponent<DirectionalLight>();

  GameObject* bg = scene.CreateObject("Background");
  bg->AddComponent<Background>()->_backgrounds = SkyThemes();

  // --- UI ---
  GameObject* canvas = uib::Canvas(scene, "Canvas", 0);

  // Positions are offsets from an anchor given as a fraction of the parent, with y growing
  // downwards: {0.5, 0} is the top centre, and near a bottom anchor a negative y moves a node up
  // into view. The optional last pair is the node's own pivot.
  GameObject* top = uib::Node(canvas, "TopBar", {0.5f, 0.f}, {0, 0}, {540, 150}, {0.5f, 0.f});
  GameObject* levelText = uib::Node(top, "CurLevelText", {0.5f, 0.f}, {0, 78}, {300, 56});
  Text* curLevelText = uib::Label(levelText, "Level 1", 44);
  curLevelText->outlineColor = Hex(0x1d3557, 0.5f);
  curLevelText->outlineWidth = 2.f;

  GameObject* gems = uib::Node(top, "GemsPanel", {1.f, 0.f}, {-92, 34}, {160, 50});
  // Panels that are only for show opt out of raycasts, so they don't swallow presses meant for
  // something else.
  uib::Panel(gems, Hex(0x1d3557, 0.55f), 25.f)->raycastTarget = false;
  GameObject* gemIcon = uib::Node(gems, "GemIcon", {0.f, 0.5f}, {28, 0}, {40, 40});
  uib::Panel(gemIcon, Hex(0x4dd9ff), 0, "gem")->raycastTarget = false;
  GameObject* gemsText = uib::Node(gems, "GemsTotal", {0.5f, 0.5f}, {18, 0}, {110, 44});
  Text* gemsTotal = uib::Label(gemsText, "0", 32, {1, 1, 1, 1}, Text::Align::Center);

  Button* settings = uib::ButtonNode(top, "SettingsButGO", {0.f, 0.f}, {50, 34}, {64, 64}, Hex(0x1d3557, 0.55f), "settings", "");
  settings->gameObject()->SetActive(false);  // no settings panel to open yet
  Button* restart = uib::ButtonNode(top, "InGameRestartButGO", {1.f, 0.f}, {-46, 104}, {64, 64}, Hex(0x1d3557, 0.55f), "restart", "");
  GameObject* bottom = uib::Node(canvas, "BottomBar", {0.5f, 1.f}, {0, 0}, {540, 120}, {0.5f, 1.f});
  Button* shop = uib::ButtonNode(bottom, "ShopButGO", {0.f, 1.f}, {60, -60}, {76, 76}, Hex(0xff9f1c), "shop", "");
  shop->gameObject()->SetActive(false);  // no shop scene to open yet

  // Hearts, shown while a lives booster runs.
  GameObject* hearts = uib::Node(canvas, "HeartsPanel", {0.5f, 0.f}, {0, 150}, {210, 64});
  uib::Panel(hearts, Hex(0x1d3557, 0.45f), 32.f)->raycastTarget = false;
  std::vector<Ref<GameObject>> heartObjects;
  for (int i = 0; i < 3; ++i) {
    // Offsets come out as -62, 0 and 62, which centres the row, and the hearts enter the list from
    // left to right. Health receives the list in that order.
    GameObject* h = uib::Node(hearts, "Heart" + std::to_string(i), {0.5f, 0.5f}, {-62.f + 62.f * i, 0}, {50, 50});
    uib::Panel(h, Hex(0xff4d6d), 0, "heart")->raycastTarget = false;
    heartObjects.push_back(h);
  }
  hearts->SetActive(false);

  // Gems multiplier, left side.
  GameObject* multRoot = uib::Node(canvas, "GemsMultiplierRoot", {0.f, 0.f}, {70, 230}, {120, 120});
  Button* mult5 = uib::ButtonNode(multRoot, "multiplier5minBut", {0.5f, 0.f}, {0, 34}, {110, 56}, Hex(0x7b2cbf), "", "x2 5m");
  Button* mult15 = uib::ButtonNode(multRoot, "multiplier15minBut", {0.5f, 0.f}, {0, 96}, {110, 56}, Hex(0x7b2cbf), "", "+15m");
  mult15->gameObject()->SetActive(false);
  // Shares the place of the 5-minute button, {0, 34}, so the two have to be shown in turn: the
  // button starts visible and the timer hidden.
  GameObject* multTimer = uib::Node(multRoot, "multiplierTimerGO", {0.5f, 0.f}, {0, 34}, {110, 50});
  uib::Panel(multTimer, Hex(0x1d3557, 0.55f), 25.f)->raycastTarget = false;
  GameObject* multTimeText = uib::Stretch(multTimer, "GemsMultiplierTime");
  Text* multTime = uib::Label(multTimeText, "0:00", 30);
  multTimer->SetActive(false);

  // Win screen.
  GameObject* winDim = uib::Stretch(canvas, "BG");
  // Starts fully transparent as well as inactive, so showing it takes both activation and a change
  // of alpha.
  Image* winBG = uib::Panel(winDim, {0, 0, 0, 0});
  winBG->raycastTarget = false;
  winDim->SetActive(false);
  static const char* const kPraise[] = {"PERFECT!", "AWESOME!", "GREAT!", "SUPERB!", "BRILLIANT!"};
  GameObject* perfect = uib::Node(canvas, "PerfectText", {0.5f, 0.25f}, {0, 0}, {480, 110});
  // The 5 is the length of kPraise and has to change with it. The word is drawn while the scene is
  // built, not at the win, so adding or dropping a draw here also shifts the later results of the
  // same random generator.
  Text* perfectLabel = uib::Label(perfect, kPraise[Random::Range(0, 5)], 78, Hex(0xffd166));
  perfectLabel->outlineColor = Hex(0xb5179e);
  perfectLabel->outlineWidth = 5.f;
  // Hidden by zero scale while the object stays active, so growing the scale is enough to show it.
  perfect->transform().SetLocalScale(glm::vec3(0.f));

  GameObject* bonus = uib::Node(canvas, "BonusGO", {0.5f, 0.42f}, {0, 0}, {440, 170});
  uib::Panel(bonus, Hex(0xffffff, 0.92f), 28.f)->shadow = 10.f;
  GameObject* bonusIcon = uib::Node(bonus, "icon", {0.f, 0.5f}, {70, -10}, {90, 90});
  Image* iconImg = uib::Panel(bonusIcon, Hex(0x8d99ae), 0, "lock");
  // Lies exactly over the lock icon, same anchor, offset and size. With alpha 0 the lock is what
  // shows until this image is made opaque.
  GameObject* bonusImgGO = uib::Node(bonus, "BonusImg", {0.f, 0.5f}, {70, -10}, {90, 90});
  Image* bonusImg = uib::Panel(bonusImgGO, Hex(0xff9f1c), 0, "");
  bonusImg->color.a = 0;
  GameObject* bonusTitle = uib::Node(bonus, "BonusTitle", {0.5f, 0.f}, {40, 32}, {300, 40});
  uib::Label(bonusTitle, "NEW BOOSTER", 28, Hex(0x1d3557));
  GameObject* sliderFrame = uib::Node(bonus, "SliderRT", {0.5f, 0.5f}, {60, 20}, {280, 44});
  uib::Panel(sliderFrame, Hex(0xd9e2ec), 22.f);
  GameObject* sliderFill = uib::Stretch(sliderFrame, "Slider");
  Image* slider = uib::Panel(sliderFill, Hex(0x06d6a0), 22.f);
  // The bar grows by its fill and not by its width: fillAmount runs from 0 to 1, so 0.4 shows the
  // left two fifths of the frame.
  slider->fillMethod = Image::Fill::Horizontal;
  slider->fillAmount = 0;
  GameObject* sliderPct = uib::Stretch(sliderFrame, "SliderPercent");
  Text* sliderPercent = uib::Label(sliderPct, "0%", 28, Hex(0x1d3557));
  auto* bonusAnim = bonus->AddComponent<AnimatorComponent>();
  bonusAnim->SetController(BoosterRevealController());
  bonusAnim->SetEnabled(false);  // the win sequence enables it when a booster is reached
  bonus->SetActive(false);

  GameObject* gemsLevel = uib::Node(canvas, "GemsForTheLevel", {0.5f, 0.56f}, {0, 0}, {360, 80});
  Text* gemsForLevel = uib::Label(gemsLevel, "+0", 64, Hex(0x4dd9ff));
  gemsForLevel->outlineColor = Hex(0x1d3557, 0.8f);
  gemsForLevel->outlineWidth = 4.f;
  gemsLevel->SetActive(false);

  Button* x3 = uib::ButtonNode(canvas, "x3RewardButRT", {0.5f, 0.68f}, {0, 0}, {380, 110}, Hex(0x06d6a0), "", "x3 REWARD");
  // Hidden twice, by zero scale and by being inactive, so it needs both undone before it can be
  // seen.
  x3->gameObject()->transform().SetLocalScale(glm::vec3(0.f));
  x3->gameObject()->SetActive(false);
  Button* noThanks = uib::ButtonNode(canvas, "NoThanks", {0.5f, 0.8f}, {0, 0}, {260, 64}, Hex(0x1d3557, 0.5f), "", "No, thanks");
  noThanks->gameObject()->SetActive(false);
  // Has the same anchor as the "No, thanks" button, so only one of them should be active at a
  // time. Both are bound to LoadNextLevel below.
  Button* next = uib::ButtonNode(canvas, "NextBut", {0.5f, 0.8f}, {0, 0}, {300, 96}, Hex(0xff9f1c), "play", "");
  next->gameObject()->SetActive(false);

  // Fail screen.
  GameObject* failDim = uib::Stretch(canvas, "EndGameBG");
  Image* endGameBG = uib::Panel(failDim, {0, 0, 0, 0});
  failDim->SetActive(false);
  GameObject* failText = uib::Node(canvas, "LevelFailedText", {0.5f, 0.38f}, {0, 0}, {480, 100});
  Text* failLabel = uib::Label(failText, "LEVEL FAILED", 64, Hex(0xff4d6d));
  failLabel->outlineColor = Hex(0xffffff, 0.9f);
  failLabel->outlineWidth = 4.f;
  failText->SetActive(false);
  Button* restartBut = uib::ButtonNode(canvas, "RestartBut", {0.5f, 0.58f}, {0, 0}, {300, 100}, Hex(0xff9f1c), "restart", "");
  restartBut->gameObject()->SetActive(false);

  // Tap-to-start overlay over everything else of the play screen.
  GameObject* tap = uib::Stretch(canvas, "TapToStart");
  // Invisible, yet it keeps its raycast target on: this stretched panel is the area that makes a
  // press anywhere on the canvas count for the start button.
  uib::Panel(tap, {0, 0, 0, 0});
  GameObject* tapText = uib::Node(tap, "TapToStartText", {0.5f, 0.68f}, {0, 0}, {460, 70});
  Text* tt = uib::Label(tapText, "TAP TO START", 46);
  tt->outlineColor = Hex(0x1d3557, 0.6f);
  tt->outlineWidth = 3.f;
  Button* tapButton = tap->AddComponent<Button>();

  // --- cannon ---
  GameObject* cannonGO = scene.CreateObject("Cannon");
  // The z here is repeated in the recoil clip's posZ keys; change both together.
  cannonGO->transform().SetLocalPosition({0.f, 0.8f, -6.95f});
  GameObject* cannonParent = scene.CreateObject("CannonParent", cannonGO);
  // The model scale sits on this child because the recoil clip writes the scale of the cannon
  // object itself. The two multiply: at the peak of a kick the model is 1.06 * 0.75 = 0.795 of its
  // size.
  cannonParent->transform().SetLocalScale(glm::vec3(0.75f));
  auto* cannon = cannonGO->AddComponent<Cannon>();
  cannon->CannonParent = cannonParent;
  for (int i = 0; i < kCannonCount; ++i) {
    cannon->CannonModels[static_cast<size_t>(i)] = "Prefabs/Cannons/Cannon_" + std::to_string(i);
    cannon->CannonBalls[static_cast<size_t>(i)] = "Prefabs/Projectiles/Ball_Cannon" + std::to_string(i);
    // The muzzle hangs on the cannon and not on CannonParent, so it follows the recoil but its 0.6
    // offset is not shrunk by the 0.75 model scale.
    GameObject* muzzle = scene.CreateObject("CannonPS" + std::to_string(i), cannonGO);
    muzzle->transform().SetLocalPosition({0.f, 0.f, 0.6f});
    ParticleSystem* flash = fx::AddLeavePuff(muzzle);
    // Without this every cannon's flash would go off as soon as the scene starts. The effect is
    // the one that the BallLeave template uses, so size and speed are adjusted on this instance
    // and not in the shared function.
    flash->playOnAwake = false;
    flash->startSize = FloatRange(0.12f, 0.28f);
    flash->startSpeed = FloatRange(0.6f, 1.6f);
    cannon->CannonPS[static_cast<size_t>(i)] = muzzle;
  }
  // Casts the index to BoosterType, so the enum values must run from 0 to kBoosterTypeCount - 1
  // without gaps.
  for (int t = 0; t < kBoosterTypeCount; ++t)
    cannon->BoosterProjectiles[static_cast<size_t>(t)] = ProjectilePath(static_cast<BoosterType>(t));
  // Nine hit effects (templates from tools/make_prefabs.py), each a pool of four reusable bursts.
  GameObject* hits = scene.CreateObject("HitEffects");
  for (int g = 0; g < 9; ++g) {
    GameObject* group = scene.CreateObject("HitEffect" + std::to_string(g), hits);
    for (int k = 0; k < 4; ++k) {
      // All 36 bursts are instantiated while the scene is built, so a hit can reuse one instead of
      // loading a prefab during play.
      GameObject* fxGO = Resources::Instantiate("Prefabs/Effects/Hit" + std::to_string(g), group);
      fxGO->name = "Hit" + std::to_string(k);
      fxGO->SetActive(false);
    }
    // The group is off as well as its bursts; a burst appears only when both are active.
    group->SetActive(false);
    cannon->HitEffects.push_back(group);
  }
  for (int p = 0; p < kPerkCount; ++p) {
    // The same index names a perk's two icons, for example "perk_2" and "perk_2_minus", so the
    // arrays must stay in step.
    cannon->PositivePerks[static_cast<size_t>(p)] = "perk_" + std::to_string(p);
    cannon->NegativePerks[static_cast<size_t>(p)] = "perk_" + std::to_string(p) + "_minus";
  }
  GameObject* shield = scene.CreateObject("ShieldSafeAnim", cannonGO);
  fx::AddGlassHitSparks(shield)->startColor = Hex(0x4cc9f0);
  shield->SetActive(false);
  cannon->ShieldSafeAnim = shield;

  // Perk badges: row n-1 holds n icons in its children 1..n.
  GameObject* badges = uib::Node(canvas, "PerkBadges", {0.5f, 1.f}, {0, -150}, {400, 60});
  for (int n = 1; n <= 7; ++n) {
    GameObject* row = uib::Node(badges, "PerkRow" + std::to_string(n), {0.5f, 0.5f}, {0, 0}, {400, 60});
    // Has to be created before the icons: it takes child slot 0, which is why the icons start at
    // child 1. Its width follows the row, 56 * 3 + 12 = 180 for three icons.
    uib::Node(row, "Frame", {0.5f, 0.5f}, {0, 0}, {56.f * n + 12, 60});
    for (int k = 0; k < n; ++k) {
      // Icons are 56 apart and centred on the row: for n = 3 the offsets are -56, 0 and 56, for n
      // = 2 they are -28 and 28.
      GameObject* ic = uib::Node(row, "PerkIcon" + std::to_string(k), {0.5f, 0.5f},
                                 {-28.f * (n - 1) + 56.f * k, 0}, {48, 48});
      uib::Panel(ic, Hex(0xffffff), 12.f, "")->raycastTarget = false;
    }
    row->SetActive(false);
    cannon->perksBadges.push_back(row);
  }
  // The machine-gun magazine and its reload countdown, beside the cannon.
  GameObject* gunRoot = uib::Node(canvas, "MachineGunTypeCountRoot", {0.5f, 1.f}, {150, -70}, {120, 56});
  uib::Panel(gunRoot, Hex(0x1d3557, 0.55f), 28.f)->raycastTarget = false;
  GameObject* gunCount = uib::Stretch(gunRoot, "MachineGunTypeBulletsCount");
  Text* bullets = uib::Label(gunCount, "5", 34);
  // Fills the same area as the bullet count, so the countdown starts hidden and the two texts
  // should not be shown together.
  GameObject* reloadRoot = uib::Stretch(gunRoot, "MachineGunTypeReloadRootGO");
  GameObject* reloadText = uib::Stretch(reloadRoot, "MachineGunTypeReloadTime");
  Text* reload = uib::Label(reloadText, "0", 30, Hex(0xffd166));
  reloadRoot->SetActive(false);
  gunRoot->SetActive(false);
  cannon->MachineGunTypeBulletsCount = bullets;
  cannon->MachineGunTypeReloadTime = reload;
  cannon->MachineGunTypeReloadRootGO = reloadRoot;
  cannon->MachineGunTypeCountRoot = gunRoot;
  // The perk info panel: banner n-1 for n perks, one line each.
  GameObject* info = uib::Stretch(canvas, "PercsInfoBG");
  uib::Panel(info, Hex(0x000000, 0.55f));
  auto* perkPanel = info->AddComponent<PerkPanel>();
  // The button sits on the full-screen panel itself, so a press on the dimmed area closes it.
  info->AddComponent<Button>()->Bind(info, "PerkPanel", "Close");
  for (int n = 1; n <= 7; ++n) {
    // The height leaves equal margins around the lines: for n = 3 it is 250, with lines centred at
    // 55, 125 and 195, so the last is 55 from the bottom like the first from the top.
    GameObject* banner = uib::Node(info, "PerksBanner" + std::to_string(n), {0.5f, 0.5f}, {0, 0}, {470, 70.f * n + 40});
    uib::Panel(banner, Hex(0xffffff, 0.95f), 26.f)->shadow = 10.f;
    for (int k = 0; k < n; ++k) {
      GameObject* line = uib::Node(banner, "PerkImg" + std::to_string(k), {0.f, 0.f}, {50, 55.f + 70.f * k}, {52, 52});
      Image* img = uib::Panel(line, Hex(0xffffff), 14.f, "");
      // The line starts right of its icon and wraps inside the banner.
      GameObject* label = uib::Node(line, "PerkText", {1.f, 0.5f}, {14, 0}, {370, 66}, {0.f, 0.5f});
      // The icon ends at 50 + 26 = 76, the text starts 14 further at 90 and may run to 460, which
      // stays inside the 470 wide banner. A wider label or icon needs the sum redone.
      uib::Label(label, "", 22, Hex(0x1d3557), Text::Align::Left)->wrap = true;
      (void)img;
    }
    banner->SetActive(false);
    perkPanel->PerksBannersList.push_back(banner);
  }
  info->SetActive(false);
  cannon->PercsInfoBG = info;
  // A small control beside the badges opens the perk panel of the cannon in use.
  Button* infoBut = uib::ButtonNode(canvas, "PerksInfoBut", {0.5f, 1.f}, {-150, -70}, {56, 56}, Hex(0x1d3557, 0.55f), "", "i");
  // The button stands on the canvas and not inside the panel, because the panel is inactive until
  // opened and would hide its own opener.
  infoBut->Bind(info, "PerkPanel", "ShowCurrent");
  auto* recoil = cannonGO->AddComponent<AnimatorComponent>();
  // The animator is on the cannon's root object, so model and muzzle flashes kick back together.
  recoil->SetController(CannonRecoilController());

  // Confetti at a win.
  GameObject* confetti = scene.CreateObject("FinishPS");
  confetti->transform().SetLocalPosition({0.f, 7.f, 4.f});
  fx::AddConfetti(confetti);

  // --- services: the run-wide object, made by the first scene ---
  Services::Get();
  // Added after the Services::Get() call, so the run-wide object already exists when this and the
  // components below are created.
  scene.CreateObject("ReviveWindow")->AddComponent<ReviveWindow>();
  auto* health = scene.CreateObject("Health")->AddComponent<Health>();
  health->_root = hearts;
  health->_hearts = heartObjects;

  // --- controller ---
  GameObject* mgr = scene.CreateObject("UiManager");
  auto* ui = mgr->AddComponent<UiManager>();
  auto* hud = canvas->AddComponent<PlayHud>();
  hud->CurLevelText = curLevelText;
  hud->GemsTotal = gemsTotal;
  hud->TapToStart = tap;
  hud->InGameRestartButGO = restart->gameObject();
  hud->ShopButGO = shop->gameObject();
  hud->SettingsButGO = settings->gameObject();
  ui->Hud = hud;
  ui->camera = camera;
  ui->BlockMeshes = {"box", "box", "box", "box", "box", "box", "box", "box", "box"};
  ui->FinishPS = confetti;
  // Lives on the dim node that was switched off above, as WinScreen does on its own; UiManager is
  // handed direct pointers to both.
  auto* fail = failDim->AddComponent<FailScreen>();
  fail->RestartBut = restartBut->gameObject();
  fail->EndGameBG = endGameBG;
  fail->LevelFailedText = failText;
  ui->Fail = fail;
  auto* gm = multRoot->AddComponent<GemsMultiplier>();
  gm->multiplier5minBut = mult5->gameObject();
  gm->multiplier15minBut = mult15->gameObject();
  gm->multiplierTimerGO = multTimer;
  gm->GemsMultiplierTime = multTime;
  ui->Multiplier = gm;
  auto* win = winDim->AddComponent<WinScreen>();
  win->PerfectText = perfect->GetComponent<RectTransform>();
  win->GemsForTheLevel = gemsForLevel;
  win->BG = winBG;
  win->BonusGO = bonus;
  win->BonusImg = bonusImg;
  win->BonuseSprites = {"magnet", "grenade", "machinegun", "bigball", "shield"};
  // Holds the same names in the same order as BonuseSprites, so one index gives a booster's
  // coloured and grey pictures. Add or reorder entries in both.
  win->hidenBoostes = {"magnet", "grenade", "machinegun", "bigball", "shield"};  // drawn grey in `icon`
  win->icon = iconImg;
  win->SliderRT = sliderFrame->GetComponent<RectTransform>();
  win->Slider = slider;
  win->SliderPercent = sliderPercent;
  win->x3RewardButRT = x3->gameObject()->GetComponent<RectTransform>();
  win->NoThanks = noThanks->gameObject();
  win->NextBut = next->gameObject();
  ui->Win = win;
  // This is the camera object that carries the shake animator, not the rig, which has none.
  ui->CameraAnim = cam;

  // Component and method are looked up by name, so the compiler does not notice a renamed
  // UiManager handler; these strings have to be changed with it.
  x3->Bind(mgr, "UiManager", "Getx3Reward");
  noThanks->Bind(mgr, "UiManager", "LoadNextLevel");
  next->Bind(mgr, "UiManager", "LoadNextLevel");
  restartBut->Bind(mgr, "UiManager", "RestartButFunc");
  mult5->Bind(mgr, "UiManager", "GemsMult5Mins");
  mult15->Bind(mgr, "UiManager", "GemsMult15Mins");

  tapButton->Bind(mgr, "UiManager", "GameStart");
  restart->Bind(mgr, "UiManager", "RestartButFunc");
  // Passes kCannonShop as the argument of ChangeScene. The button was made inactive above, so this
  // binding can't be triggered by a press until something activates it.
  shop->Bind(mgr, "UiManager", "ChangeScene", kCannonShop);
}

// Builds the canvas on which a booster flies in. It is created at the scene root and then moved
// under the parent, keeping its local values; with a null parent it stays at the root. Its order
// of 5 against 0 for the main canvas keeps the two apart in sorting.
static GameObject* BuildBoostersCanvas(Scene& scene, GameObject* parent) {
  GameObject* root = uib::Canvas(scene, "BoostersCanvas", 5);
  if (parent) root->transform().SetParent(&parent->transform(), false);
  root->GetComponent<gf::Canvas>()->mode = gf::Canvas::Mode::CameraSpace;
  // Centred 120 to the right of the canvas edge and 110 wide, so its left side starts 65 outside
  // the visible area.
  GameObject* fly = uib::Node(root, "FlyBooster", {1.f, 0.5f}, {120, 0}, {110, 110});
  fly->SetActive(false);
  auto* b = root->AddComponent<Boosters>();
  b->_flyBoosterObject = fly;
  return root;
}

// Makes an empty object and lets `add` put the particle system on it. The returned system is
// dropped because the builder has to return the object; a null parent is passed on to CreateObject
// as it is.
static GameObject* BuildEffect(Scene& scene, GameObject* parent, const char* name, ParticleSystem* (*add)(GameObject*)) {
  GameObject* go = scene.CreateObject(name, parent);
  add(go);
  return go;
}

// Has to run before the first request for one of these paths. The strings are the lookup keys, so
// they must match the callers' spelling exactly. The two effect lambdas capture nothing and only
// fit BuildEffect to the builder's scene-and-parent signature.
void RegisterTemplates() {
  Resources::RegisterBuilder("Tools/BoostersCanvas", BuildBoostersCanvas);
  Resources::RegisterBuilder("Prefabs/Effects/BallLeave",
                             [](Scene& s, GameObject* p) { return BuildEffect(s, p, "BallLeave", fx::AddLeavePuff); });
  Resources::RegisterBuilder("Prefabs/Effects/Explosion",
                             [](Scene& s, GameObject* p) { return BuildEffect(s, p, "Explosion", fx::AddGrenadeExplosion); });
}
