/*
 * Presents one unlocked tool and closes on a tap or the back key, but only once the hint is
 * showing. The hint's active flag is that gate: ShowUnlock clears it, and Update sets it when the
 * page timer passes HINT_DELAY.
 */
#include "ui/UIShowUnlockTool.h"

#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>

#include <cmath>

void UIShowUnlockTool::Awake() {
    s_instance = RefAs<UIShowUnlockTool>();
    UIPage::Awake();
}

void UIShowUnlockTool::OnDestroy() {
    if (s_instance.Get() == this) s_instance.Reset();
    UIPage::OnDestroy();
}

void UIShowUnlockTool::OnEnable() {
    if (m_canvas) m_canvas->SetWorldCamera(engine::Camera::Main());
}

void UIShowUnlockTool::ShowUnlock(ToolEntity::Tool tool) {
    // Enabling restarts m_timer at 0, so both the hint delay and the bobbing begin afresh for each
    // tool.
    Enable(true);
    if (m_tapToContinueText) m_tapToContinueText->SetActive(false);
    for (const engine::Ref<UIToolNode>& node : m_nodes) {
        if (node) node->Object().SetActive(node->m_tool == tool);
    }
}

void UIShowUnlockTool::OnBackButtonDown() {
    UIPage::OnBackButtonDown();
    if (!m_tapToContinueText || !m_tapToContinueText->ActiveSelf()) return;
    Enable(false);
    Show(false);
}

void UIShowUnlockTool::Update() {
    UIPage::Update();
    // The base update may just have closed the page through the back key; a page fading out takes
    // no taps.
    if (!IsEnabled()) return;
    if (m_timer > HINT_DELAY && m_tapToContinueText && !m_tapToContinueText->ActiveSelf()) {
        m_tapToContinueText->SetActive(true);
    }
    if (engine::Input::GetPointerDown() && m_tapToContinueText && m_tapToContinueText->ActiveSelf()) {
        Enable(false);
        Show(false);
        return;
    }
    if (m_holder) {
        engine::Transform& holder = m_holder->GetTransform();
        engine::Vector3 position = holder.LocalPosition();
        // One full swing takes 1.6 seconds: z is 0.045 at 0.4 s, 0 at 0.8 s and -0.045 at 1.2 s.
        position.z = std::sin(m_timer * engine::math::PI * BOB_RATE) * BOB_AMPLITUDE;
        holder.SetLocalPosition(position);
    }
}
