/*
 * Registers the shop scenes' behaviours through their Describe methods; ItemShop is not in the
 * list because its two derived shops register its fields themselves.
 */
#include "shop/ShopTypes.h"

#include "shop/CoinClink.h"
#include "shop/CoinPusher.h"
#include "shop/CoinPusherTrigger.h"
#include "shop/Shaker.h"
#include "shop/CubesShop.h"
#include "shop/ItemShop.h"
#include "shop/Shop.h"
#include "shop/UiModel.h"

void RegisterShopTypes() {
  CoinPusher::Describe();
  CoinClink::Describe();
  CoinPusherTrigger::Describe();
  Shaker::Describe();
  Shop::Describe();
  ShopHits::Describe();
  ShopTrails::Describe();
  CubesShop::Describe();
  UiModel::Describe();
}
