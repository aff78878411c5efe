#pragma once

#include "engine/core/Engine.h"

#include <cstdint>
#include <utility>

namespace engine {

// A stage hook of whichever engine runs when it is attached, for a service that takes part in frames only
// while it has work (web transfers, event uploads, a login being polled). Attaching again on the same engine
// keeps the hook; a later engine (tests run several, one after another) gets a hook of its own. Detaching
// removes the hook from the engine it is in, while that engine still runs.
class StageHookSlot {
public:
    StageHookSlot() = default;
    StageHookSlot(const StageHookSlot&) = delete;
    StageHookSlot& operator=(const StageHookSlot&) = delete;
    ~StageHookSlot() { Detach(); }

    void Attach(FrameStage stage, Engine::StageHook hook) {
        Engine* engine = Engine::Current();
        if (!engine || (m_id != 0 && m_engine == engine->Generation())) return;
        m_id = engine->AddStageHook(stage, std::move(hook));
        m_engine = engine->Generation();
    }

    void Detach() {
        if (m_id == 0) return;
        Engine* engine = Engine::Current();
        if (engine && engine->Generation() == m_engine) engine->RemoveStageHook(m_id);
        m_id = 0;
        m_engine = 0;
    }

private:
    int m_id = 0;
    uint64_t m_engine = 0;  // the generation of the engine the hook is in
};

}  // namespace engine
