/*
 * Shows one gesture at a time through Show, which stops any running sequence, restarts the
 * visibility clock and plays the animation. The swipe adds a sequence that plays the opposite
 * direction and then calls ShowSwipeControl again, looping until Hide or another gesture stops it.
 */
#include "gameplay/HandTUTHandler.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/render/Animator.h>

void HandTUTHandler::ShowDragControl() { Show(DRAG_ANIM); }

void HandTUTHandler::ShowDownControl() { Show(DOWN_ANIM); }

void HandTUTHandler::ShowSwipeControl(bool isLeft) {
    // Show must come first: it stops all sequences and would end the new swipe if called after it.
    Show(isLeft ? LEFT_ANIM : RIGHT_ANIM);
    StartSequence(Swipe(isLeft));
}

bool HandTUTHandler::CanHide() const {
    return engine::Time::GameTime() - m_timeSinceActivated >= MIN_SHOW_TIME;
}

void HandTUTHandler::Hide() {
    // A hidden or missing hand returns here, so m_holder is valid below.
    if (!IsShowing()) return;
    StopAllSequences();
    m_holder->SetActive(false);
}

bool HandTUTHandler::IsShowing() const {
    const engine::SceneObject* holder = m_holder.Get();
    return holder && holder->ActiveSelf();
}

void HandTUTHandler::Show(const char* animation) {
    if (engine::SceneObject* holder = m_holder.Get(); holder && !holder->ActiveSelf())
        holder->SetActive(true);
    // A running swipe would otherwise take the hand back to swiping after the new gesture started.
    StopAllSequences();
    // Each swipe round passes here too, so CanHide turns false again for 0.35 s about every six
    // seconds.
    m_timeSinceActivated = engine::Time::GameTime();
    if (engine::Animator* animator = m_animator.Get()) animator->Play(animation);
}

engine::Sequence HandTUTHandler::Swipe(bool isLeft) {
    co_await engine::EndOfFrame();
    co_await engine::Seconds(FIRST_SWIPE_TIME);
    // Played directly rather than through Show, which would stop this very sequence and restart
    // the clock.
    if (engine::Animator* animator = m_animator.Get()) animator->Play(isLeft ? RIGHT_ANIM : LEFT_ANIM);
    co_await engine::Seconds(SECOND_SWIPE_TIME);
    ShowSwipeControl(isLeft);  // stops this round and starts the next; nothing may follow here
}
