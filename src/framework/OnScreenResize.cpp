#include "framework/OnScreenResize.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>

namespace Tav {

OnScreenResize::~OnScreenResize() { LeaveInterfacePass(); }

void OnScreenResize::OnResize() {
    m_nLastScreenWith = engine::Screen::Width();
    m_nLastScreenHeight = engine::Screen::Height();
}

void OnScreenResize::ResetMe() {
    m_nLastScreenWith = -1;
    m_nLastScreenHeight = -1;
}

void OnScreenResize::CheckScreenSize() {
    if (engine::Screen::Width() != m_nLastScreenWith || engine::Screen::Height() != m_nLastScreenHeight) {
        OnResize();
    }
}

void OnScreenResize::OnEnable() {
    engine::Engine* running = engine::Engine::Current();
    if (!running || m_hookId != 0) return;
    // The hook holds a weak handle: a pass that was already under way when this component went away
    // finds it gone instead of calling into freed memory.
    const engine::Ref<OnScreenResize> self = RefAs<OnScreenResize>();
    m_hookId = running->AddStageHook(engine::FrameStage::Interface, [self](float) {
        if (OnScreenResize* watcher = self.Get(); watcher && watcher->IsActiveAndEnabled()) {
            watcher->CheckScreenSize();
        }
    });
}

void OnScreenResize::OnDisable() { LeaveInterfacePass(); }

void OnScreenResize::LeaveInterfacePass() {
    if (m_hookId == 0) return;
    if (engine::Engine* running = engine::Engine::Current()) running->RemoveStageHook(m_hookId);
    m_hookId = 0;
}

}  // namespace Tav
