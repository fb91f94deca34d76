/*
 * Fills and shows the panel of a cannon's perks. Show hides every child, fills the banner that
 * fits the number of perks and pops it in. The two controls go through the current Cannon, which
 * holds the pictures and the reference to the panel.
 */
#include "shooting/PerkPanel.h"

#include "platform/ui/Ui.h"
#include "shooting/Cannon.h"

using namespace gf;

void PerkPanel::Show(const std::vector<PerkEntry>& list, const std::array<std::string, kPerkCount>& positive,
                     const std::array<std::string, kPerkCount>& negative) {
  // The earlier pop is ended first so that it cannot go on scaling a banner while the new one
  // runs.
  pop_.Kill(true);
  for (Transform* c : transform().children()) c->gameObject()->SetActive(false);
  gameObject()->SetActive(true);
  size_t n = list.size();
  if (n == 0 && NoPerksBanner) {
    NoPerksBanner->SetActive(true);
    pop_ = tween::ScaleFrom(NoPerksBanner.Get(), glm::vec3(0.85f), glm::vec3(1.f), 0.18f).SetEase(Ease::OutBack);
    return;
  }
  // The zero test also covers a missing NoPerksBanner and keeps n - 1 from wrapping.
  if (n == 0 || n > PerksBannersList.size() || !PerksBannersList[n - 1]) return;
  GameObject* banner = PerksBannersList[n - 1].Get();
  banner->SetActive(true);
  size_t k = 0;
  for (Transform* line : banner->transform().children()) {
    auto* img = line->gameObject()->GetComponent<Image>();
    // Children without an Image use up no perk, so k counts filled lines only.
    if (!img) continue;
    if (k >= n) break;
    auto j = static_cast<size_t>(list[k].perk);
    img->picture = list[k].value > 0 ? positive[j] : negative[j];
    if (line->childCount() > 0)
      if (auto* t = line->GetChild(0)->gameObject()->GetComponent<Text>()) t->Set(perks::InfoMessage(list[k]));
    ++k;
  }
  pop_ = tween::ScaleFrom(banner, glm::vec3(0.85f), glm::vec3(1.f), 0.18f).SetEase(Ease::OutBack);
}

void PerkPanel::Close() {
  pop_.Kill(true);
  gameObject()->SetActive(false);
}

void PerkPanel::ShowCurrent() {
  if (Cannon* c = Cannon::instance.Get()) c->ShowPerksInfo(c->CurCannon);
}

// No loop arises, since ClosePercsWindow calls Close and not this method.
void PerkPanel::CloseByControl() {
  if (Cannon* c = Cannon::instance.Get()) c->ClosePercsWindow();
  else Close();
}

void PerkPanel::Describe() {
  RegisterType<PerkPanel>("PerkPanel")
      .Field("PerksBannersList", &PerkPanel::PerksBannersList)
      .Field("NoPerksBanner", &PerkPanel::NoPerksBanner)
      .Op("ShowCurrent", &PerkPanel::ShowCurrent)
      .Op("Close", &PerkPanel::CloseByControl);
}
