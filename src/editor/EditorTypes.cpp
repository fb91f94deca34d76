/*
 * Makes the editor's behaviours and scene known to the game. InstallEditor only hands over SetUp;
 * when that runs, it registers the types, then the scene.
 */
#include "editor/EditorTypes.h"

#include "base/SceneIndex.h"
#include "editor/EditorInspector.h"
#include "editor/EditorPalette.h"
#include "editor/EditorStartPanel.h"
#include "editor/LevelEditor.h"
#include "game/Game.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "services/Services.h"

void RegisterEditorTypes() {
  LevelEditor::Describe();
  EditorPalette::Describe();
  EditorInspector::Describe();
  EditorStartPanel::Describe();
}

namespace {
void SetUp() {
  // Types come first, so they are registered before the scene can be instantiated.
  RegisterEditorTypes();
  gf::SceneManager::Register(kEditor, "Editor", [](gf::Scene&) {
    Services::Get();  // the run-wide services, made by the first scene
    gf::Resources::InstantiateScene("Scenes/Editor");
  });
}
}  // namespace

void InstallEditor() { AddFolderSetup(&SetUp); }
