#pragma once
// The game's interface as one persistent root: every page of the game under the page registry, the
// in-play overlay, the fade and the text popups; and the loading screen of the loading scene. The one
// place where the pages, the ad facade and the level's events are connected.

#include "startup/TavGameLoader.h"

#include <engine/core/Signal.h>
#include <engine/ui/Sprite.h>

#include <vector>

namespace engine {
class SceneObject;
class ShareSheet;
}  // namespace engine
struct LevelEvents;
namespace Tav {
class SocialLibrary;
}

// The interface root with every page, survives scene loads; its pages hear every level published into
// level, for as long as they live. gameIcon goes on the rating prompt (none: the icon it was built with).
engine::SceneObject* BuildGameInterface(LevelEvents& level, engine::SpritePtr gameIcon);
// The start-up's share step makes the run's one share object, whose shares go to sheet (it must outlive
// the engine); connected for as long as the handle lives.
[[nodiscard]] engine::Connection ConnectShareService(TavGameLoader::Services& services,
                                                     engine::ShareSheet& sheet);
// The start-up's social step starts the social network's handler on library (it must outlive the engine);
// connected for as long as the handle lives.
[[nodiscard]] engine::Connection ConnectSocialService(TavGameLoader::Services& services, Tav::SocialLibrary& library);
// The start-up's analytics steps start the attribution and the analytics services; connected for as long
// as the handles live.
[[nodiscard]] std::vector<engine::Connection> ConnectAnalyticsServices(TavGameLoader::Services& services);
// The start-up's cross-promotion step makes the handler and starts its download when the addresses are set.
[[nodiscard]] engine::Connection ConnectCrossPromotionService(TavGameLoader::Services& services);
void BuildLoadingScreen();  // the loading scene's own screen (not persistent)
// Tells the player in a message box that progress cannot be saved; false when no box can show it.
bool ShowSaveProblem();
