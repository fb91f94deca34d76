#pragma once

// The editor's behaviours and its scene ("Editor", build index kEditor). The editor sits above
// the game, so it adds itself: InstallEditor() once at start-up (the tools' main, tests that
// open the editor) and every game made after has them.
void RegisterEditorTypes();
void InstallEditor();
