/*
 * Records panels, pictures and text as commands in call order, each stamped with the group alpha
 * in force at that moment, so later pushes and pops leave recorded commands unchanged.
 */
#include "platform/render/UiList.h"

#include <algorithm>
#include <stdexcept>

namespace gf::render {

void UiList::Panel(const Rect& r, const PanelStyle& s) {
  Command c{Kind::Panel, r, GroupAlpha(), s, {}, {}, {}};
  commands_.push_back(std::move(c));
}

void UiList::Picture(const Rect& r, std::string id, const PictureStyle& s) {
  Command c{Kind::Picture, r, GroupAlpha(), {}, s, {}, std::move(id)};
  commands_.push_back(std::move(c));
}

void UiList::Text(const Rect& r, std::string text, const TextStyle& s) {
  Command c{Kind::Text, r, GroupAlpha(), {}, {}, s, std::move(text)};
  commands_.push_back(std::move(c));
}

void UiList::PushAlpha(float alpha) { alphas_.push_back(GroupAlpha() * std::clamp(alpha, 0.f, 1.f)); }

void UiList::PopAlpha() {
  if (alphas_.empty()) throw std::logic_error("UiList::PopAlpha without a matching PushAlpha");
  alphas_.pop_back();
}

void UiList::Clear() {
  commands_.clear();
  alphas_.clear();
}

}  // namespace gf::render
