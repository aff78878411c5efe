/*
 * Builds a row of markers by copying a template and moves it through its states as levels end.
 * SetUp has to run first: it discards the old row, lays out the new one and makes marker 0
 * current. After that a result reaches the row through SetCurrStatus, which follows m_currDot, or
 * through SetFinished, which takes an index. Each marker animates its own disc with a sequence
 * whose id it keeps, so that a new state can stop the old growth.
 */
#include "ui/UILevelProgress.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include <glm/geometric.hpp>

namespace {

// A copy of an interface element and everything below it: rectangle, image and local scale.
engine::SceneObject* CopyElement(const engine::SceneObject& source, engine::Transform* parent) {
    // Other kinds of component are not carried over, which is why CloneUnder adds the marker
    // component itself.
    engine::SceneObject* copy = nullptr;
    if (const auto* rect = source.GetComponent<engine::RectTransform>()) {
        engine::RectTransform* target = engine::RectTransform::Create(source.Name(), parent);
        target->SetAnchors(rect->AnchorMin(), rect->AnchorMax());
        target->SetPivot(rect->Pivot());
        target->SetSizeDelta(rect->SizeDelta());
        target->SetAnchoredPosition(rect->AnchoredPosition());
        copy = &target->Object();
    } else {
        copy = engine::CreateObject(source.Name(), parent);
        copy->GetTransform().SetLocalPosition(source.GetTransform().LocalPosition());
    }
    copy->GetTransform().SetLocalRotation(source.GetTransform().LocalRotation());
    copy->GetTransform().SetLocalScale(source.GetTransform().LocalScale());
    copy->SetLayer(source.Layer());
    if (const auto* image = source.GetComponent<engine::Image>()) {
        auto* target = copy->AddComponent<engine::Image>();
        target->SetSprite(image->GetSprite());
        target->SetColor(image->GetColor());
        target->SetRaycastTarget(image->RaycastTarget());
        target->SetType(image->GetType());
    }
    for (const engine::Transform* child : source.GetTransform().Children()) {
        // The recursive call leaves the active state of its own root to the caller; here it is
        // taken from the child, and SetUp switches each cloned marker on.
        CopyElement(child->Object(), &copy->GetTransform())->SetActive(child->Object().ActiveSelf());
    }
    return copy;
}

// The object below root that sits where original sits below originalRoot.
engine::SceneObject* Counterpart(const engine::SceneObject* original, const engine::SceneObject& originalRoot,
                                 engine::SceneObject& root) {
    if (!original) return nullptr;
    std::vector<int> path;
    // The climb collects sibling indices from the bottom up and inserts each at the front, so the
    // path reads from the root down: the second child of the root's first child gives 0, 1. It
    // relies on CopyElement keeping the order of children, and original must lie at or below
    // originalRoot.
    for (const engine::Transform* t = &original->GetTransform(); t && t != &originalRoot.GetTransform();
         t = t->Parent()) {
        path.insert(path.begin(), t->GetSiblingIndex());
    }
    engine::Transform* at = &root.GetTransform();
    for (int index : path) {
        at = at->GetChild(index);
        if (!at) return nullptr;
    }
    return &at->Object();
}

}  // namespace

// Each state change calls this first; a growth left running would go on overwriting the disc scale
// of the new state.
void UILevelDot::StopGrowth() {
    if (m_growth != 0) StopSequence(m_growth);
    m_growth = 0;
}

// The id is cleared only by StopGrowth and at the end of Grow, so a sequence ended in another way
// leaves it set; hence the second test.
bool UILevelDot::IsAnimating() const { return m_growth != 0 && IsSequenceRunning(m_growth); }

void UILevelDot::SetDiscScale(float scale) {
    if (m_finishDot) m_finishDot->GetTransform().SetLocalScale(engine::Vector3(scale));
}

engine::Sequence UILevelDot::Grow(float perSecond, float bound) {
    // The test uses the vector length, about 1.73 times the scale of one axis. Growing from 0 to
    // 0.45, the loop ends near 0.26 per axis, after roughly half a second at 0.5 per second, and
    // the call below it sets 0.45 exactly. A disc already past the bound skips the loop and takes
    // the end scale at once.
    while (m_finishDot && glm::length(m_finishDot->GetTransform().LocalScale()) < bound) {
        engine::Transform& disc = m_finishDot->GetTransform();
        disc.SetLocalScale(disc.LocalScale() + engine::Vector3(perSecond * engine::Time::DeltaTime()));
        co_await engine::NextFrame();
    }
    SetDiscScale(bound);
    m_growth = 0;
}

void UILevelDot::Hide() {
    StopGrowth();
    if (m_finishDot) m_finishDot->SetActive(false);
    if (m_failDot) m_failDot->SetActive(false);
    SetDiscScale(0);
}

void UILevelDot::SetCurrent(bool reset) {
    StopGrowth();
    if (m_finishDot) m_finishDot->SetActive(true);
    if (m_failDot) m_failDot->SetActive(false);
    if (reset) {
        SetDiscScale(CURRENT_SCALE);
    } else if (IsActiveAndEnabled()) {
        // Growth starts from whatever scale the disc has now, which is 0 after Hide.
        m_growth = StartSequence(Grow(CURRENT_GROWTH, CURRENT_SCALE));
    } else {
        SetDiscScale(CURRENT_SCALE);  // an inactive marker cannot animate; it shows the end state
    }
}

void UILevelDot::SetFinish(bool reset) {
    StopGrowth();
    if (m_finishDot) m_finishDot->SetActive(true);
    if (reset) {
        SetDiscScale(FINISH_SCALE);
    } else if (IsActiveAndEnabled()) {
        m_growth = StartSequence(Grow(FINISH_GROWTH, FINISH_SCALE));
    } else {
        SetDiscScale(FINISH_SCALE);
    }
}

void UILevelDot::SetFail() {
    StopGrowth();
    if (m_finishDot) m_finishDot->SetActive(false);
    if (m_failDot) m_failDot->SetActive(true);
}

// The copy's references must point at its own children, not the template's, so they are found by
// tree position. A mark the template lacks stays unset, and the index stays -1 until SetIndex.
UILevelDot* UILevelDot::CloneUnder(engine::Transform* parent) const {
    engine::SceneObject* copy = CopyElement(Object(), parent);
    auto* dot = copy->AddComponent<UILevelDot>();
    if (engine::SceneObject* finish = Counterpart(m_finishDot.Get(), Object(), *copy)) {
        dot->m_finishDot = finish->SelfRef();
    }
    if (engine::SceneObject* fail = Counterpart(m_failDot.Get(), Object(), *copy))
        dot->m_failDot = fail->SelfRef();
    return dot;
}

void UILevelProgress::SetUp(LevelManager*) {
    // The old row goes before the check for template and holder, so without either the row is
    // simply empty and GetDot returns null.
    for (const engine::Ref<UILevelDot>& dot : m_levelDots) {
        if (dot) engine::Destroy(&dot->Object());
    }
    m_levelDots.clear();
    m_currDot.Reset();
    UILevelDot* prefab = m_levelDotPrefab.Get();
    if (!prefab || !m_holder) return;
    prefab->Object().SetActive(false);

    const auto* prefabRect = prefab->GetComponent<engine::RectTransform>();
    const float size = (prefabRect ? prefabRect->GetRect().width : 0) * DOT_SPACING;
    for (int i = 0; i < DOT_COUNT; ++i) {
        UILevelDot* dot = prefab->CloneUnder(&m_holder->GetTransform());
        dot->SetIndex(i);
        dot->Object().SetActive(true);
        if (auto* rect = dot->GetComponent<engine::RectTransform>()) {
            rect->SetAnchoredPosition({size * static_cast<float>(i), 0});
        }
        dot->Hide();
        m_levelDots.push_back(dot->RefAs<UILevelDot>());
    }

    const engine::Vector2 holderPos = m_holder->AnchoredPosition();
    // Centres the markers around 0. With marker width 100 the pitch is 115 and the holder goes to
    // 57.5 - 172.5 = -115, which puts markers at 0, 115 and 230 inside it at -115, 0 and 115.
    m_holder->SetAnchoredPosition({size * 0.5f - size * DOT_COUNT * 0.5f, holderPos.y});
    if (m_startLevelBar) {
        const float width = m_startLevelBar->GetRect().width;
        m_startLevelBar->SetAnchoredPosition({size * -0.6f - width * 0.5f, 0});
    }
    if (m_endLevelBar) {
        const float width = m_endLevelBar->GetRect().width;
        // With pitch 115 and centred pivots, the start bar's right edge lies at -69 and the end
        // bar's left edge at 345 - 46 = 299. Both are 0.6 of a pitch beyond the outer marker
        // positions 0 and 230.
        m_endLevelBar->SetAnchoredPosition({size * DOT_COUNT - size * 0.4f + width * 0.5f, 0});
    }

    // No marker has index -1, so this finishes nothing and only makes marker 0 current, without
    // animation.
    UILevelDot* current = SetFinished(-1, true);
    m_currDot = current ? current->RefAs<UILevelDot>() : engine::Ref<UILevelDot>();
    m_lastDot = 0;
}

UILevelDot* UILevelProgress::GetDot(int index) const {
    if (index < 0 || index >= static_cast<int>(m_levelDots.size())) return nullptr;
    return m_levelDots[static_cast<size_t>(index)].Get();
}

// Leaves m_currDot alone; a caller that wants it to follow stores the returned marker, as SetUp
// does. After the last marker the result is null.
UILevelDot* UILevelProgress::SetFinished(int connectNumber, bool reset) {
    if (UILevelDot* finished = GetDot(connectNumber)) finished->SetFinish(reset);
    UILevelDot* next = GetDot(connectNumber + 1);
    if (next) next->SetCurrent(reset);
    return next;
}

UILevelDot* UILevelProgress::SetCurrFinished() { return SetCurrStatus(true); }

UILevelDot* UILevelProgress::SetCurrStatus(bool isFinish) {
    UILevelDot* current = m_currDot.Get();
    if (!current) return nullptr;
    if (isFinish) {
        current->SetFinish(false);
    } else {
        current->SetFail();
    }
    UILevelDot* next = GetDot(current->GetIndex() + 1);
    if (next) next->SetCurrent(false);
    // Past the last marker m_currDot becomes empty, and further calls return null without changing
    // anything.
    m_currDot = next ? next->RefAs<UILevelDot>() : engine::Ref<UILevelDot>();
    return next;
}

void UILevelProgress::LevelFinished() { SetFinished(m_lastDot, false); }
