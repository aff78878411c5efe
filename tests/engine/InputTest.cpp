/*
 * Feeds a scripted pointer to the engine and checks what a component reads from Input frame by
 * frame. A test queues steps on the fixture's pointer, runs frames, and then looks at the samples
 * PointerProbe took, where index 0 is the first frame run. The queued steps are played in order,
 * one per frame for a press, a move, a release or a back press, so the number of frames run has to
 * fit the script.
 */
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using testsupport::EngineTest;

namespace {

// Samples the pointer in Update every frame, as gameplay code does.
class PointerProbe : public Component {
public:
    struct Seen {
        bool down, held, up;
        Vector2 position;
        bool back;
    };
    std::vector<Seen> frames;

protected:
    void Update() override {
        // The values are matched to the fields of Seen by position, so the order here must follow
        // the declaration; swapped bools would still compile.
        frames.push_back({Input::GetPointerDown(), Input::GetPointer(), Input::GetPointerUp(),
                          Input::PointerPosition(), Input::GetBackKeyDown()});
    }
};

using Pointer = EngineTest;

}  // namespace

TEST_F(Pointer, APressDragAndReleaseAreSeenAsAFingerWouldMakeThem) {
    auto* probe = CreateObject("probe")->AddComponent<PointerProbe>();
    // Played as frame 0 press, 1 move, 2 hold, 3 release, 4 back key. Frame 5 has no step left.
    pointer.Press({100, 200});
    pointer.MoveTo({110, 220});
    pointer.Hold(1);
    pointer.Release();
    pointer.PressBack();
    Frames(6);
    ASSERT_EQ(probe->frames.size(), 6u);
    const auto& f = probe->frames;
    // Down marks the first frame only, while held is already true in it. In the release frame it
    // is the reverse: up is set and held is already false.
    EXPECT_TRUE(f[0].down && f[0].held && !f[0].up);
    EXPECT_EQ(f[0].position, Vector2(100, 200));
    EXPECT_TRUE(!f[1].down && f[1].held);
    EXPECT_EQ(f[1].position, Vector2(110, 220));
    EXPECT_TRUE(f[2].held);
    EXPECT_TRUE(f[3].up && !f[3].held && !f[3].down);
    EXPECT_EQ(f[3].position, Vector2(110, 220)) << "a lifted finger keeps its last place";
    EXPECT_TRUE(f[4].back);
    EXPECT_FALSE(f[5].back) << "the back key is one frame's event";
    EXPECT_TRUE(pointer.Idle());
}

// The browser's back button comes from the page, not from the source that drives the pointer (the bot's,
// here): the next frame sees one back press, and the finger the source drives is not disturbed.
TEST_F(Pointer, AQueuedBackPressIsSeenInTheNextFrameOnlyWhateverDrivesThePointer) {
    auto* probe = CreateObject("probe")->AddComponent<PointerProbe>();
    pointer.Press({30, 40});
    // With the press this covers the three frames run below, so the finger is down in all of them.
    pointer.Hold(2);
    Frames(1);
    // Queued between frames 0 and 1, so frame 1 is the first that can report it.
    Input::QueueBackPress();
    Frames(2);
    ASSERT_EQ(probe->frames.size(), 3u);
    const auto& f = probe->frames;
    EXPECT_FALSE(f[0].back);
    EXPECT_TRUE(f[1].back);
    EXPECT_TRUE(f[1].held) << "the finger stays down through the back press";
    EXPECT_EQ(f[1].position, Vector2(30, 40));
    EXPECT_FALSE(f[2].back) << "one press, one frame";
}

TEST_F(Pointer, ATapIsADownFrameFollowedByAnUpFrame) {
    auto* probe = CreateObject("probe")->AddComponent<PointerProbe>();
    pointer.Tap({5, 5});
    Frames(3);
    EXPECT_TRUE(probe->frames[0].down);
    EXPECT_TRUE(probe->frames[1].up);
    EXPECT_FALSE(probe->frames[2].down || probe->frames[2].up || probe->frames[2].held);
}

TEST_F(Pointer, TheScreenSizeStartsPortraitAndFollowsAResize) {
    EXPECT_EQ(Screen::Width(), 540);
    EXPECT_EQ(Screen::Height(), 960);
    Screen::SetSize(1080, 1920);
    // Width over height: 1080 / 1920 = 0.5625.
    EXPECT_FLOAT_EQ(Screen::Aspect(), 0.5625f);
    Screen::SetSize(0, 100);  // nonsense is ignored
    EXPECT_EQ(Screen::Width(), 1080);
}

TEST_F(Pointer, TheInterfaceQueryAnswersWhereThePointerIsUntilItIsRemoved) {
    EXPECT_FALSE(Input::IsPointerOverInterface()) << "no interface until one answers";
    // Asked anew at each call, so the answer follows the pointer: y = 950 is over the interface, y
    // = 100 is not.
    Input::SetPointerOverInterfaceQuery([] { return Input::PointerPosition().y > 900; });
    pointer.Press({100, 950});
    pointer.MoveTo({100, 100});
    Frames(1);
    EXPECT_TRUE(Input::IsPointerOverInterface());
    Frames(1);
    EXPECT_FALSE(Input::IsPointerOverInterface());
    // Puts the pointer back where the query would say yes, so the false below can only come from
    // its removal.
    pointer.MoveTo({100, 950});
    Frames(1);
    Input::SetPointerOverInterfaceQuery(nullptr);
    EXPECT_FALSE(Input::IsPointerOverInterface()) << "nullptr brings back the default";
}
