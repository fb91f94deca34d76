/*
 * Shows a model from the scene's world where a UI rectangle lies, by placing it in front of the
 * main camera. Awake makes the model, which is then shown, hidden and destroyed along with this
 * component. LateUpdate moves it to the rectangle again and, when Replay is above 0, restarts its
 * particles at that interval.
 */
#include "shop/UiModel.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/Types.h"
#include "platform/scene/Visuals.h"
#include "platform/time/Time.h"
#include "platform/ui/Ui.h"

using namespace gf;

void UiModel::Awake() {
  if (Model.empty()) {
    log::Error("UiModel on ", gameObject()->Path(), ": no model");
    return;
  }
  model_ = Resources::Instantiate(Model);
  model_->SetActive(isActiveAndEnabled());
}

void UiModel::OnEnable() {
  sinceReplay_ = Replay;  // an effect plays as soon as it shows
  if (GameObject* m = model_.Get()) {
    m->SetActive(true);
    Follow();
  }
}

void UiModel::OnDisable() {
  if (GameObject* m = model_.Get()) m->SetActive(false);
}

void UiModel::OnDestroy() {
  if (GameObject* m = model_.Get()) Destroy(m);
}

void UiModel::LateUpdate() {
  Follow();
  if (Replay <= 0 || !model_) return;
  // Unscaled time, so replays keep their pace when game time is slowed or stopped.
  sinceReplay_ += Time::unscaledDeltaTime;
  if (sinceReplay_ < Replay) return;
  sinceReplay_ = 0;
  // An effect that hides itself when it ends is shown again for its next play.
  model_->SetActive(isActiveAndEnabled());
  if (auto* ps = model_->GetComponent<ParticleSystem>()) ps->Play(true);
}

void UiModel::Follow() {
  GameObject* m = model_.Get();
  Camera* cam = Camera::Main();
  auto* rect = gameObject()->GetComponent<RectTransform>();
  if (!m || !cam || !rect) return;
  UiRect r = rect->ScreenRect();
  glm::vec2 own = glm::max(rect->sizeDelta, glm::vec2(1e-3f));
  // A rectangle 200 wide drawn 300 wide gives 1.5; the minimum above keeps a zero width from
  // dividing by 0.
  float grow = (r.max.x - r.min.x) / own.x;
  glm::vec2 centre = (r.min + r.max) * 0.5f + Offset * grow;
  const glm::vec2 ui = UiScreen::Size();
  const float aspect = UiScreen::Aspect();
  // UI y grows downwards and view y upwards, so y is flipped.
  glm::vec2 view{centre.x / ui.x, 1.f - centre.y / ui.y};
  glm::vec3 at = cam->ViewToWorld(view, Depth, aspect);
  // The visible height at Depth divided by the UI height: with a field of 60 degrees, Depth 10 and
  // 960 UI units, about 11.55 / 960 = 0.012.
  float worldPerUi = 2.f * Depth * std::tan(glm::radians(cam->FieldOfView(aspect)) * 0.5f) / ui.y;
  Transform& t = m->transform();
  // Turned to face the camera, so a model off the middle of the screen is seen as in the middle.
  glm::quat facing = LookRotation(at - cam->transform().position(), cam->transform().rotation() * glm::vec3(0, 1, 0));
  // Rotation, in degrees, turns the model in its own frame before it is faced to the camera.
  t.SetPositionAndRotation(at, facing * glm::quat(glm::radians(Rotation)));
  // A Size of 0 or less leaves the model's own scale.
  if (Size > 0) t.SetLocalScale(glm::vec3(Size * grow * worldPerUi));
}

void UiModel::Describe() {
  RegisterType<UiModel>("UiModel")
      .Field("Model", TemplateField(&UiModel::Model))
      .Field("Size", &UiModel::Size)
      .Field("Depth", &UiModel::Depth)
      .Field("Rotation", &UiModel::Rotation)
      .Field("Offset", &UiModel::Offset)
      .Field("Replay", &UiModel::Replay);
}
