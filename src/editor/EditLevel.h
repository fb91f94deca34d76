#pragma once
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Types.h"

// The level the editor builds: pieces on the ground plane, every change a command that undo
// and redo step through, and the layout it makes. Kept apart from the scene so the rules of
// building are tested without the game.
namespace edit {

enum class PieceKind {
  Platform,
  Cylinder,  // glass; `level` stacks it, `watching` gives it eyes
  Tnt,
  Gate,
  Shard,
  MoverBlock,  // the block template that springs balls sideways
  Cubes,       // a cube grid on its floor, centred on the line of fire
  Spinner,     // bars turning about the vertical: one arm a spinner or a bar, two a cross
  Mover,       // a block gliding round a loop
  Sweeper,     // a wall sliding left and right
  Post,        // rides a platform's rim
  Fixed,       // a node read from a layout that the model does not know: moved and deleted only
};

// Every number a piece has; which of them a kind uses is its field list (EditLevel::Fields).
struct Piece {
  PieceKind kind = PieceKind::Platform;
  glm::vec2 at{0.f};    // x, z on the ground plane
  float radius = 2.6f;  // a platform's
  float yaw = 0.f;      // degrees about the vertical (a spinner's starting angle)
  float height = 0.f;   // a platform's rise above the usual ground
  float turn = 56.f;    // a platform's degrees a second; negative turns the other way
  float level = 0.f;    // a cylinder's place in its stack, 0 on the platform
  float watching = 0.f;
  float arms = 1.f, arm = 1.1f;  // a spinner's bars and their half length
  float speed = 80.f;   // a spinner's degrees a second; a mover's distance a fixed step
  float ghost = 1.f;    // a spinner lets balls through while its bars lie along the line of fire
  float rx = 2.f, rz = 0.6f;    // a mover's loop
  float span = 1.5f, period = 5.2f;  // a sweeper's reach either side and seconds a sweep
  float nx = 3.f, ny = 2.f, nz = 2.f;  // a cube grid's counts
  std::string colour;   // kept from a layout read back; empty: the editor's own colours
  // A Fixed piece's node as read (position taken out into `at`), shared between undo steps.
  std::shared_ptr<const gf::Json> node;
  bool operator==(const Piece&) const = default;
};

// One row of the inspector: an editable number, a toggle (0 or 1) or a choice (0..n-1).
struct Field {
  enum class Type { Number, Toggle, Choice };
  std::string key;    // what SetField takes
  std::string label;  // English text, the string table's key
  Type type = Type::Number;
  float value = 0.f, min = 0.f, max = 0.f, step = 0.f;
  std::vector<std::string> choices;  // a Choice's labels
};

// What the palette offers: a kind with the piece a tap places, or a brush of cylinders.
struct PaletteEntry {
  std::string id;     // "platform", "ring", "spinner", ...
  std::string label;  // English text
  PieceKind kind;
  Piece piece;        // at {0, 0}: placed where the player puts it
  enum class Brush { One, Ring, Stack, Grid } brush = Brush::One;
  int count = 1;        // a brush's cylinders: round the ring, up the stack, across the grid
  float spacing = 0.f;  // a ring's radius, a grid's pitch
  int rows = 1;         // a grid's rows
};

class EditLevel {
 public:
  static constexpr float kSnap = 0.25f;
  // Where pieces may stand: in front of the cannon (z -6.95) and well inside the catch walls.
  static constexpr float kMaxX = 20.f, kMinZ = 1.f, kMaxZ = 40.f;
  static constexpr float kMinRadius = 1.f, kMaxRadius = 4.f;
  static constexpr float kPlatformGap = 1.2f;  // a cylinder lying across a narrower gap rests on both
  static constexpr size_t kMaxPieces = 200;

  static const std::vector<PaletteEntry>& Palette();
  static glm::vec2 Snap(glm::vec2 p);
  // Why this piece cannot stand where it is (the editor shows it red); empty when it can.
  // `replacing` is the index of the piece it would replace (a move or an edit), or -1.
  std::string WhyNot(const Piece& p, int replacing = -1) const;

  // Each change returns false and changes nothing when the result could not stand; `why`
  // (when given) then says why.
  bool Place(Piece p, std::string* why = nullptr);
  // A brush: several cylinders centred at `at` in one step: a ring of `count` at `radius`, a
  // stack `count` high, or a grid of `count` by `rows` `radius` apart.
  bool PlaceBrush(PaletteEntry::Brush brush, glm::vec2 at, int count, float radius, int rows = 1,
                  std::string* why = nullptr);
  // A platform takes the cylinders and posts standing on it along.
  bool Move(int index, glm::vec2 to, std::string* why = nullptr);
  // Turns a piece about the vertical; a platform turns its riders with it.
  bool Turn(int index, float degrees, std::string* why = nullptr);
  bool SetField(int index, const std::string& key, float value, std::string* why = nullptr);
  // A copy beside it (a platform with its riders), selected as the last piece.
  bool Duplicate(int index, std::string* why = nullptr);
  // A platform's riders go with it.
  bool Remove(int index);
  bool Undo();
  bool Redo();
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < history_.size(); }

  // The inspector's rows for a piece (empty for a Fixed one, or out of range).
  std::vector<Field> Fields(int index) const;
  const std::vector<Piece>& pieces() const { return pieces_; }
  // The platform a cylinder or post at `at` stands on, or -1.
  int PlatformUnder(glm::vec2 at) const;
  // The layout in the format of the built-in ones: a group per platform with its riders,
  // the obstacles, the blocks, a catch floor and four far walls.
  gf::Json ToLayout(const std::string& name) const;
  // A built-in layout or a saved level as pieces, with an empty history. Nodes the model does
  // not know become Fixed pieces; a layout that is no layout (not an object, no children) is
  // refused with `error` naming what.
  static EditLevel FromLayout(const gf::Json& layout, std::string* error);

 private:
  struct Command {
    std::vector<Piece> before, after;
  };
  bool Commit(std::vector<Piece> next, std::string* why);
  std::string WhyNotAll(const std::vector<Piece>& all) const;
  void Apply(std::vector<Piece> next);
  std::vector<Piece> pieces_;
  std::vector<Command> history_;
  size_t done_ = 0;  // commands applied; those after it are for redo
};

}  // namespace edit
