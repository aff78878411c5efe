// CPU skinning of a nose-sized mesh: about 2,000 vertices on two bones with two blend shapes, baked every
// iteration into the same output mesh, as a deforming nose or plug would be each frame.

#include <engine/core/Engine.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int RINGS = 40;
constexpr int SEGMENTS = 50;  // 40 × 50 = 2,000 vertices

// A tube along y, skinned from bone 0 at the bottom to bone 1 at the top, with a bulge and a lean shape.
engine::MeshPtr MakeTube(const engine::Transform& bottom, const engine::Transform& top) {
    auto mesh = std::make_shared<engine::Mesh>();
    engine::BlendShape bulge{"bulge", {}, {}}, lean{"lean", {}, {}};
    for (int ring = 0; ring < RINGS; ++ring) {
        const float t = static_cast<float>(ring) / (RINGS - 1);
        for (int s = 0; s < SEGMENTS; ++s) {
            const float a = 2 * engine::math::PI * static_cast<float>(s) / SEGMENTS;
            const engine::Vector3 radial{std::cos(a), 0, std::sin(a)};
            mesh->vertices.push_back(radial * 0.1f + engine::Vector3{0, t, 0});
            mesh->normals.push_back(radial);
            mesh->uv.push_back({static_cast<float>(s) / SEGMENTS, t});
            engine::BoneWeight w;
            w.boneIndex = {0, 1, 0, 0};
            w.weight = {1 - t, t, 0, 0};
            mesh->boneWeights.push_back(w);
            bulge.deltaVertices.push_back(radial * (0.05f * std::sin(engine::math::PI * t)));
            bulge.deltaNormals.push_back(engine::Vector3{0});
            lean.deltaVertices.push_back(engine::Vector3{0.1f * t, 0, 0});
        }
    }
    for (int ring = 0; ring + 1 < RINGS; ++ring) {
        for (int s = 0; s < SEGMENTS; ++s) {
            const uint32_t a = static_cast<uint32_t>(ring * SEGMENTS + s);
            const uint32_t b = static_cast<uint32_t>(ring * SEGMENTS + (s + 1) % SEGMENTS);
            mesh->triangles.insert(mesh->triangles.end(),
                                   {a, b + SEGMENTS, a + SEGMENTS, a, b, b + SEGMENTS});
        }
    }
    mesh->blendShapes = {bulge, lean};
    mesh->bindposes = {bottom.WorldToLocalMatrix(), top.WorldToLocalMatrix()};
    mesh->RecalculateBounds();
    return mesh;
}

void BM_BakeSkinnedMesh(benchmark::State& state) {
    engine::Engine engine;
    engine::Transform& root = engine::CreateObject("root")->GetTransform();
    engine::Transform& bottom = engine::CreateObject("bottom", &root)->GetTransform();
    engine::Transform& top = engine::CreateObject("top", &root)->GetTransform();
    top.SetLocalPosition({0, 1, 0});
    auto* renderer = engine::CreateObject("tube")->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(MakeTube(bottom, top));
    renderer->SetBones({&bottom, &top});
    renderer->SetRootBone(&root);

    engine::Mesh out;
    renderer->BakeMesh(out);  // the output grows once, outside the measurement
    const engine::Vector3* storage = out.vertices.data();
    int64_t regrown = 0;
    float phase = 0;
    for (auto _ : state) {
        phase += 0.01f;
        top.SetLocalEulerAngles({0, 0, 20 * std::sin(phase)});
        renderer->SetBlendShapeWeight(0, 50 + 50 * std::sin(phase));
        renderer->SetBlendShapeWeight(1, 50 + 50 * std::cos(phase));
        renderer->BakeMesh(out);
        regrown += out.vertices.data() != storage;
        storage = out.vertices.data();
        benchmark::DoNotOptimize(out.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * out.VertexCount());
    // Times the output's vertex storage moved in steady state: 0 means the bake reused it every time.
    state.counters["regrown"] = static_cast<double>(regrown);
}
BENCHMARK(BM_BakeSkinnedMesh)->Unit(benchmark::kMicrosecond);

}  // namespace
