// The game in a window: what its first frames show, the splash watch reading the drawn screen, and a
// screenshot that cannot be written failing the run.

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "scenes/BootScene.h"
#include "startup/SplashGoneDetector.h"
#include "support/GLWindowFixture.h"
#include "support/RunProgram.h"

#include <engine/core/SceneObject.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stb/stb_image.h>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Put in front of the game's command as an environment assignment, so it reaches the started game
// and not this test process. The trailing space keeps it apart from the assignment that follows.
const std::string LEAK_CHECK = "LSAN_OPTIONS=detect_leaks=0 ";  // the GL driver's own blocks in the game
#else
const std::string LEAK_CHECK;
#endif

// The game in an offscreen window for that many frames, writing its last frame to shot.
testsupport::ProgramRun RunWindowed(int frames, const fs::path& data, const fs::path& shot) {
    // The seed is fixed so that each run makes the same random choices, and both paths are quoted
    // because the line is a shell command.
    return testsupport::RunProgram(LEAK_CHECK + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                                       SNUBBLE_BINARY_PATH,
                                   "--frames " + std::to_string(frames) + " --seed 1 --data-dir " +
                                       testsupport::ShellQuote(data.string()) + " --screenshot " +
                                       testsupport::ShellQuote(shot.string()));
}

// Looks at the printed text and not at the exit status, so the callers ask this before they check
// the status.
bool NoWindowHere(const testsupport::ProgramRun& run) {
    return run.output.find("no window") != std::string::npos;
}

}  // namespace

TEST(WindowedStart, EveryStartUpFrameShowsTheLoadingColourFromTheFirstOn) {
    testsupport::TempDir dir;
    // A run saves its last frame only, so each frame to be looked at needs a run of its own.
    for (const int frames : {1, 2, 3, 12}) {
        SCOPED_TRACE(frames);
        const fs::path shot = dir.Path() / ("frame-" + std::to_string(frames) + ".png");
        const testsupport::ProgramRun run = RunWindowed(frames, dir.Path() / "data", shot);
        if (NoWindowHere(run)) GTEST_SKIP() << "no GL context can be made here";
        ASSERT_EQ(run.status, 0) << run.output;
        int w = 0, h = 0, channels = 0;
        // The final 4 asks for four channels whatever the file holds, which the pixel offset below
        // relies on.
        unsigned char* data = stbi_load(shot.string().c_str(), &w, &h, &channels, 4);
        ASSERT_NE(data, nullptr) << run.output;
        // The corners and the middle: the loading text, low on the screen, is the only other thing drawn.
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {w / 2, h / 2}, {0, h - 1}, {w - 1, h - 1}}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Rows lie one after another from the top, four bytes a pixel: in an image 100 wide,
            // (3, 2) starts at byte (2 * 100 + 3) * 4 = 812.
            const unsigned char* pixel = data + (static_cast<size_t>(y) * w + x) * 4;
            EXPECT_NEAR(pixel[0], testsupport::Channel(LOADING_SCREEN_COLOR.r), 1);
            EXPECT_NEAR(pixel[1], testsupport::Channel(LOADING_SCREEN_COLOR.g), 1);
            EXPECT_NEAR(pixel[2], testsupport::Channel(LOADING_SCREEN_COLOR.b), 1);
        }
        stbi_image_free(data);
    }
}

TEST(WindowedStart, AScreenshotThatCannotBeWrittenFailsTheRunWithALineNamingIt) {
    testsupport::TempDir dir;
    // A plain file standing where a folder is needed blocks the second path even for a user whom
    // permissions would not stop; the first path fails because its folder does not exist.
    std::ofstream(dir.Path() / "file") << "not a folder";
    const fs::path shots[] = {dir.Path() / "missing" / "shot.png", dir.Path() / "file" / "shot.png"};
    for (const fs::path& shot : shots) {
        SCOPED_TRACE(shot.string());
        const testsupport::ProgramRun run = RunWindowed(3, dir.Path() / "data", shot);
        if (NoWindowHere(run)) GTEST_SKIP() << "no GL context can be made here";
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(shot.string()), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(shot));
    }
}

using SplashWatchInAWindow = testsupport::GLWindowTest;

TEST_F(SplashWatchInAWindow, ReadsTheDrawnScreenAndEndsOnAFullRedBottomCentrePixelOnly) {
    struct Case {
        engine::Color screen;  // what the camera clears the whole screen to
        bool gone;
    };
    // The first colour has full red with weak green and blue, the second full green and blue with
    // red at about 252 of 255, so red alone decides.
    const Case cases[] = {{{1.0f, 0.2f, 0.2f, 1}, true}, {{0.99f, 1, 1, 1}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.r << "," << c.screen.g << "," << c.screen.b);
        camera->SetBackgroundColor(c.screen);
        engine::SceneObject* watcher = eng->CreateObject("Splash");
        auto* detector = watcher->AddComponent<SplashGoneDetector>();
        int told = 0;
        // The callback holds a reference to told, which lives for one pass of the loop, so the
        // watcher must be destroyed before the pass ends.
        detector->onSplashScreenHidden.push_back([&told] { ++told; });
        for (int frame = 0; frame < 5; ++frame) eng->RunFrame(1.0f / 60.0f);
        EXPECT_EQ(told, c.gone ? 1 : 0);
        // White has full red too: the second case must now go from 0 to 1, while the first must
        // stay at 1.
        camera->SetBackgroundColor(engine::Color::White());
        for (int frame = 0; frame < 2; ++frame) eng->RunFrame(1.0f / 60.0f);
        EXPECT_EQ(told, 1) << "sampling went on until the screen turned, and then told once";
        eng->Destroy(watcher);
        eng->RunFrame(1.0f / 60.0f);
    }
}
