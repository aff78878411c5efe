/*
 * Slides elements by smoothing a factor between 0 (away) and 1 (in place) and turning it into a
 * position each frame. Every helper first remembers its own place, and later positions are
 * computed from that, never from the current one, so no error builds up. Show and SetOut only
 * change the target; the frame update does the moving. UIMovHelper depends on its owner calling
 * OnUpdate, while the others run from Update, and the two that start on activation also switch
 * their object off once they are out.
 */
#include "ui/UIMovHelper.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/ui/RectTransform.h>

namespace {

constexpr const char* MARKER_OUT = "markerOut";  // child whose position gives the hidden place
constexpr float OUT_FACTOR = 0.001f;             // a desired factor at or below this means sliding out
constexpr float GONE_FACTOR = 0.01f;             // sliding out ends below this

// Without a marker child the hidden place equals the own place, and the slide does not move the
// element.
engine::Vector3 HidePositionOf(const engine::Transform& t) {
    engine::Vector3 hide = t.LocalPosition();
    if (const engine::Transform* marker = t.Find(MARKER_OUT)) {
        // Only a direct child counts, since the local position of a deeper one is relative to
        // another parent.
        if (marker->Parent() == &t) hide += marker->LocalPosition();
    }
    return hide;
}

// An element laid out by a rectangle has its local position rewritten by the layout every frame, so the
// slide moves its anchored position by the same amount instead.
void PlaceLocal(engine::Component& c, engine::Vector3 orgLocal, engine::Vector2 orgAnchored,
                engine::Vector3 p) {
    if (engine::RectTransform* rect = c.GetComponent<engine::RectTransform>()) {
        // Only the x and y difference is carried over; a rectangle ignores the z part of the
        // slide.
        rect->SetAnchoredPosition(orgAnchored + engine::Vector2{p.x - orgLocal.x, p.y - orgLocal.y});
        return;
    }
    c.GetTransform().SetLocalPosition(p);
}

engine::Vector2 AnchoredOf(const engine::Component& c) {
    const engine::RectTransform* rect = c.GetComponent<engine::RectTransform>();
    return rect ? rect->AnchoredPosition() : engine::Vector2{0};
}

// Factor 1 gives org, 0 gives hidden, and 0.25 lies three quarters of the way to hidden.
engine::Vector3 Slide(engine::Vector3 org, engine::Vector3 hidden, float factor) {
    return org + (hidden - org) * (1 - factor);
}

}  // namespace

void UIMovHelper::Awake() { SetUpOnce(); }

// Must run before the first move, or a displaced position would be remembered as the own place.
// OnUpdate and ResetMe call it too, in case they come before Awake.
void UIMovHelper::SetUpOnce() {
    if (m_bSetUp) return;
    m_bSetUp = true;
    m_vOrgPosition = GetTransform().LocalPosition();
    m_vOrgHidePosition = HidePositionOf(GetTransform());
    m_orgAnchored = AnchoredOf(*this);
}

// The factor multiplies the whole position, not just the marker's offset: own x 100 and marker x
// -500 give -400, and a direction of -1 turns that into 400.
engine::Vector3 UIMovHelper::GetOrgHidePosition() const { return m_vOrgHidePosition * m_dir; }

void UIMovHelper::OnUpdate() {
    SetUpOnce();
    const float target = m_bHide ? 0.0f : 1.0f;
    // The velocity is carried from frame to frame, so a Show in mid-slide turns the motion round
    // smoothly from the current factor.
    m_fTransitionFactor = engine::math::SmoothDamp(m_fTransitionFactor, target, m_fVelocity,
                                                   m_fSmoothDampTime, engine::Time::DeltaTime());
    PlaceLocal(*this, m_vOrgPosition, m_orgAnchored,
               Slide(m_vOrgPosition, GetOrgHidePosition(), m_fTransitionFactor));
}

// The show or hide target is kept, so an element that is meant to show slides in again from the
// next OnUpdate.
void UIMovHelper::ResetMe() {
    SetUpOnce();
    PlaceLocal(*this, m_vOrgPosition, m_orgAnchored, GetOrgHidePosition());
    m_fTransitionFactor = 0;
}

void UIMovHelper::Show(bool bShow) { m_bHide = !bShow; }

void UIMovHelper2::Awake() { SetUpOnce(); }

void UIMovHelper2::SetUpOnce() {
    if (m_bSetUp) return;
    m_bSetUp = true;
    m_vOrgPosition = GetTransform().LocalPosition();
    m_vOrgHidePosition = HidePositionOf(GetTransform());
    m_orgAnchored = AnchoredOf(*this);
}

// Does not call SetUpOnce itself; it relies on Awake having remembered the places.
void UIMovHelper2::Update() {
    const float target = m_bHide ? 0.0f : 1.0f;
    m_fTransitionFactor = engine::math::SmoothDamp(m_fTransitionFactor, target, m_fVelocity,
                                                   m_fSmoothDampTime, engine::Time::DeltaTime());
    PlaceLocal(*this, m_vOrgPosition, m_orgAnchored,
               Slide(m_vOrgPosition, m_vOrgHidePosition, m_fTransitionFactor));
}

void UIMovHelper2::Reset() {
    SetUpOnce();
    PlaceLocal(*this, m_vOrgPosition, m_orgAnchored, m_vOrgHidePosition);
    m_fTransitionFactor = 0;
}

void UIMovHelper2::Show(bool bShow) { m_bHide = !bShow; }

void TavMovOnEnable::OnEnable() {
    // Remembered at the first activation only, because at a later one the object may still stand
    // where a slide left it.
    if (m_firstTime) {
        m_firstTime = false;
        m_orgPos = GetTransform().LocalPosition();
        m_orgAnchored = AnchoredOf(*this);
    }
    // The timer climbs 2.5 × m_speedFactor per second, so a delay of 0.5 at speed factor 1 lasts
    // 0.2 seconds.
    m_timer = -m_delayTimer;
    PlaceLocal(*this, m_orgPos, m_orgAnchored, m_orgPos + m_offsetOut);
    m_factor = 0;
    m_factorVel = 0;
    m_desiredFactor = 1;
}

void TavMovOnEnable::Update() {
    const float dt = engine::Time::DeltaTime();
    if (m_timer >= 0) {
        // Here m_speedFactor is the smoothing time: a larger value slows the slide, though it
        // shortens the wait.
        m_factor = engine::math::SmoothDamp(m_factor, m_desiredFactor, m_factorVel, m_speedFactor, dt);
    }
    PlaceLocal(*this, m_orgPos, m_orgAnchored, m_orgPos + m_offsetOut * (1 - m_factor));
    m_timer += dt * m_speedFactor * TIMER_RATE;
    // Both tests are needed: during a slide in the factor also starts near 0, but the target is
    // then 1.
    if (m_desiredFactor <= OUT_FACTOR && m_factor <= GONE_FACTOR) Object().SetActive(false);
}

void TavMovOnEnable::SetOut(float delayTimer) {
    // Factor and velocity are kept, so the way out starts from wherever the object is.
    m_desiredFactor = 0;
    m_timer = -delayTimer;
}

void TavUIMovOnEnable::Awake() {
    if (!m_rectTM) {
        if (engine::RectTransform* rect = GetComponent<engine::RectTransform>()) {
            m_rectTM = rect->RefAs<engine::RectTransform>();
        }
    }
    if (m_firstTime && m_rectTM) {
        m_firstTime = false;
        m_orgPos = m_rectTM->AnchoredPosition();
    }
}

void TavUIMovOnEnable::OnEnable() {
    if (!m_rectTM) return;
    // Covers a rectangle that was assigned only after Awake, when the own place could not yet be
    // read.
    if (m_firstTime) {
        m_firstTime = false;
        m_orgPos = m_rectTM->AnchoredPosition();
    }
    m_timer = -m_delayTimer;
    m_rectTM->SetAnchoredPosition(m_orgPos + m_offset + m_offsetOut);
    m_factor = 0;
    m_factorVel = 0;
    m_desiredFactor = 1;
}

void TavUIMovOnEnable::Update() {
    if (!m_rectTM) return;
    const float dt = engine::Time::DeltaTime();
    if (m_timer >= 0) {
        m_factor = engine::math::SmoothDamp(m_factor, m_desiredFactor, m_factorVel, m_speedFactor, dt);
    }
    m_rectTM->SetAnchoredPosition(m_orgPos + m_offset + m_offsetOut * (1 - m_factor));
    m_timer += dt * m_speedFactor * TIMER_RATE;
    if (m_desiredFactor <= OUT_FACTOR && m_factor <= GONE_FACTOR) Object().SetActive(false);
}

// During the entry delay the factor is still 0, so the next Update switches the object off at
// once.
void TavUIMovOnEnable::SetOut() { m_desiredFactor = 0; }

void TavUIMovOnEnable::Activate(engine::Vector2 offset) {
    // Switching off first makes OnEnable run again even for an object that is already active.
    if (Object().ActiveSelf()) Object().SetActive(false);
    Object().SetActive(true);
    m_offset = offset;
}
