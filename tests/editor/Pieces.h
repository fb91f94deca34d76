#pragma once
// Pieces for the editor's tests, and a small level that stands and that the bot wins.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/EditLevel.h"

namespace editortest {

inline edit::Piece Make(edit::PieceKind k, float x, float z) {
  edit::Piece p;
  p.kind = k;
  p.at = {x, z};
  return p;
}
inline edit::Piece Platform(float x, float z, float r = 2.6f) {
  edit::Piece p = Make(edit::PieceKind::Platform, x, z);
  p.radius = r;
  return p;
}
inline edit::Piece Glass(float x, float z, float level = 0) {
  edit::Piece p = Make(edit::PieceKind::Cylinder, x, z);
  p.level = level;
  return p;
}
inline edit::Piece Tnt(float x, float z) { return Make(edit::PieceKind::Tnt, x, z); }

// Two platforms, a ring of five on the first, two on the second.
inline edit::EditLevel TwoPlatforms() {
  edit::EditLevel e;
  EXPECT_TRUE(e.Place(Platform(0, 8)));
  EXPECT_TRUE(e.Place(Platform(0, 15, 2)));
  for (int k = 0; k < 5; ++k) {
    float a = k * 6.2831853f / 5;
    EXPECT_TRUE(e.Place(Glass(1.5f * std::cos(a), 8 + 1.5f * std::sin(a))));
  }
  EXPECT_TRUE(e.Place(Glass(0.5f, 15)));
  EXPECT_TRUE(e.Place(Glass(-0.5f, 15)));
  return e;
}

}  // namespace editortest
