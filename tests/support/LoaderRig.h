#pragma once
// Small pieces for tests that drive the level loader by hand: a step run once inside a frame, and level
// templates that make plain named objects.

#include "framework/PoolTemplate.h"

#include <engine/core/Component.h>
#include <engine/core/Engine.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Runs a step once, inside a frame, the way the game's own components create objects.
class RunOnce : public engine::Component {
public:
    std::function<void()> m_step;

protected:
    void Update() override {
        if (m_step) std::exchange(m_step, nullptr)();
    }
};

// Level templates that name the object they make after their place in their array.
inline std::vector<Tav::PoolTemplate> Templates(const std::string& kind, int count) {
    std::vector<Tav::PoolTemplate> templates;
    for (int i = 0; i < count; ++i) {
        const std::string name = kind + std::to_string(i);
        templates.push_back({name, [name] { return engine::CreateObject(name); }});
    }
    return templates;
}

}  // namespace testsupport
