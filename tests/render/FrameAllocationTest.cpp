// A steady rendered frame of a level in play allocates nothing on the main thread: the scene and the
// level's interface drawn by the GL renderer into an offscreen window, frame after frame, the labels
// drawn from their kept layouts. The GL driver's own threads are not counted. Skipped without an offscreen
// GL context, and in sanitizer builds, whose allocator keeps its own operator new.

#include "data/UserData.h"
#include "support/GLWindowFixture.h"
#include "support/IngameFixture.h"
#include "ui/CoinText.h"

#include <engine/render/Camera.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>
#include <engine/ui/TextRaster.h>

#include <gtest/gtest.h>

#if SNUBBLE_COUNTS_ALLOCATIONS
#include "AllocationCounter.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int WARM_UP_FRAMES = 240;  // the level's opening moves play out, every kept list reaches its size
// Long enough for a mesh shown now and then (the eyelids blink) to be put aside and shown again.
constexpr int MEASURED_FRAMES = 600;
constexpr int TRACED_ALLOCATIONS = 5;  // backtraces printed when a frame does allocate

class FrameAllocationTest : public testsupport::IngameFixture {
protected:
    void SetUp() override { OPEN_OFFSCREEN_OR_SKIP(game, engine); }
    void TearDown() override { game.Close(); }

    // Pixels inside the label's rectangle on screen that differ between two pictures.
    static int ChangedPixelsOver(const engine::RichLabel& label, const engine::Texture& a,
                                 const engine::Texture& b) {
        const engine::Canvas* canvas = label.GetCanvas();
        const engine::Camera* camera = canvas ? canvas->EventCamera() : nullptr;
        engine::Vector2 lo{1e9f}, hi{-1e9f};
        for (const engine::Vector3& corner : label.GetRectTransform()->WorldCorners()) {
            const engine::Vector2 screen =
                camera ? engine::Vector2(camera->WorldToScreenPoint(corner)) : engine::Vector2(corner);
            lo = glm::min(lo, screen);
            hi = glm::max(hi, screen);
        }
        int changed = 0;
        for (int y = std::max(0, static_cast<int>(lo.y)); y < std::min(a.Height(), static_cast<int>(hi.y));
             ++y) {
            for (int x = std::max(0, static_cast<int>(lo.x)); x < std::min(a.Width(), static_cast<int>(hi.x));
                 ++x) {
                const engine::Color32 p = a.GetPixel32(x, y), q = b.GetPixel32(x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++changed;
            }
        }
        return changed;
    }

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

TEST_F(FrameAllocationTest, TheCoinLabelIsLaidOutAgainAndRedrawnWhenTheBalanceChanges) {
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay)) << "the first level starts";
    Frames(30);
    CoinText* coins = engine::FindObjectOfType<CoinText>();
    ASSERT_NE(coins, nullptr);
    engine::RichLabel* label = coins->m_text.Get();
    ASSERT_NE(label, nullptr);
    const engine::Texture before = game.Redraw();
    const uint64_t layouts = engine::TextRaster::LayoutCount();

    UserData::AddCoins(250);
    Frames(30);
    EXPECT_NE(label->GetText().find("250"), std::string::npos) << label->GetText();
    EXPECT_GT(engine::TextRaster::LayoutCount(), layouts) << "the changed label was laid out again";
    EXPECT_GT(ChangedPixelsOver(*label, before, game.Redraw()), 20) << "the new balance is drawn";
}

}  // namespace
