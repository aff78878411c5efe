// The stream-video component: its playback sequence, the one player it keeps on its object, pausing and
// resuming in turn, and the clip form that has nothing to play.

#include "framework/TavStreamVideo.h"
#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "support/VideoClipWriter.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/media/VideoPlayer.h>
#include <engine/ui/RawImage.h>
#include <engine/ui/RectTransform.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using engine::Color32;

const Color32 RED{220, 30, 30, 255};
const Color32 GREEN{30, 200, 60, 255};
const Color32 BLUE{40, 60, 220, 255};

// Compares only the centre pixel, which is enough for solid-colour clips. The tolerance of 24 per
// channel absorbs shifts from video encoding: for RED, a red value from 196 to 244 passes. The
// test colours lie much further apart than that, and a missing texture counts as no match.
bool Shows(const engine::TexturePtr& texture, Color32 colour) {
    if (!texture) return false;
    const Color32 c = texture->GetPixel32(texture->Width() / 2, texture->Height() / 2);
    return std::abs(c.r - colour.r) <= 24 && std::abs(c.g - colour.g) <= 24 && std::abs(c.b - colour.b) <= 24;
}

class StreamVideoTest : public testsupport::EngineTest {
protected:
    // The clips are written once and shared by the tests of the suite. The temporary folder is
    // held in a static so that it lasts until the suite is torn down.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<testsupport::TempDir>();
        const auto write = [](const char* name, std::vector<Color32> colours) {
            const std::string path = (s_folder->Path() / name).string();
            // EXPECT is used because ASSERT needs a function returning void, and this lambda
            // returns the path.
            EXPECT_EQ(testsupport::WriteSolidClip(path, colours, 2).error, "") << path;
            return path;
        };
        s_red = write("red.mp4", {RED});
        s_blue = write("blue.mp4", {BLUE});
        s_redThenGreen = write("red-green.mp4", {RED, GREEN});
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    StreamVideoTest() {
        engine::RectTransform* rect = engine::RectTransform::Create("Banner");
        image = rect->Object().AddComponent<engine::RawImage>();
        stream = rect->Object().AddComponent<Tav::TavStreamVideo>();
        // The component needs to be told which image to fill, so this is set before a test starts
        // playback.
        stream->m_frameImage = image->RefAs<engine::RawImage>();
    }

    // Runs frames until the condition holds, testing it before each frame and once more after the
    // last. The default of 900 frames is 30 seconds of engine time at 1/30 s each. The short sleep
    // lets real time pass for work done outside the frame loop.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 900) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine.RunFrame(1.0f / 30.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // Looked up on each call and not cached, because the player is added to the object during
    // playback. It can be null before that, which Playing() allows for.
    engine::VideoPlayer* Player() const { return stream->Object().GetComponent<engine::VideoPlayer>(); }
    bool Playing() const { return Player() && Player()->IsPlaying(); }

    testsupport::LogCapture log{engine::LogLevel::Debug};
    engine::RawImage* image = nullptr;
    Tav::TavStreamVideo* stream = nullptr;

    static inline std::unique_ptr<testsupport::TempDir> s_folder;
    static inline std::string s_red, s_blue, s_redThenGreen;
};

TEST_F(StreamVideoTest, TwoPlayVideoCallsInARowLeaveOnePlayerPlayingTheSecondFile) {
    stream->PlayVideo(s_red, true);
    // The second call comes before any frame has run, so the first playback is replaced before it
    // has prepared its video.
    stream->PlayVideo(s_blue, true);
    ASSERT_TRUE(RunUntil([&] { return Playing() && Shows(image->GetTexture(), BLUE); }));
    // A condition that is never true turns RunUntil into a plain wait: 30 frames of 1/30 s.
    RunUntil([] { return false; }, 30);  // a second on: still the second file, still looping
    EXPECT_EQ(stream->Object().GetComponents<engine::VideoPlayer>().size(), 1u);
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(Player()->IsLooping());
    EXPECT_EQ(Player()->Url(), s_blue);
    EXPECT_EQ(image->GetTexture(), Player()->OutputTexture());
    EXPECT_TRUE(Shows(image->GetTexture(), BLUE));
    // Both calls log their path, but only one preparation and one start follow, which shows that
    // the first sequence stopped early.
    EXPECT_EQ(log.Count(std::nullopt, ": Video path " + s_red), 1);
    EXPECT_EQ(log.Count(std::nullopt, ": Video path " + s_blue), 1);
    EXPECT_EQ(log.Count(std::nullopt, ": Done Preparing Video"), 1) << "the first playback gave way";
    EXPECT_EQ(log.Count(std::nullopt, ": Playing Video"), 1);
    EXPECT_EQ(log.Count(std::nullopt, ": Done Playing Video"), 0);
}

TEST_F(StreamVideoTest, PlayPauseStartsPlaybackThenPausesAndResumesInTurn) {
    stream->m_videoToPlayPath = s_redThenGreen;  // as the scene sets it
    // The first call starts playback instead of pausing, and clears m_firstRun so that later calls
    // alternate between pause and resume.
    stream->PlayPause();
    EXPECT_FALSE(stream->m_firstRun);
    ASSERT_TRUE(RunUntil([&] { return Playing(); }));

    stream->PlayPause();
    EXPECT_TRUE(stream->m_isPaused);
    RunUntil([] { return false; }, 5);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(log.Count(std::nullopt, ": Done Playing Video"), 1)
        << "the playback ends when the video pauses";

    stream->Toggle();
    EXPECT_FALSE(stream->m_isPaused);
    EXPECT_TRUE(Playing());
    // The texture is taken once, after resuming. Seeing GREEN, the clip's second colour, in that
    // same texture shows that the video moved on without the image being swapped.
    const engine::TexturePtr texture = image->GetTexture();
    EXPECT_TRUE(RunUntil([&] { return Shows(texture, GREEN); })) << "the video goes on from where it paused";
}

TEST_F(StreamVideoTest, TheClipFormPlaysTheClipOnceOrSaysThereIsNothingToPlay) {
    // The clip form only returns a sequence, and nothing runs until it is passed to StartSequence.
    // The path form used in the other tests needs no such step.
    engine::Sequence nothing = stream->PlayVideo(engine::VideoClipPtr{});
    stream->StartSequence(std::move(nothing));
    RunUntil([] { return false; }, 3);
    EXPECT_EQ(log.Count(std::nullopt, ": No video to play"), 1);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(image->GetTexture(), nullptr);

    // The clip is red first and green last, so GREEN at the end shows that it played through.
    stream->StartSequence(stream->PlayVideo(std::make_shared<engine::VideoClip>("Promo", s_redThenGreen)));
    ASSERT_TRUE(RunUntil([&] { return Playing(); }));
    EXPECT_EQ(Player()->Source(), engine::VideoSource::VideoClip);
    ASSERT_TRUE(RunUntil([&] { return log.Contains(": Done Playing Video"); })) << "no looping was asked";
    EXPECT_FALSE(Playing());
    EXPECT_TRUE(Shows(image->GetTexture(), GREEN)) << "the last frame stays";
}

TEST_F(StreamVideoTest, AFileThatCannotBePreparedKeepsThePictureAndTheSequenceWaiting) {
    stream->PlayVideo(s_red, true);
    ASSERT_TRUE(RunUntil([&] { return Playing(); }));
    const engine::TexturePtr shown = image->GetTexture();

    // No file of this name was written to the folder, so preparation has to fail.
    stream->PlayVideo((s_folder->Path() / "gone.mp4").string(), true);
    RunUntil([] { return false; }, 60);
    EXPECT_FALSE(Playing());
    // The image still holds the very texture from the first video, so a failed start does not
    // blank the picture.
    EXPECT_EQ(image->GetTexture(), shown);
    EXPECT_TRUE(Shows(shown, RED));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "cannot play"), 1);
    EXPECT_EQ(log.Count(std::nullopt, ": Done Preparing Video"), 1) << "only the first video was prepared";
    EXPECT_EQ(log.Count(std::nullopt, ": Done Playing Video"), 0) << "the second playback still waits";
}

}  // namespace
