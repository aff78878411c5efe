#pragma once
// What a pool makes its copies from: a name and a builder that creates one fresh copy in the active scene.

#include <engine/core/SceneObject.h>

#include <functional>
#include <string>

namespace Tav {

struct PoolTemplate {
    std::string name;                             // names the pool ("CoinPool") and its numbered copies
    std::function<engine::SceneObject*()> build;  // one new copy, or nullptr when none can be made

    bool IsValid() const { return static_cast<bool>(build); }  // has a builder
};

}  // namespace Tav
