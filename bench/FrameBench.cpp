// One frame of the engine with many updating components: the per-frame cost that every level pays.

#include <engine/core/Engine.h>

#include <benchmark/benchmark.h>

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
