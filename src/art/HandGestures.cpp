#include "art/HandGestures.h"

#include "gameplay/HandTUTHandler.h"

#include <engine/core/Transform.h>
#include <engine/render/Animator.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace Art {

namespace {

using engine::Vector3;

constexpr float TWO_PI = 6.28318531f;
constexpr float PRESS_SHARE = 0.12f;  // share of a round spent pressing down, and again lifting
// The drag: from the tool's tip up and to the left onto the middle of the nose, and back to the tip.
constexpr Vector3 DRAG_STROKE{-0.024f, 0.05f, 0};
// The pull down, where the hand's picture stands (its finger tip half its height above): the finger presses
// well above the middle of the strip lying on the nose and pulls down across it, past its bottom edge.
constexpr Vector3 DOWN_FROM{-0.005f, 0.02f, 0};
constexpr Vector3 DOWN_TO{-0.005f, -0.08f, 0};
constexpr float SWIPE_REACH = 0.03f;  // a swipe runs from this far on one side of the rest spot to the other

float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Where a round stands: 0 while pressing, 0 to 1 while the finger moves, 1 while lifting.
float Travel(float clipTime) { return Smooth((clipTime - PRESS_SHARE) / (1 - 2 * PRESS_SHARE)); }

// The hand's size: shrinking as it presses, small while it moves, growing back as it lifts.
float PressScale(float clipTime) {
    const float down = std::min(Smooth(clipTime / PRESS_SHARE), Smooth((1 - clipTime) / PRESS_SHARE));
    return 1 + (PRESSED_SCALE - 1) * down;
}

// A state that puts the hand at rest + path(clip time), pressed or lifted as the round goes. Only one
// gesture plays at a time (the handler switches at once), so the blend weight is not needed.
void AddGesture(engine::Animator& animator, const char* name, float length, engine::Transform& hand,
                std::function<Vector3(float)> path) {
    const Vector3 rest = hand.LocalPosition();
    const Vector3 size = hand.LocalScale();
    engine::Transform* moved = &hand;
    animator.AddState(name, engine::AnimatorStateMotion{length, true, 1},
                      [moved, rest, size, path = std::move(path)](float clipTime, float) {
                          moved->SetLocalPosition(rest + path(clipTime));
                          moved->SetLocalScale(size * PressScale(clipTime));
                      });
}

}  // namespace

void AddHandGestures(engine::Animator& animator, engine::Transform& hand) {
    // Drag: pressed on the tool's tip, the finger drags it onto the nose and back, then lifts.
    AddGesture(animator, HandTUTHandler::DRAG_ANIM, DRAG_GESTURE_TIME, hand,
               [](float t) { return DRAG_STROKE * std::sin(TWO_PI * 0.5f * Travel(t)); });
    // Down: pressed above the middle of the strip and pulled down across it; placed on the nose, wherever
    // the hand rests.
    const Vector3 rest = hand.LocalPosition();
    const Vector3 from{DOWN_FROM.x - rest.x, DOWN_FROM.y - rest.y, 0};  // the hand keeps its depth
    AddGesture(animator, HandTUTHandler::DOWN_ANIM, DOWN_GESTURE_TIME, hand,
               [from](float t) { return from + (DOWN_TO - DOWN_FROM) * Travel(t); });
    // Left and right: pressed on one side, swept across to the other.
    AddGesture(animator, HandTUTHandler::LEFT_ANIM, SWIPE_GESTURE_TIME, hand,
               [](float t) { return Vector3(SWIPE_REACH * (1 - 2 * Travel(t)), 0, 0); });
    AddGesture(animator, HandTUTHandler::RIGHT_ANIM, SWIPE_GESTURE_TIME, hand,
               [](float t) { return Vector3(-SWIPE_REACH * (1 - 2 * Travel(t)), 0, 0); });
}

}  // namespace Art
