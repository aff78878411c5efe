/*
 * Runs one queued step per update, counting it before the call.
 */
#include "startup/LoadingPreparations.h"

void LoadingPreparations::Update() {
    if (m_done >= m_steps.size()) return;
    const std::function<void()>& step = m_steps[m_done++];
    if (step) step();
}
