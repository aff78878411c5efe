#pragma once
// Builders of the end-of-level pages and of the level map widget: each page builder adds one page object
// under the interface root (see InterfaceBuild) with its buttons, labels, meter, coin icons and map nodes.

#include <engine/math/Math.h>

namespace engine {
class Transform;
}
class UIHandler;
class UIShowUnlockTool;
class UITournamentProgressNew;
class UIWinNew;

void BuildWinNewPage(engine::Transform* root);    // UIWinNew: level number, meter toward the next tool
void BuildWinPage(engine::Transform* root);       // UIWin: title, level map, "ContinueButton"
void BuildWinBonusPage(engine::Transform* root);  // UIWinBonus: title, "NextButton"
void BuildBonusPage(engine::Transform* root);     // UIBonus: earned coins, video offer, coin flight
void BuildLosePage(engine::Transform* root);      // UILose: title, level map, "ReplayButton"

// The level map widget under parent at pos (reference units from the parent's centre): bars, meter,
// node template, marker and next-map preview, sliding in whenever it becomes active.
UITournamentProgressNew* BuildTournamentMap(engine::Transform* parent, engine::Vector2 pos);

// Lets the win page hand over to the tool unlock page and wait for it to close, for as long as the unlock
// page lives; handler is the page stack that says whether the unlock page shows.
void ConnectWinToUnlockPage(UIWinNew& win, UIShowUnlockTool& unlock, const UIHandler& handler);
