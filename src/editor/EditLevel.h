#pragma once
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/scene/Types.h"

// The level the editor builds: pieces on the ground plane, every change a command that undo
// and redo step through, and the layout it makes. Kept apart from the scene so the rules of
// building are tested without the game.
namespace edit {

enum class PieceKind { Platform, Cylinder, Tnt };

struct Piece {
  PieceKind kind = PieceKind::Platform;
  glm::vec2 at{0.f};     // x, z on the ground plane
  float radius = 2.6f;   // a platform's
  bool operator==(const Piece&) const = default;
};

class EditLevel {
 public:
  static constexpr float kSnap = 0.25f;
  // Where pieces may stand: in front of the cannon (z -6.95) and well inside the catch walls.
  static constexpr float kMaxX = 20.f, kMinZ = 1.f, kMaxZ = 40.f;
  static constexpr float kMinRadius = 1.f, kMaxRadius = 4.f;
  static constexpr float kPlatformGap = 1.2f;  // a cylinder lying across a narrower gap rests on both
  static constexpr size_t kMaxPieces = 200;

  static glm::vec2 Snap(glm::vec2 p);
  // Why this piece cannot stand where it is (the editor shows it red); empty when it can.
  // `replacing` is the index of the piece it would replace (a move), or -1.
  std::string WhyNot(const Piece& p, int replacing = -1) const;

  // Each returns false and changes nothing when the result could not stand.
  bool Place(Piece p);
  // A platform takes the cylinders standing on it along.
  bool Move(int index, glm::vec2 to);
  // A platform's cylinders go with it.
  bool Remove(int index);
  bool Undo();
  bool Redo();
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < history_.size(); }

  const std::vector<Piece>& pieces() const { return pieces_; }
  // The platform a cylinder at `at` stands on, or -1.
  int PlatformUnder(glm::vec2 at) const;
  // The layout in the format of the built-in ones: a group per platform with its cylinders,
  // the blocks, a catch floor and four far walls.
  gf::Json ToLayout(const std::string& name) const;

 private:
  struct Command {
    std::vector<Piece> before, after;
  };
  void Apply(std::vector<Piece> next);
  std::vector<Piece> pieces_;
  std::vector<Command> history_;
  size_t done_ = 0;  // commands applied; those after it are for redo
};

}  // namespace edit
