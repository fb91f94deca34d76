#include "platform/core/MainThread.h"

#include <algorithm>
#include <vector>

#include "platform/context/Context.h"
#include "platform/time/Time.h"

namespace gf {
namespace {
struct Item {
  double due;
  long frame;  // the frame it was posted in
  long order;
  std::function<void()> fn;
};
struct State {
  std::vector<Item> items;
  long order = 0;
  bool held = false;
};
// Each context hears its own services.
State& S() { return Context::Of<State>(); }
}  // namespace

void MainThread::Post(std::function<void()> fn, double delaySeconds) {
  State& s = S();
  s.items.push_back(Item{Time::unscaledTime + delaySeconds, Time::frameCount, ++s.order, std::move(fn)});
}

void MainThread::Pump() {
  State& s = S();
  if (s.held) return;
  std::vector<Item> due;
  for (size_t i = 0; i < s.items.size();) {
    const Item& it = s.items[i];
    if (it.frame < Time::frameCount && it.due <= Time::unscaledTime + 1e-9) {
      due.push_back(std::move(s.items[i]));
      s.items.erase(s.items.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // In the order they were due, ties in the order they were posted.
  std::stable_sort(due.begin(), due.end(), [](const Item& a, const Item& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (auto& it : due) it.fn();
}

size_t MainThread::Pending() { return S().items.size(); }
void MainThread::Clear() {
  S().items.clear();
  S().held = false;
}
void MainThread::Hold(bool held) { S().held = held; }

}  // namespace gf
