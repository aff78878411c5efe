// A steady rendered frame of a level in play allocates nothing on the main thread: the scene and the
// level's interface drawn by the GL renderer into an offscreen window, frame after frame, the labels
// drawn from their kept layouts. The GL driver's own threads are not counted. Skipped without an offscreen
// GL context, and in sanitizer builds, whose allocator keeps its own operator new.

#include "support/GLWindowFixture.h"
#include "support/IngameFixture.h"

#include <engine/ui/TextRaster.h>

#include <gtest/gtest.h>

#if SNUBBLE_COUNTS_ALLOCATIONS
#include "AllocationCounter.h"
#endif

#include <cstdint>

namespace {

constexpr int WARM_UP_FRAMES = 240;  // the level's opening moves play out, every kept list reaches its size
constexpr int MEASURED_FRAMES = 180;
constexpr int TRACED_ALLOCATIONS = 5;  // backtraces printed when a frame does allocate

class FrameAllocationTest : public testsupport::IngameFixture {
protected:
    void SetUp() override { OPEN_OFFSCREEN_OR_SKIP(game, engine); }
    void TearDown() override { game.Close(); }

    testsupport::OffscreenGame game;
};

TEST_F(FrameAllocationTest, ASteadyRenderedFrameOfALevelInPlayAllocatesNothingOnTheMainThread) {
#if !SNUBBLE_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "allocations are not counted in this build";
#else
    using bench::AllocationCounter;
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay)) << "the first level starts";
    Frames(WARM_UP_FRAMES);
    ASSERT_TRUE(testsupport::LevelInPlay());
    const uint64_t layoutsBefore = engine::TextRaster::LayoutCount();
    AllocationCounter::Reset();
    {
        const AllocationCounter::Enable counting(AllocationCounter::Threads::This);
        Frames(MEASURED_FRAMES);
    }
    const uint64_t allocations = AllocationCounter::Count();
    EXPECT_EQ(allocations, 0u) << "heap allocations on the main thread over " << MEASURED_FRAMES
                               << " frames; backtraces of the next ones follow on standard error";
    if (allocations > 0) {
        AllocationCounter::SetTraceLimit(TRACED_ALLOCATIONS);
        const AllocationCounter::Enable counting(AllocationCounter::Threads::This);
        Frames(MEASURED_FRAMES);
        AllocationCounter::SetTraceLimit(0);
    }
    EXPECT_TRUE(testsupport::LevelInPlay()) << "the level was still being played";
    EXPECT_GT(game.Renderer().LastFrame().triangles, 0) << "the patient was drawn";
    EXPECT_GT(game.Renderer().LastFrame().interfaceBatches, 0) << "the level's interface was drawn";
    EXPECT_EQ(engine::TextRaster::LayoutCount(), layoutsBefore) << "no unchanged label was laid out again";
#endif
}

}  // namespace
