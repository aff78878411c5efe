#pragma once
// Small pieces for tests that drive the level loader by hand: a step run once inside a frame, level
// templates that make plain named objects, and a loader made of them.

#include "framework/PoolTemplate.h"
#include "gameplay/LevelLoader.h"

#include <engine/core/Component.h>
#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>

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

// Creates, during the next frame, a level loader with three normal, two bonus and two boss templates.
inline void CreateLoaderNextFrame() {
    engine::CreateObject("runner")->AddComponent<RunOnce>()->m_step = [] {
        engine::SceneObject* object = engine::CreateObject("loader");
        object->SetActive(false);
        auto* loader = object->AddComponent<LevelLoader>();
        loader->m_lvlPrefabs = Templates("normal", 3);
        loader->m_lvlBonusPrefabs = Templates("bonus", 2);
        loader->m_lvlBossPrefabs = Templates("boss", 2);
        object->SetActive(true);
    };
}

}  // namespace testsupport
