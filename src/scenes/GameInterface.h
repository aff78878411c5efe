#pragma once
// The game's interface as one persistent root: every page of the game under the page registry, the
// in-play overlay, the fade and the text popups; and the loading screen of the loading scene. It also
// connects the level controller's calls to the pages.

namespace engine {
class SceneObject;
}

engine::SceneObject* BuildGameInterface();  // the interface root with every page; survives scene loads
void BuildLoadingScreen();                  // the loading scene's own screen (not persistent)
void DisconnectGameInterface();             // the level's and the services' calls into the pages, undone
// Tells the player in a message box that progress cannot be saved; false when no box can show it.
bool ShowSaveProblem();
