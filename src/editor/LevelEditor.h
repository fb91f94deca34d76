#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunState.h"
#include "editor/EditLevel.h"
#include "editor/LevelCheck.h"
#include "editor/EditorInspector.h"
#include "editor/EditorPalette.h"
#include "editor/EditorStartPanel.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Visuals.h"
#include "platform/ui/Ui.h"

// The editor scene's controller: the stage as the level will look, the pointer on it (tap to
// place the palette's piece, press a piece to select it, drag it on the ground plane), the top
// bar (undo, redo, play, save, share) and the panels. What is being built lives in a run state,
// so playing the level and coming back finds it as it was left.
class LevelEditor : public gf::Behaviour {
 public:
  // The level being made and where the editor stood: kept across scene loads.
  struct Session {
    edit::EditLevel level;
    int selected = -1;
    int brush = -1;          // the palette's kind taps place, -1: none
    std::string name;        // its name in MyLevels once saved or opened
    int copyLevel = 1;       // the level number the start panel offers to copy
    bool started = false;    // the start panel was answered
    bool playing = false;    // PLAY left for the level scene
    std::optional<gf::Json> pending;  // to open at the editor's start (--edit FILE)
    // The final badges of saved levels already checked in this run, by name and layout text;
    // forgotten on every save (a near-copy depends on the other levels).
    std::map<std::string, levelcheck::Badge> savedBadges;
    glm::vec2 view{0.f};  // how far the stage's view is panned from where the scene has it
  };
  // The next editor starts afresh, with this layout open (or an empty stage without one):
  // `name` is its name in MyLevels, empty for a copy.
  static void OpenAtStart(const std::optional<gf::Json>& layout, const std::string& name);
  static inline RunState<std::shared_ptr<Session>> Current;

  gf::Ref<gf::Camera> camera;
  gf::Ref<gf::GameObject> Stage;     // the pieces, drawn with the level's own looks
  gf::Ref<gf::GameObject> Ghost;     // where a piece would go while the finger holds it
  gf::Ref<gf::GameObject> Marker;    // the ring under the selected piece
  gf::Ref<gf::GameObject> HighlightMarker;  // the ring under the piece the checker means
  gf::Ref<gf::Text> StatusText;      // why a piece cannot stand, what a control did
  gf::Ref<gf::Text> BadgeText;       // the background checker's badge
  gf::Ref<gf::Image> BadgeChip;      // behind it, coloured by the verdict
  gf::Ref<gf::Text> NameText;
  gf::Ref<gf::Button> UndoBut, RedoBut;
  gf::Ref<EditorPalette> Palette;
  gf::Ref<EditorInspector> Inspector;
  gf::Ref<EditorStartPanel> StartPanel;
  gf::Ref<gf::GameObject> SharePanel;
  gf::Ref<gf::Text> ShareCodeText;
  gf::Ref<gf::GameObject> ExportBut;  // in the share panel; not in the browser (no folder to reach)
  gf::Ref<gf::Text> ExportText;       // where the export went
  float GroundY = 0.f;       // the plane pieces stand on
  float DragThreshold = 12;  // UI units a press moves before it is a drag

  // The piece the checker's badge means (-1: none), drawn with its own ring.
  int highlighted = -1;
  void SetBadge(const std::string& text, int piece);
  void SetBadge(const levelcheck::Badge& badge);
  // The background check (none when no checker is installed).
  const levelcheck::LevelCheck& check() const { return *check_; }
  bool checked() const { return check_ != nullptr; }
  // The check of the start panel's saved levels, one row after another (none: no checker).
  bool checkingSaved() const { return listCheck_ && listNext_ < page_.size(); }
  // The piece an object of the layout belongs to, by its path under the layout's root as
  // ToLayout names it ("Group1/C1_0": that cylinder; "Group1/Platform": its platform); -1 for
  // none (the catch floor, a path that names nothing). What a checker's verdict points at.
  int PieceOfPath(const std::string& path) const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Controls.
  void Undo();
  void Redo();
  void Play();
  void Save();
  void Share();
  void CloseShare();
  // Writes the level for an --assets folder: <data>/Export/Levels/Level_<n>.json.
  void Export();
  void Back();
  void Delete();
  void TurnLeft();
  void TurnRight();
  void Duplicate();
  void Brush(int kind);
  void FieldDown(int row);
  void FieldUp(int row);
  void Deselect();
  void NewLevel();
  void StartEmpty();
  void StartCopy();
  void CopyPrev();
  void CopyNext();
  void OpenSaved(int slot);
  void SavedPage();
  void CloseStart();

  // Where the pointer at `ui` (UI units) meets the ground plane; none when it looks above it.
  std::optional<glm::vec2> GroundAt(glm::vec2 ui) const;
  // The piece under a ground point (small pieces before the platform they stand on), or -1.
  int PieceAt(glm::vec2 ground) const;
  Session& session() const { return *Current.value(); }
  // Pans the view by `by` on the ground (kept within the area pieces may use).
  void Pan(glm::vec2 by);
  // Opens a layout (a copy of a built-in one, a saved level, a shared one) in place of what is
  // being built; false with the reason in the status line when it cannot be edited.
  bool Open(const gf::Json& layout, const std::string& name, const std::string& what);
  // After each change of the session's level (the controls call it; so do the tests and the
  // screen checker that build a level directly): redraw, panels, checker.
  void Changed();
  static void Describe();

 private:
  void Redraw();    // the stage from the level's layout
  void Refresh();   // panels and top bar from the session
  void Say(gf::lang::Message m);
  void ShowGhost(int kind, glm::vec2 at, bool ok);
  void ShowPlacing(glm::vec2 ground);  // the brush's ghost where the finger is, red with the reason
  void Step(int row, int dir);
  void Turn(float degrees);
  void HideStart();
  void ApplyView();
  void KeepInView(int piece);  // pans so the piece shows between the top bar and the inspector
  void CheckNextSaved();  // submits the first row of the page without a final badge yet

  // The stage objects of each piece (the group of a platform carries its glass).
  std::vector<std::vector<gf::Ref<gf::GameObject>>> objects_;
  gf::Ref<gf::GameObject> stageRoot_;  // the layout as drawn
  // The background check of every change (when the tools installed a checker).
  std::unique_ptr<levelcheck::LevelCheck> check_;
  long submitted_ = 0;  // the change the level is at
  std::optional<Solution> solution_;  // the checker's win of that change, for "show me"
  struct Press {
    glm::vec2 start{0.f};
    glm::vec2 ground{0.f};
    int piece = -1;        // the piece pressed, or -1 (placing with the brush, or nothing)
    bool dragging = false;
    bool active = false;
    bool shown = false;          // the place below was judged (red or not) already
    glm::vec2 shownAt{0.f};
    std::vector<std::pair<gf::Ref<gf::MeshRenderer>, glm::vec4>> looks;  // tinted while red
    std::vector<std::pair<gf::Ref<gf::GameObject>, glm::vec3>> from;     // where they stood
  } press_;
  int savedPage_ = 0;
  // The start panel's page: its levels, every saved level (to find near-copies among) and the
  // row whose badge the one check queue works on.
  std::unique_ptr<levelcheck::LevelCheck> listCheck_;
  std::vector<mylevels::Level> page_, allSaved_;
  size_t listNext_ = 0;
  long listChange_ = 0;
  std::optional<glm::vec3> viewBase_;  // the camera rig's place in the scene
  int keptInView_ = -1;                 // the selection the view was last fitted to
  std::vector<std::string> notice_;  // damaged files set aside, shown until the panel closes
};
