/*
 * Works out what the canvas groups on an object and its ancestors add up to. One template walks
 * the parent chain from the object upward; the alpha query multiplies through the walk, while the
 * two yes/no queries end it at the first group that says no.
 */
#include "engine/ui/CanvasGroup.h"

#include <engine/core/SceneObject.h>

namespace engine {

namespace {

// Visits the enabled groups from object upward, stopping after the object whose group ignores its
// parents; visit returns false to stop early.
template <class Visit> void ForEachGroup(const SceneObject& object, Visit visit) {
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        // stop lets the remaining groups on the same object still count before the walk ends;
        // ended breaks off at once.
        bool stop = false, ended = false;
        t->Object().ForEachComponent<CanvasGroup>([&](CanvasGroup* group) {
            if (!group->IsEnabled()) return true;
            if (!visit(*group)) {
                ended = true;
                return false;
            }
            stop = stop || group->IgnoreParentGroups();
            return true;
        });
        if (stop || ended) return;
    }
}

}  // namespace

void CanvasGroup::SetAlpha(float alpha) { m_alpha = alpha >= 0 ? (alpha <= 1 ? alpha : 1) : 0; }

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float alpha = 1;
    ForEachGroup(object, [&](const CanvasGroup& group) {
        // 0.5 on the object and 0.5 on its parent give 0.25; with no enabled group the result
        // stays 1.
        alpha *= group.Alpha();
        return true;
    });
    return alpha;
}

bool CanvasGroup::EffectiveInteractable(const SceneObject& object) {
    bool interactable = true;
    ForEachGroup(object, [&](const CanvasGroup& group) {
        interactable = group.Interactable();
        return interactable;
    });
    return interactable;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const SceneObject& object) {
    bool blocks = true;
    ForEachGroup(object, [&](const CanvasGroup& group) {
        blocks = group.BlocksRaycasts();
        return blocks;
    });
    return blocks;
}

}  // namespace engine
