/*
 * Decides when the fail screen offers the demonstration and starts it for the current layout; both
 * refuse while Demonstration is set or their hook is unset.
 */
#include "level/ShowMeOffer.h"

#include "level/FailedAttempts.h"
#include "level/UiManager.h"

bool ShowMeOffer::Due(int layout) {
  return !Demonstration && FailedAttempts::Here() >= SHOW_ME_AFTER && HasDemonstration && HasDemonstration(layout);
}

void ShowMeOffer::ShowMe() {
  UiManager* ui = UiManager::instance.Get();
  if (ui && StartDemonstration && !Demonstration) StartDemonstration(ui->layoutIndex());
}

void ShowMeOffer::Describe() { gf::RegisterType<ShowMeOffer>("ShowMeOffer").Op("ShowMe", &ShowMeOffer::ShowMe); }
