/*
 * Converts the middle of one screen edge into a world position through the held camera and keeps
 * the result in m_pos. Awake records the object's current place first, so m_pos is usable before
 * Start makes the first placement. LateUpdate then repeats the placement, which picks up a changed
 * screen size or a moved camera.
 */
#include "framework/TavScreenMarker.h"

#include <engine/core/Input.h>
#include <engine/core/Transform.h>
#include <engine/render/Camera.h>

namespace Tav {
namespace {

engine::Ref<engine::Camera> MainCamera() {
    engine::Camera* main = engine::Camera::Main();
    return main ? main->RefAs<engine::Camera>() : engine::Ref<engine::Camera>();
}

}  // namespace

void TavScreenMarker::Awake() {
    m_camera = MainCamera();
    m_transform = &GetTransform();
    m_pos = m_transform->Position();
}

void TavScreenMarker::Start() {
    TavMarker::Start();
    m_camera = MainCamera();
    UpdateMarker();
}

void TavScreenMarker::LateUpdate() { UpdateMarker(); }

void TavScreenMarker::UpdateMarker() {
    if (!m_transform) m_transform = &GetTransform();
    // A main camera at z = -10 gives a depth of 10. With no main camera the previous depth stays
    // in use.
    if (engine::Camera* main = engine::Camera::Main()) m_zOffest = -main->GetTransform().Position().z;
    engine::Camera* camera = m_camera.Get();
    if (camera) {
        const float w = static_cast<float>(engine::Screen::Width());
        const float h = static_cast<float>(engine::Screen::Height());
        bool known = true;
        engine::Vector3 screenPoint{0};
        switch (marker) {
        case Marker::Top: screenPoint = {w * 0.5f, h, m_zOffest}; break;
        // On a 1080 by 1920 screen this is pixel (0, 960).
        case Marker::Left: screenPoint = {0, h * 0.5f, m_zOffest}; break;
        case Marker::Bottom: screenPoint = {w * 0.5f, 0, m_zOffest}; break;
        case Marker::Right: screenPoint = {w, h * 0.5f, m_zOffest}; break;
        // Any other value leaves the transform alone, while m_pos below still takes its position.
        default: known = false; break;
        }
        if (known) m_transform->SetPosition(camera->ScreenToWorldPoint(screenPoint));
    }
    m_pos = m_transform->Position();
}

}  // namespace Tav
