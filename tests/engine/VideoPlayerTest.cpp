// The video player: a clip made here of known solid colours is played into the player's texture, which must
// show each colour at its time on the player's clock, in order, looping or ending; files that are no video
// leave the player unprepared with one log line.

#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "support/VideoClipWriter.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/media/VideoPlayer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Color32;

constexpr float STEP = 1.0f / 30.0f;  // the game's frame in these tests
constexpr int FPS = 10;
constexpr int FRAMES_PER_COLOUR = 3;  // so each colour shows for 0.3 s
constexpr double COLOUR_SECONDS = static_cast<double>(FRAMES_PER_COLOUR) / FPS;
const std::vector<Color32> PALETTE = {
    {220, 30, 30, 255}, {30, 200, 60, 255}, {40, 60, 220, 255}, {235, 235, 235, 255}};
const double CLIP_SECONDS = COLOUR_SECONDS * static_cast<double>(PALETTE.size());

// The palette entry a pixel shows, or −1 when it is none of them.
int ColourIndex(Color32 c) {
    for (size_t i = 0; i < PALETTE.size(); ++i) {
        const Color32 p = PALETTE[i];
        if (std::abs(c.r - p.r) <= 24 && std::abs(c.g - p.g) <= 24 && std::abs(c.b - p.b) <= 24)
            return static_cast<int>(i);
    }
    return -1;
}

// The colour the clip shows at time t of the player's clock, loops included.
int ColourAt(double t) { return static_cast<int>(std::fmod(t, CLIP_SECONDS) / COLOUR_SECONDS) % 4; }

class VideoPlayerTest : public testsupport::EngineTest {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<testsupport::TempDir>();
        s_clip = (s_folder->Path() / "colours.mp4").string();
        const testsupport::ClipResult written =
            testsupport::WriteSolidClip(s_clip, PALETTE, FRAMES_PER_COLOUR, FPS);
        ASSERT_EQ(written.error, "") << "the test clip could not be made";
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    engine::VideoPlayer* MakePlayer(const std::string& url) {
        auto* player = engine.CreateObject("Video")->AddComponent<engine::VideoPlayer>();
        player->SetUrl(url);
        return player;
    }

    // Runs game frames of STEP, giving the decoder a moment between them, until done() or the limit.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 900) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine.RunFrame(STEP);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // Plays until done(), noting each change of the picture and checking it against the clock meanwhile.
    std::vector<int> Watch(engine::VideoPlayer& player, const std::function<bool()>& done) {
        std::vector<int> seen;
        uint64_t presented = 0;
        RunUntil([&] {
            if (player.FramesPresented() != presented) {
                presented = player.FramesPresented();
                const engine::Texture& picture = *player.OutputTexture();
                const int colour = ColourIndex(picture.GetPixel32(picture.Width() / 2, picture.Height() / 2));
                const double t = player.Time();
                // The frame due at the clock; a clock a hair off a frame's start may still show the one
                // before.
                EXPECT_TRUE(colour == ColourAt(t - 0.002) || colour == ColourAt(t + 0.002))
                    << "colour " << colour << " shown at " << t << " s";
                if (seen.empty() || seen.back() != colour) seen.push_back(colour);
            }
            return done();
        });
        return seen;
    }

    static inline std::unique_ptr<testsupport::TempDir> s_folder;
    static inline std::string s_clip;
};

TEST_F(VideoPlayerTest, TheTextureShowsEachColourAtItsTimeInOrderAndLoopsOrEnds) {
    struct Case {
        const char* what;
        bool loop;
        size_t changes;  // picture changes to watch
    };
    const Case cases[] = {{"looping: the first colour comes back after the last", true, 9},
                          {"once: the last colour stays when it ends", false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::VideoPlayer* player = MakePlayer(s_clip);
        player->SetLooping(c.loop);
        player->Play();  // prepares first
        ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); })) << player->LastError();
        EXPECT_TRUE(player->IsPrepared());
        EXPECT_EQ(player->Width(), 64);
        EXPECT_EQ(player->Height(), 48);

        std::vector<int> seen;
        if (c.loop) {
            seen = Watch(*player, [&] { return player->FramesPresented() >= 2 * 4 * FRAMES_PER_COLOUR + 1; });
            EXPECT_TRUE(player->IsPlaying());
        } else {
            seen = Watch(*player, [&] { return !player->IsPlaying(); });
            EXPECT_NEAR(player->Time(), CLIP_SECONDS, STEP + 1e-3) << "ends when the last frame has shown";
        }
        std::vector<int> expected;
        for (size_t i = 0; i < c.changes; ++i) expected.push_back(static_cast<int>(i % PALETTE.size()));
        seen.resize(std::min(seen.size(), c.changes));
        EXPECT_EQ(seen, expected);
        engine.Destroy(&player->Object());
    }
}

TEST_F(VideoPlayerTest, PausingHoldsThePictureAndStoppingStartsOverFromTheFirstFrame) {
    engine::VideoPlayer* player = MakePlayer(s_clip);
    player->SetLooping(true);
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return player->Time() > COLOUR_SECONDS + 0.05; }));  // into the second colour
    const engine::Texture& picture = *player->OutputTexture();
    auto centre = [&] { return ColourIndex(picture.GetPixel32(32, 24)); };
    EXPECT_EQ(centre(), 1);

    player->Pause();
    const double pausedAt = player->Time();
    const uint64_t presented = player->FramesPresented();
    RunUntil([] { return false; }, 30);  // a second of game frames
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(player->IsPaused());
    EXPECT_EQ(player->Time(), pausedAt);
    EXPECT_EQ(player->FramesPresented(), presented);
    EXPECT_EQ(centre(), 1);

    player->Stop();
    EXPECT_EQ(player->Time(), 0);
    EXPECT_EQ(centre(), 1) << "the picture keeps its last frame until playing again";
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return player->FramesPresented() > presented; }));
    EXPECT_EQ(centre(), 0);
    EXPECT_LT(player->Time(), COLOUR_SECONDS);
}

TEST_F(VideoPlayerTest, ItsClockIsRealTimeSoAGameStoppedByTheTimeScaleStillPlaysIt) {
    engine::VideoPlayer* player = MakePlayer(s_clip);
    player->SetLooping(true);
    player->Play();
    ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); }));
    engine::Time::SetTimeScale(0);
    const double gameTime = engine::Time::GameTimePrecise();
    const bool advanced = RunUntil([&] { return player->Time() > COLOUR_SECONDS + 0.05; });
    engine::Time::SetTimeScale(1);
    EXPECT_TRUE(advanced);
    EXPECT_EQ(engine::Time::GameTimePrecise(), gameTime);
    EXPECT_EQ(ColourIndex(player->OutputTexture()->GetPixel32(32, 24)), 1);
}

TEST_F(VideoPlayerTest, ThePictureIsTheRightWayUpAndTheFirstFrameShowsOnceItIsPrepared) {
    // The top half red, the bottom half blue, in every frame.
    const std::string path = (s_folder->Path() / "halves.mp4").string();
    testsupport::ClipRecipe recipe;
    recipe.frames = 3;
    recipe.paint = [&](int, std::vector<Color32>& rgba) {
        for (int y = 0; y < recipe.height; ++y) {
            const Color32 c = y >= recipe.height / 2 ? PALETTE[0] : PALETTE[2];
            std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(y) * recipe.width, recipe.width, c);
        }
    };
    ASSERT_EQ(testsupport::WriteClip(path, recipe).error, "");
    engine::VideoPlayer* player = MakePlayer(path);
    player->Prepare();
    ASSERT_TRUE(RunUntil([&] { return player->IsPrepared(); }));
    EXPECT_FALSE(player->IsPlaying()) << "prepared, not started";
    const engine::Texture& picture = *player->OutputTexture();
    EXPECT_EQ(ColourIndex(picture.GetPixel32(recipe.width / 2, recipe.height - 4)), 0) << "top";
    EXPECT_EQ(ColourIndex(picture.GetPixel32(recipe.width / 2, 3)), 2) << "bottom";
}

TEST_F(VideoPlayerTest, AFileThatIsNoVideoLeavesThePlayerUnpreparedWithOneLogLine) {
    const std::string garbage = (s_folder->Path() / "garbage.mp4").string();
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919 + 13) & 0xff));
    }
    const std::string text = (s_folder->Path() / "notes.mp4").string();
    std::ofstream(text) << "this is a shopping list, not a video\n";
    const std::string truncated = (s_folder->Path() / "cut.mp4").string();
    {
        std::ifstream in(s_clip, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 200);
    }
    struct Case {
        const char* what;
        std::string url;
    };
    const Case cases[] = {{"a missing file", (s_folder->Path() / "missing.mp4").string()},
                          {"random bytes", garbage},
                          {"a text file", text},
                          {"the first 200 bytes of a video", truncated},
                          {"no file named", ""},
                          {"a web address", "http://127.0.0.1:9/promo.mp4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log(engine::LogLevel::Debug);
        engine::VideoPlayer* player = MakePlayer(c.url);
        player->Play();
        RunUntil([&] { return !player->LastError().empty(); }, 300);
        RunUntil([] { return false; }, 10);  // and a few frames more: nothing else is said
        EXPECT_FALSE(player->IsPrepared());
        EXPECT_FALSE(player->IsPlaying());
        EXPECT_EQ(player->OutputTexture(), nullptr);
        EXPECT_NE(player->LastError(), "");
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "cannot play '" + c.url + "'"), 1) << log.Lines()[0];
        engine.Destroy(&player->Object());
    }
}

// The game links none of the video, sound-mixing and web libraries, so that a start does not wait for them
// to load: a program on the engine alone starts without them, loads the video libraries when it first
// reads a picture, and then reads it as the game does.
TEST_F(VideoPlayerTest, AProgramOnTheEngineAloneLoadsTheVideoLibrariesWhenItFirstReadsAPicture) {
    const std::string text = (s_folder->Path() / "list.mp4").string();
    std::ofstream(text) << "this is a shopping list, not a video\n";
    struct Case {
        const char* what;
        std::string file;
        std::string read;  // the line between "before" and "after"
    };
    const Case cases[] = {{"a clip", s_clip, "picture 64 x 48"},
                          {"a text file", text, "refused: cannot open it"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::ProgramRun run =
            testsupport::RunProgram(VIDEO_READER_PATH, testsupport::ShellQuote(c.file), false);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.rfind("at start: none\nbefore: no\n" + c.read, 0), 0u) << run.output;
        EXPECT_NE(run.output.find("\nafter: yes\n"), std::string::npos) << run.output;
    }
}

TEST_F(VideoPlayerTest, APlayerDestroyedWhilePreparingOrPlayingStopsItsWorker) {
    for (bool playFirst : {false, true}) {
        SCOPED_TRACE(playFirst ? "while playing" : "while preparing");
        engine::VideoPlayer* player = MakePlayer(s_clip);
        player->SetLooping(true);
        player->Play();
        if (playFirst) {
            ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); }));
        }
        engine.Destroy(&player->Object());
        engine.RunFrame(STEP);  // the worker is joined when the object goes; nothing is left running
    }
}

}  // namespace
