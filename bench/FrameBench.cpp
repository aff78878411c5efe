// One frame of the engine with many updating components: the per-frame cost that every level pays.

#include <engine/core/Engine.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Spinner : public engine::Component {
protected:
    void Update() override { m_angle += engine::Time::DeltaTime() * 90.0f; }

private:
    float m_angle = 0;
};

void BM_FrameOfUpdatingComponents(benchmark::State& state) {
    engine::Engine engine;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) engine::CreateObject("spinner")->AddComponent<Spinner>();
    engine.RunFrame(1.0f / 60.0f);  // every Start runs here, outside the measurement
    for (auto _ : state) engine.RunFrame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameOfUpdatingComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Destroying many root objects in one frame: the end-of-frame clean-up must stay linear in their number.
void BM_DestroyManyRootObjects(benchmark::State& state) {
    engine::Engine engine;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<engine::SceneObject*> objects;
        objects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) objects.push_back(engine::CreateObject("doomed"));
        state.ResumeTiming();
        for (engine::SceneObject* object : objects) engine::Destroy(object);
        engine.RunFrame(1.0f / 60.0f);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_DestroyManyRootObjects)
    ->RangeMultiplier(4)
    ->Range(1024, 65536)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
