/*
 * Builds the row of level nodes for the current tournament and animates the end of a round on it.
 * SetUp must come first: it makes the nodes, sizes the bars, marks the current node and works out
 * the meter step that FinishRound adds. FailRound and FinishRound hide the next-race button and
 * pass a sequence to Run, which starts it at once or keeps it until the object is enabled. The
 * sequences wait for the slide-in, change the nodes and meter, and show the button again last.
 */
#include "ui/UITournamentProgressNew.h"

#include "data/UserData.h"
#include "framework/TavHelper.h"
#include "gameplay/Randomizer.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/TavScaleOnEnable.h"
#include "ui/UIMovHelper.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>

namespace {

// Moves an element onto a world point. An element with a rectangle moves through its anchored position,
// so that the next layout pass keeps it there.
void MoveToWorld(engine::Transform& t, engine::Vector3 world) {
    engine::RectTransform* rect = t.Object().GetComponent<engine::RectTransform>();
    if (!rect) {
        t.SetPosition(world);
        return;
    }
    // Brings LocalPosition up to date, since the shift below is measured from it. With an anchored
    // x of 10, a local x of 60 and a target at local x 100, the anchored x becomes 50.
    rect->UpdateLayout();
    const engine::Transform* parent = t.Parent();
    const engine::Vector3 local = parent ? parent->InverseTransformPoint(world) : world;
    const engine::Vector3 current = t.LocalPosition();
    rect->SetAnchoredPosition(rect->AnchoredPosition() +
                              engine::Vector2{local.x - current.x, local.y - current.y});
}

// The element's world position after its layout is applied.
engine::Vector3 WorldOf(engine::Transform& t) {
    if (engine::RectTransform* rect = t.Object().GetComponent<engine::RectTransform>()) rect->UpdateLayout();
    return t.Position();
}

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

// A modulo that stays in [0, count) for negative stored values too.
int PositiveMod(int value, int count) {
    // The remainder takes the sign of value in C++: -1 % 4 is -1, which becomes 3. count must be
    // above zero.
    const int m = value % count;
    return m < 0 ? m + count : m;
}

}  // namespace

void UITournamentNode::SetLooks(bool win, bool lose, bool current) {
    SetActive(m_winHolder, win);
    SetActive(m_loseHolder, lose);
    SetActive(m_currHolder, current);
}

void UITournamentNode::SetLocked() { SetLooks(false, false, false); }

void UITournamentNode::SetCurrent() { SetLooks(false, false, true); }

void UITournamentNode::SetFinished() {
    if (engine::SceneObject* win = m_winHolder.Get()) {
        // Set before SetLooks activates the holder, so the component already has its full scale at
        // that moment.
        if (TavScaleOnEnable* pop = win->GetComponent<TavScaleOnEnable>())
            pop->SetOrgScale(engine::Vector3{1});
    }
    SetLooks(true, false, false);
}

void UITournamentNode::SetLose() { SetLooks(false, true, false); }

// The win holder's active state is the only record of a finished node; without a holder a node
// never counts as finished.
bool UITournamentNode::IsFinished() const {
    const engine::SceneObject* win = m_winHolder.Get();
    return win && win->ActiveSelf();
}

void UITournamentNode::SetItem(int item) {
    m_item = item;
    engine::Image* icon = m_levelIcon.Get();
    if (!icon) return;
    // May bind to a temporary, which this reference keeps alive until the method ends.
    const engine::SpritePtr& sprite =
        item == ITEM_BOSS ? m_bossIcon : (item == ITEM_BONUS ? m_bonusIcon : engine::SpritePtr{});
    // Normal levels, and special ones whose sprite is not set, show no icon at all.
    if (!sprite) {
        icon->Object().SetActive(false);
        return;
    }
    icon->SetSprite(sprite);
    icon->SetNativeSize();
    icon->SetEnabled(true);
    icon->Object().SetActive(true);
}

void UITournamentProgressNew::SetUp() {
    for (const engine::Ref<UITournamentNode>& old : m_nodes) {
        if (UITournamentNode* node = old.Get()) {
            // Switched off as well, so the old row disappears without depending on when the engine
            // carries out the destroy.
            node->Object().SetActive(false);
            engine::Destroy(&node->Object());
        }
    }
    m_nodes.clear();
    m_currNode = {};

    const int current = UserData::GetLevelIndex();
    TavMovOnEnable* mov = GetComponent<TavMovOnEnable>();
    m_movHelper = mov ? mov->RefAs<TavMovOnEnable>() : engine::Ref<TavMovOnEnable>{};
    // A negative level number is treated as an empty row.
    const int n = std::max(Randomizer::GetLevelNumber(Randomizer::CURRENT), 0);

    // The meter shows the levels already passed: level index 3 of 10 fills 0.3.
    SetAmount(n > 0 ? static_cast<float>(current) / static_cast<float>(n) : 0.0f);

    engine::SceneObject* holder = m_nodeHolder.Get();
    if (!holder) holder = &Object();
    for (int i = 0; i < n; ++i) {
        engine::SceneObject* object = m_nodePrefab.IsValid() ? m_nodePrefab.build() : nullptr;
        UITournamentNode* node = object ? object->GetComponent<UITournamentNode>() : nullptr;
        if (!node) {
            engine::Log::Warning("UITournamentProgressNew",
                                 "the node template made no node; the map is short");
            if (object) engine::Destroy(object);
            // Stops at the first failure, so m_nodes may be shorter than n. The loops below
            // therefore run over m_nodes, while the spacing still uses n.
            break;
        }
        object->GetTransform().SetParent(&holder->GetTransform(), false);
        object->SetActive(true);
        if (engine::SceneObject* win = node->m_winHolder.Get()) {
            if (TavScaleOnEnable* pop = win->GetComponent<TavScaleOnEnable>())
                pop->SetOrgScale(engine::Vector3{1});
        }
        m_nodes.push_back(node->RefAs<UITournamentNode>());
    }

    const float mainWidth = static_cast<float>(n) * NODE_SPACING + MAIN_BAR_EXTRA;
    if (engine::RectTransform* bar = m_mainBar.Get()) bar->SetSizeWithCurrentAnchors(true, mainWidth);
    if (engine::RectTransform* bg = m_bgBar.Get())
        bg->SetSizeWithCurrentAnchors(true, mainWidth + BG_BAR_EXTRA);

    // Read after the bars have their new widths, so a meter that stretches with them gives its
    // final width.
    const float span = m_meterBar.Get() ? m_meterBar.Get()->GetRect().width : 0.0f;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        UITournamentNode* node = m_nodes[i].Get();
        // Nodes stand one n-th of the meter apart, in step with its fill: with a span of 600 and 6
        // levels, the third node is 200 past the first. n is above zero here, since there are
        // nodes.
        const float x = FIRST_NODE_X + static_cast<float>(i) * span / static_cast<float>(n);
        if (engine::RectTransform* rect = node->GetComponent<engine::RectTransform>()) {
            rect->SetAnchoredPosition({x, 0});
        } else {
            node->GetTransform().SetLocalPosition({x, 0, 0});
        }
        const int index = static_cast<int>(i);
        // If the index is past the last node, every node is finished and m_currNode stays empty.
        if (index == current) {
            m_currNode = m_nodes[i];
            node->SetCurrent();
        } else if (index < current) {
            node->SetFinished();
        } else {
            node->SetLocked();
        }
        // Boss is tested first, so a level that is both boss and bonus gets the boss icon.
        const int item =
            Randomizer::IsBossLevel(Randomizer::CURRENT, index)
                ? UITournamentNode::ITEM_BOSS
                : (Randomizer::IsBonusLevel(Randomizer::CURRENT, index) ? UITournamentNode::ITEM_BONUS
                                                                        : UITournamentNode::ITEM_NORMAL);
        node->SetItem(item);
    }

    m_deltaAmount = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;

    const int count = static_cast<int>(m_bgSprs.size());
    if (engine::Image* preview = m_nextBGImage.Get(); preview && count > 0) {
        // Picks the background after the last map's, wrapping round: with 4 sprites, map 3 leads
        // to sprite 0. Reducing the stored id before adding 1 keeps the sum from overflowing.
        const int index = PositiveMod(PositiveMod(UserData::GetLastMapID(), count) + 1, count);
        preview->SetSprite(m_bgSprs[static_cast<size_t>(index)]);
    }

    // Done last, because the indicator copies the position the node has just been given.
    if (UITournamentNode* node = m_currNode.Get()) PlaceIndicator(node);
}

void UITournamentProgressNew::PlaceIndicator(UITournamentNode* node) {
    engine::SceneObject* indicator = m_indicator.Get();
    if (!indicator || !node) return;
    // Goes through world space because the indicator and the node need not share a parent.
    MoveToWorld(indicator->GetTransform(), WorldOf(node->GetTransform()));
}

void UITournamentProgressNew::SetAmount(float amount) {
    if (engine::Image* meter = m_meter.Get()) meter->SetFillAmount(amount);
}

float UITournamentProgressNew::GetAmount() const {
    const engine::Image* meter = m_meter.Get();
    return meter ? meter->FillAmount() : 0.0f;
}

// Marks the following node as current and returns it, but leaves m_currNode to the caller. Null
// for the last node, for one not in the row, or for no node.
UITournamentNode* UITournamentProgressNew::SetNextCurr(UITournamentNode* currNode) {
    if (!currNode) return nullptr;
    for (size_t i = 0; i + 1 < m_nodes.size(); ++i) {
        if (m_nodes[i].Get() != currNode) continue;
        UITournamentNode* next = m_nodes[i + 1].Get();
        if (next) next->SetCurrent();
        return next;
    }
    return nullptr;
}

std::string UITournamentProgressNew::GetMapName() {
    // Stored map ids count from 0, the shown number from 1.
    return Tav::Format(theLocalizer::I()->GetText(LocalizerTags::MAP_FORMAT), UserData::GetLastMapID() + 1);
}

void UITournamentProgressNew::FailRound(engine::SceneObject* nextRaceButton) {
    if (nextRaceButton) nextRaceButton->SetActive(false);
    Run(FailRoundSequence(nextRaceButton ? nextRaceButton->SelfRef() : engine::Ref<engine::SceneObject>{}));
}

void UITournamentProgressNew::FinishRound(engine::SceneObject* nextRaceButton) {
    if (nextRaceButton) nextRaceButton->SetActive(false);
    Run(FinishRoundSequence(nextRaceButton ? nextRaceButton->SelfRef() : engine::Ref<engine::SceneObject>{}));
}

// Only one round can wait: a later one replaces it, and starting one directly drops whatever was
// waiting.
void UITournamentProgressNew::Run(engine::Sequence sequence) {
    if (IsActiveAndEnabled()) {
        m_pendingRound = engine::Sequence{};
        StartSequence(std::move(sequence));
    } else {
        m_pendingRound = std::move(sequence);
    }
}

void UITournamentProgressNew::OnEnable() {
    if (m_pendingRound.IsValid()) StartSequence(std::move(m_pendingRound));
    // Emptied explicitly so that the same round cannot start again on the next enable, whatever
    // state the move left behind.
    m_pendingRound = engine::Sequence{};
}

engine::Sequence UITournamentProgressNew::WaitForSlideIn(bool hasButton, float fallbackWait) {
    if (m_movHelper.Get()) {
        // Fetches the helper anew each frame, so the wait also ends if the reference becomes
        // empty. With no helper, the fixed pause applies only when there is a button; with
        // neither, there is no wait.
        while (TavMovOnEnable* mov = m_movHelper.Get()) {
            if (mov->IsFinished()) break;
            co_await engine::NextFrame();
        }
    } else if (hasButton) {
        co_await engine::Seconds(fallbackWait);
    }
}

engine::Sequence UITournamentProgressNew::FailRoundSequence(engine::Ref<engine::SceneObject> button) {
    co_await WaitForSlideIn(static_cast<bool>(button.Get()), 0.25f);
    // Only the looks change: the meter and m_currNode stay where they were, as the level was not
    // passed.
    if (UITournamentNode* node = m_currNode.Get()) node->SetLose();
    co_await engine::Seconds(0.5f);
    if (engine::SceneObject* b = button.Get()) b->SetActive(true);
}

engine::Sequence UITournamentProgressNew::FinishRoundSequence(engine::Ref<engine::SceneObject> button) {
    co_await WaitForSlideIn(static_cast<bool>(button.Get()), 0.1f);
    const float from = GetAmount();
    // Snaps to a full meter when the sum lands near 1, since steps such as a third do not add up
    // exactly in floats. With 10 levels at index 3 it goes from 0.3 to 0.4.
    const float to = from + m_deltaAmount > 0.99f ? 1.0f : from + m_deltaAmount;
    for (float t = 0; t < 1;) {
        SetAmount(from + (to - from) * t);
        // Twice the frame time makes the fill last about half a second: at 0.02 per frame, t grows
        // by 0.04 and the loop takes about 25 frames.
        t += 2 * engine::Time::DeltaTime();
        co_await engine::NextFrame();
    }
    if (UITournamentNode* node = m_currNode.Get()) node->SetFinished();
    co_await engine::Seconds(0.25f);
    UITournamentNode* next = SetNextCurr(m_currNode.Get());
    // Empty after the last node, and then later rounds leave the nodes alone until SetUp runs
    // again.
    m_currNode = next ? next->RefAs<UITournamentNode>() : engine::Ref<UITournamentNode>{};
    if (next) {
        if (engine::SceneObject* indicator = m_indicator.Get()) {
            // Off and on again, so that anything the indicator does on being enabled is repeated
            // for the new node.
            indicator->SetActive(false);
            indicator->SetActive(true);
        }
        PlaceIndicator(next);
    }
    co_await engine::Seconds(0.25f);
    // Shown last, so the player cannot go on through this button before the animation has ended.
    if (engine::SceneObject* b = button.Get()) b->SetActive(true);
}
