#pragma once
// The tutorial hand's gestures: animator states that press the hand down, move it the way the gesture
// goes and lift it again, over and over, so that a newcomer sees the motion to make.

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace Art {

inline constexpr float DRAG_GESTURE_TIME = 2.4f;   // one round of the drag gesture, s
inline constexpr float DOWN_GESTURE_TIME = 1.6f;   // one pull down, s
inline constexpr float SWIPE_GESTURE_TIME = 1.0f;  // one swipe, s
inline constexpr float PRESSED_SCALE = 0.88f;      // the hand's size while its finger is down

// Adds the four gestures of the tutorial hand (by the names the hand handler plays) to animator; each moves
// hand from where it is now, its rest spot with the finger on the resting tool's tip (the pull down runs
// over the nose instead). The hand's finger tip is taken to be at the top middle of its picture.
void AddHandGestures(engine::Animator& animator, engine::Transform& hand);

}  // namespace Art
