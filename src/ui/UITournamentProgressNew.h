#pragma once
// The map of the current levels: one node per level of the map (finished, current or locked, with an icon on
// bonus and boss levels), a meter of the share of the map already won, a marker on the current node and a
// preview of the next map's background. The home page rebuilds it whenever it opens; the end pages mark the
// current level as lost or won on it.

#include "framework/PoolTemplate.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/Sequence.h>
#include <engine/ui/Sprite.h>

#include <string>
#include <vector>

namespace engine {
class Image;
class RectTransform;
class SceneObject;
}  // namespace engine

class TavMovOnEnable;

// One level of the map: its look (finished, lost, current or locked) and the icon of its kind.
class UITournamentNode : public engine::Component {
public:
    static constexpr int ITEM_BOSS = 1;     // a boss level
    static constexpr int ITEM_BONUS = 0;    // a bonus level
    static constexpr int ITEM_NORMAL = -1;  // a normal level: no icon

    void SetLocked();         // every look off
    void SetCurrent();        // only the current look
    void SetFinished();       // only the win look, popping to scale 1
    void SetLose();           // only the lose look
    bool IsFinished() const;  // the win look is showing
    void SetItem(int item);   // the icon of a boss (1) or bonus (0) level; hidden for anything else
    int GetItem() const { return m_item; }  // the kind of the level

    engine::Ref<engine::Image> m_levelIcon;         // the level's icon
    engine::Ref<engine::SceneObject> m_winHolder;   // look of a finished level; carries a TavScaleOnEnable
    engine::Ref<engine::SceneObject> m_loseHolder;  // look of a lost level
    engine::Ref<engine::SceneObject> m_currHolder;  // look of the current level
    int m_item = ITEM_NORMAL;                       // kind of the level
    engine::SpritePtr m_bonusIcon;                  // icon of a bonus level
    engine::SpritePtr m_bossIcon;                   // icon of a boss level

private:
    void SetLooks(bool win, bool lose, bool current);  // switches the three holders
};

// The map widget. Its round sequences run on the widget; asked while the widget is inactive, a round starts
// as soon as the widget becomes active.
class UITournamentProgressNew : public engine::Component {
public:
    static constexpr float NODE_SPACING = 70;        // bar width per node
    static constexpr float MAIN_BAR_EXTRA = 100;     // bar width beyond the nodes
    static constexpr float BG_BAR_EXTRA = 180 + 50;  // background width beyond the main bar
    static constexpr float FIRST_NODE_X = 60;        // anchored x of the first node

    void SetUp();  // rebuilds the map from the progress store
    // Marks the current node as lost, then shows nextRaceButton (optional); the button is hidden first.
    void FailRound(engine::SceneObject* nextRaceButton = nullptr);
    // Fills the meter by one level, finishes the current node, moves the marker on, then shows the button.
    void FinishRound(engine::SceneObject* nextRaceButton = nullptr);
    void SetAmount(float amount);                                       // the meter's fill
    float GetAmount() const;                                            // the meter's fill; 0 without a meter
    UITournamentNode* GetCurrNode() const { return m_currNode.Get(); }  // the current node, or null
    // Makes the node after currNode current and returns it; null for the last node or one not on the map.
    UITournamentNode* SetNextCurr(UITournamentNode* currNode);
    static std::string GetMapName();  // the table's MAP_FORMAT with LAST_MAP + 1

    engine::Ref<engine::RectTransform> m_bgBar;          // background of the bar, sized with the nodes
    engine::Ref<engine::RectTransform> m_mainBar;        // the bar carrying the nodes, sized with the nodes
    engine::Ref<engine::RectTransform> m_meterBar;       // the span the nodes are laid out over
    engine::Ref<engine::Image> m_meter;                  // share of the map won, 0 to 1
    float m_deltaAmount = 0;                             // meter step of one level
    engine::Ref<TavMovOnEnable> m_movHelper;             // the widget's own slide-in, found at set-up
    engine::Ref<engine::SceneObject> m_indicator;        // marker on the current node
    Tav::PoolTemplate m_nodePrefab;                      // builds one node object (with a UITournamentNode)
    engine::Ref<engine::SceneObject> m_nodeHolder;       // parent of the nodes
    std::vector<engine::Ref<UITournamentNode>> m_nodes;  // left to right, index = level within the map
    engine::Ref<UITournamentNode> m_currNode;            // the current node, or none
    engine::Ref<engine::Image> m_nextBGImage;            // preview of the next map's background
    std::vector<engine::SpritePtr> m_bgSprs;             // map backgrounds, by map id

protected:
    void OnEnable() override;  // starts a round asked for while the widget was inactive

private:
    engine::Sequence FailRoundSequence(engine::Ref<engine::SceneObject> button);
    engine::Sequence FinishRoundSequence(engine::Ref<engine::SceneObject> button);
    engine::Sequence WaitForSlideIn(bool hasButton, float fallbackWait);  // the common first step
    void Run(engine::Sequence sequence);  // now when active, else when the widget becomes active
    void PlaceIndicator(UITournamentNode* node);

    engine::Sequence m_pendingRound;  // a round asked for while inactive
};
