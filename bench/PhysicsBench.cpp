// Physics costs a level pays every frame: the tool's ray cast into a scene of colliders, and one fixed step
// of a handful of loose bodies resting on a surface.

#include <engine/core/Engine.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Physics.h>
#include <engine/physics/Rigidbody.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A quad grid standing in for a nose surface, made of two triangles per cell.
engine::MeshPtr MakeGrid(int cells) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (int y = 0; y <= cells; ++y) {
        for (int x = 0; x <= cells; ++x) {
            mesh->vertices.push_back(
                {static_cast<float>(x) / cells - 0.5f, static_cast<float>(y) / cells - 0.5f, 0});
        }
    }
    const auto index = [cells](int x, int y) { return static_cast<uint32_t>(y * (cells + 1) + x); };
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            mesh->triangles.insert(mesh->triangles.end(),
                                   {index(x, y), index(x + 1, y + 1), index(x + 1, y), index(x, y),
                                    index(x, y + 1), index(x + 1, y + 1)});
        }
    }
    mesh->RecalculateBounds();
    return mesh;
}

void BM_RaycastAmongFiftyColliders(benchmark::State& state) {
    engine::Engine engine;
    engine::SceneObject* nose = engine::CreateObject("nose");
    nose->SetLayer(8);
    nose->GetTransform().SetPosition({0, 0, 1});
    nose->AddComponent<engine::MeshCollider>()->SetSharedMesh(MakeGrid(32));
    for (int i = 0; i < 49; ++i) {
        engine::SceneObject* target = engine::CreateObject("target");
        target->GetTransform().SetPosition({(i % 7) * 0.15f - 0.45f, (i / 7) * 0.15f - 0.45f, 0.9f});
        if (i % 2)
            target->AddComponent<engine::SphereCollider>()->SetRadius(0.02f);
        else
            target->AddComponent<engine::BoxCollider>()->SetSize({0.03f, 0.03f, 0.03f});
    }
    engine.RunFrame(1.0f / 60.0f);
    const engine::LayerMask mask = engine::LayerMask::Of(8);
    float x = -0.4f;
    engine::RaycastHit hit;
    for (auto _ : state) {
        x = x > 0.4f ? -0.4f : x + 0.013f;
        const bool found = engine::Physics::Raycast(engine::Ray({x, 0.1f, -5}, {0, 0, 1}), hit, 10, mask);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RaycastAmongFiftyColliders)->Unit(benchmark::kMicrosecond);

void BM_FixedStepOfTwentyBodies(benchmark::State& state) {
    engine::Engine engine;
    engine::CreateObject("floor")->AddComponent<engine::BoxCollider>()->SetSize({10, 0.1f, 10});
    std::vector<engine::Rigidbody*> bodies;
    for (int i = 0; i < 20; ++i) {
        engine::SceneObject* piece = engine::CreateObject("piece");
        piece->GetTransform().SetPosition({(i % 5) * 0.3f - 0.6f, 0.5f + (i / 5) * 0.3f, 0});
        auto* capsule = piece->AddComponent<engine::CapsuleCollider>();
        capsule->SetRadius(0.07f);
        capsule->SetHeight(0.3f);
        capsule->SetDirection(2);
        bodies.push_back(piece->AddComponent<engine::Rigidbody>());
    }
    engine.RunSeconds(1.0f, 0.02f);  // the pieces land and settle into contact
    int tick = 0;
    for (auto _ : state) {
        // Keep them awake and touching: a small push every step, as a tool nudging loose pieces would.
        engine::Rigidbody* body = bodies[static_cast<size_t>(tick++ % 20)];
        body->AddForce({0, 0, 0.5f}, engine::ForceMode::Acceleration);
        for (engine::Rigidbody* b : bodies) b->WakeUp();
        engine::Physics::Simulate(0.02f);
    }
}
BENCHMARK(BM_FixedStepOfTwentyBodies)->Unit(benchmark::kMicrosecond);

}  // namespace
