#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/PrefsKeys.h"

// What the shops share: items open one by one in a fixed order, and a stored count says how
// many positions of that order are open.
namespace open_order {

// The stored count of open positions, kept within 1..most.
inline int Opened(keys::IntKey count, int most) { return std::clamp(prefs::Get(count), 1, most); }

// Where `item` stands among the first `searched` entries of the order; 0 when it is not among
// them (so an item outside the order is treated as the first, always open).
inline int Position(const std::vector<int>& order, int item, int searched) {
  int pos = 0;
  for (int p = 0; p < searched && static_cast<size_t>(p) < order.size(); ++p)
    if (order[static_cast<size_t>(p)] == item) pos = p;
  return pos;
}

// Whether a press on `item` may choose it: its position among the searched entries is open.
inline bool MayChoose(const std::vector<int>& order, int item, int searched, int opened) {
  return Position(order, item, searched) <= opened - 1;
}

// Whether `item` is one of the first `opened` entries.
inline bool IsOpen(const std::vector<int>& order, int item, int opened) {
  for (int p = 0; p < opened && static_cast<size_t>(p) < order.size(); ++p)
    if (order[static_cast<size_t>(p)] == item) return true;
  return false;
}

// Calls f(item) for each of the first `opened` entries, in order.
template <class F>
void ForEachOpen(const std::vector<int>& order, int opened, F f) {
  for (int p = 0; p < opened && static_cast<size_t>(p) < order.size(); ++p) f(order[static_cast<size_t>(p)]);
}

}  // namespace open_order
