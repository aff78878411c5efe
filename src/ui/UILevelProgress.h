#pragma once
// A row of three level markers between a start bar and an end bar. Each marker is empty, current (a small
// disc), finished (a full disc) or failed; changes made during play grow the disc over a few frames.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/Sequence.h>

#include <vector>

namespace engine {
class RectTransform;
class RichLabel;
class SceneObject;
class Transform;
}  // namespace engine

class LevelManager;
class TavMovOnEnable;

// One marker of the row.
class UILevelDot : public engine::Component {
public:
    static constexpr float CURRENT_SCALE = 0.45f;  // disc scale of the current marker
    static constexpr float FINISH_SCALE = 1;       // disc scale of a finished marker
    static constexpr float CURRENT_GROWTH = 0.5f;  // scale added per second while growing to current
    static constexpr float FINISH_GROWTH = 1;      // scale added per second while growing to finished

    void SetIndex(int index) { m_index = index; }  // place in the row
    int GetIndex() const { return m_index; }       // place in the row
    void Hide();                                   // no disc, no fail mark, disc scale 0
    void SetCurrent(bool reset);                   // small disc: at once when reset, else grown
    void SetFinish(bool reset);  // full disc: at once when reset, else grown; the fail mark stays
    void SetFail();              // the fail mark instead of the disc
    bool IsAnimating() const;    // a disc growth is running
    UILevelDot* CloneUnder(engine::Transform* parent) const;  // a copy of this marker's objects under parent

    engine::Ref<engine::SceneObject> m_finishDot;  // the filled disc, smaller for the current marker
    engine::Ref<engine::SceneObject> m_failDot;    // the failure mark
    int m_index = -1;                              // place in the row

private:
    void StopGrowth();                                    // ends a running growth where it is
    void SetDiscScale(float scale);                       // the same scale on every axis
    engine::Sequence Grow(float perSecond, float bound);  // adds to each axis until the length reaches bound
    engine::SequenceId m_growth = 0;                      // the running growth, or 0
};

class UILevelProgress : public engine::Component {
public:
    static constexpr int DOT_COUNT = 3;          // markers in the row
    static constexpr float DOT_SPACING = 1.15f;  // marker pitch, in marker widths

    void SetUp(LevelManager* levelManager);                  // rebuilds the row; marker 0 current at once
    UILevelDot* GetDot(int index) const;                     // null when out of range
    UILevelDot* SetFinished(int connectNumber, bool reset);  // marker n finished, n + 1 current; gives n + 1
    UILevelDot* SetCurrFinished();             // the current marker finished, the next one current
    UILevelDot* SetCurrStatus(bool isFinish);  // the same, failed instead when !isFinish
    void LevelFinished();                      // SetFinished(m_lastDot, false)
    void OnReadyToFight() {}                   // nothing to do

    engine::Ref<TavMovOnEnable> m_movHelper;             // slide-in of the widget
    engine::Ref<engine::RectTransform> m_startLevelBar;  // bar before the first marker
    engine::Ref<engine::RectTransform> m_endLevelBar;    // bar after the last marker
    engine::Ref<UILevelDot> m_levelDotPrefab;            // template of a marker
    engine::Ref<engine::RichLabel> m_startLvlText;       // label of the start bar (authoring only)
    engine::Ref<engine::RichLabel> m_endLvlText;         // label of the end bar (authoring only)
    std::vector<engine::Ref<UILevelDot>> m_levelDots;    // the markers, left to right
    engine::Ref<engine::RectTransform> m_holder;         // parent of the markers
    engine::Ref<UILevelDot> m_currDot;                   // the current marker, or none
    int m_lastDot = -1;                                  // set to 0 by SetUp
};
