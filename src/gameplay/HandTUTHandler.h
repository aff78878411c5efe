#pragma once
// The tutorial hand: shows an animated gesture (drag the tool, pull the strip down, swipe left and right)
// until the level hides it, which it may do only once the hand has been visible for a moment.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine

class HandTUTHandler : public engine::Component {
public:
    static constexpr const char* DRAG_ANIM = "DRAG";    // drag the tool over the nose
    static constexpr const char* DOWN_ANIM = "DOWN";    // pull the pore strip down
    static constexpr const char* LEFT_ANIM = "LEFT";    // swipe to the left
    static constexpr const char* RIGHT_ANIM = "RIGHT";  // swipe to the right
    static constexpr float MIN_SHOW_TIME = 0.35f;  // so the finger that started the level does not hide it
    static constexpr float FIRST_SWIPE_TIME = 2;   // seconds of the first swipe direction
    static constexpr float SECOND_SWIPE_TIME = 4;  // seconds of the opposite direction

    void ShowDragControl();              // shows the drag gesture from its start
    void ShowDownControl();              // shows the pull-down gesture from its start
    void ShowSwipeControl(bool isLeft);  // swipes isLeft's way, then the other, over and over
    bool CanHide() const;                // shown for at least MIN_SHOW_TIME of game time
    void Hide();                         // hides the hand and stops its swiping
    bool IsShowing() const;              // the hand's object is active

    engine::Ref<engine::Animator> m_animator;   // plays the four gestures
    engine::Ref<engine::SceneObject> m_holder;  // the hand; showing exactly while it is active
    float m_timeSinceActivated = 0;             // game time of the last show, s

private:
    void Show(const char* animation);     // switches the hand on, plays the gesture, restarts the clock
    engine::Sequence Swipe(bool isLeft);  // one round of the alternation, then the next
};
