#pragma once
// Authoring aid for placing a task's targets; the task switches it off at set-up.

#include "framework/PoolTemplate.h"

#include <engine/core/Component.h>

namespace engine {
class MeshFilter;
class Transform;
}  // namespace engine

class AcneMask : public engine::Component {
public:
    Tav::PoolTemplate m_markerPrefab;            // template of a placement marker
    engine::Transform* m_holder = nullptr;       // parent of the markers
    engine::MeshFilter* m_meshFilter = nullptr;  // the surface the markers sit on
};
