#include "platform/scene/FrameLoop.h"

#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/core/MainThread.h"
#include "platform/time/Time.h"

namespace gf {

void FrameLoop::Step(float unscaledDelta, const std::function<void()>& input, const std::function<void()>& render) {
  Scene::SetCurrent(&scene_);
  ++Time::frameCount;
  Time::unscaledDeltaTime = unscaledDelta;
  Time::unscaledTime += unscaledDelta;
  Time::deltaTime = unscaledDelta * Time::timeScale;
  Time::time += Time::deltaTime;

  // 1. Input (pointer, UI raycast, button clicks), then what the outside services report.
  if (input) input();
  MainThread::Pump();
  // 2. Fixed steps in game time; a time scale of 0 means none.
  accumulator_ += Time::deltaTime;
  const double step = Time::fixedDeltaTime;
  while (step > 0 && accumulator_ + 1e-9 >= step) {
    accumulator_ -= step;
    Time::fixedTime += step;
    scene_.RunFixedStep(Time::fixedDeltaTime);
  }
  // 3-6.
  scene_.RunStarts();
  scene_.RunUpdate();
  scene_.RunSystems(Time::deltaTime);
  scene_.RunLateUpdate();
  // 7.
  if (render) render();
  // 8.
  scene_.RunEndOfFrame();
  if (SceneManager::LoadPending()) {
    accumulator_ = 0;
    SceneManager::ProcessPendingLoad(scene_);
  }
}

}  // namespace gf
