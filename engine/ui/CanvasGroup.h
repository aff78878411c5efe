#pragma once
// A group setting over an element and everything below it: a common alpha, whether its buttons take
// clicks and whether its graphics can be hit at all. Groups multiply down the hierarchy until one that
// ignores its parents.

#include <engine/core/Component.h>

namespace engine {

class SceneObject;

class CanvasGroup : public Component {
public:
    float Alpha() const { return m_alpha; }  // 0 to 1; multiplies the colours of the graphics below
    void SetAlpha(float alpha);              // clamped to [0, 1]; NaN becomes 0
    bool Interactable() const { return m_interactable; }  // false: buttons below do not click
    void SetInteractable(bool interactable) { m_interactable = interactable; }
    bool BlocksRaycasts() const { return m_blocksRaycasts; }  // false: graphics below are not hit
    void SetBlocksRaycasts(bool blocks) { m_blocksRaycasts = blocks; }
    bool IgnoreParentGroups() const { return m_ignoreParentGroups; }  // true: groups above have no say
    void SetIgnoreParentGroups(bool ignore) { m_ignoreParentGroups = ignore; }

    // Effective values at an object, from the enabled groups on it and above it.
    static float EffectiveAlpha(const SceneObject& object);
    static bool EffectiveInteractable(const SceneObject& object);
    static bool EffectiveBlocksRaycasts(const SceneObject& object);

private:
    float m_alpha = 1;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    bool m_ignoreParentGroups = false;
};

}  // namespace engine
