#include "level/ReviveWindow.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Types.h"

using namespace gf;

void ReviveWindow::Show(std::function<void(bool)> callback) {
  Showed = true;
  Opened = true;
  callback_ = std::move(callback);
}

void ReviveWindow::ForceHide() {
  Opened = false;
  callback_ = nullptr;
}

void ReviveWindow::Describe() { RegisterType<ReviveWindow>("ReviveWindow").Op("ForceHide", &ReviveWindow::ForceHide); }
