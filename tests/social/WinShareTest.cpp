// The win page's share button, played through the real game offscreen: the picture shared is the patient
// with the clean nose, without the page over it, with a line of text and the store link.

#include "data/UserData.h"
#include "framework/TavHelper.h"
#include "gameplay/LevelManager.h"
#include "scenes/GameInterface.h"
#include "scenes/GameScenes.h"
#include "startup/Autoplay.h"
#include "startup/GameEvents.h"
#include "support/GLWindowFixture.h"
#include "support/IngameFixture.h"
#include "support/RunProgram.h"
#include "ui/UITavRatePopup.h"
#include "ui/UIWinNew.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/device/Haptics.h>
#include <engine/device/ShareSheet.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/storage/DataFolder.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/storage/Resources.h>
#include <engine/storage/SafeFile.h>
#include <engine/ui/Button.h>
#include <engine/ui/CanvasGroup.h>

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <cstdio>
#include <memory>
#include <stb/stb_image.h>
#include <string>
#include <vector>

namespace {

// The mean brightness of an RGB picture's pixels, 0 … 255.
double MeanBrightness(const uint8_t* rgb, size_t pixels) {
    // Every channel byte counts alike, without weights for the eye: one pixel of 30, 60, 90 sums
    // to 180 and gives 180 / 3 = 60. The buffer must hold pixels * 3 bytes with no padding between
    // rows.
    double sum = 0;
    for (size_t i = 0; i < pixels * 3; ++i) sum += rgb[i];
    return sum / (pixels * 3);
}

// The globals SetUp redirects (resource root, data folder, preferences, haptics) outlive a test,
// so the old paths are kept in members and put back by the destructor, which runs after TearDown.
class WinShareTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        OPEN_OFFSCREEN_OR_SKIP(game, engine);
        capture =
            std::make_unique<engine::ScreenCapture>(engine);  // after the renderer, as the game makes it
        m_oldRoot = engine::Resources::Root();
        engine::Resources::SetRoot(SNUBBLE_RESOURCE_DIR);
        m_oldData = engine::DataFolder::Get();
        engine::DataFolder::Set(m_folder.Path());
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        engine::Haptics::SetBackend(&m_haptics);
        UITavRatePopup::RateCount = 0;  // the first win asks for no rating
        m_share = ConnectShareService(m_events.services, sheet);
        RegisterGameScenes(m_events);
        // Loaded last: the scenes must be registered by now, and the store, the data folder and
        // the share connection have to stand before the first scene runs.
        engine::SceneManager::LoadScene(FIRST_SCENE);
    }
    void TearDown() override {
        // The capture was built on the running engine after the renderer, so it goes first, in the
        // reverse order of SetUp.
        capture.reset();
        game.Close();
    }
    ~WinShareTest() override {
        engine::Haptics::SetBackend(nullptr);
        // Detached in the destructor's body, because the store itself is destroyed only
        // afterwards, together with the members.
        engine::Prefs::Install(nullptr);
        engine::DataFolder::Set(m_oldData);
        // The saved root is still empty when SetUp ended before reading it or when no root was
        // set; then there is nothing to put back.
        if (!m_oldRoot.empty()) engine::Resources::SetRoot(m_oldRoot);
        UserData::ResetCache();
    }

    void PlayLevel() {
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        Autoplay bot(pointer, 1, log);
        ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
        // The cap is 3600 frames. The loop follows the level's own flag and not the bot's, so once
        // the level is finished the bot gets no further turn and leaves the win page to the test.
        for (int frame = 0; frame < 60 * 60 && !LevelManager::I->m_isGameFinished; ++frame) {
            bot.BeforeFrame();
            Frames(1);
        }
        std::fclose(log);
        ASSERT_TRUE(LevelManager::I->m_isWin);
    }

    // An enabled page that is still moving in does not count: at a factor of 0.5 this is false, as
    // it is for a null page.
    static bool Shown(const UIPage* page) {
        return page && page->IsEnabled() && page->TransitionFactor() > 0.95f;
    }

    testsupport::OffscreenGame game;
    std::unique_ptr<engine::ScreenCapture> capture;
    engine::RecordingShareSheet sheet;
    GameEvents m_events;
    engine::Connection m_share;
    testsupport::TempDir m_folder;
    // Declared after m_folder and so destroyed before it: the store lets go of prefs.db before its
    // folder goes.
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
    std::filesystem::path m_oldRoot, m_oldData;
};

TEST_F(WinShareTest, TheShareButtonSharesThePatientWithoutThePageWithTextAndTheStoreLink) {
    PlayLevel();
    UIWinNew* win = UIWinNew::I;
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Shown(win); }, 60 * 8));
    ASSERT_TRUE(win->m_shareButton && win->m_shareButton->ActiveInHierarchy());
    // Drawn before the press, while the page still covers the patient; this is the dimmed picture
    // the shared one is measured against.
    const engine::Texture withPage = game.Redraw();
    const double pageBrightness =
        MeanBrightness(engine::ToPixelBuffer(withPage, engine::PixelFormat::Rgb24).bytes.data(), 540u * 960u);

    win->m_shareButton->GetComponent<engine::Button>()->OnClick().Invoke();
    ASSERT_TRUE(RunUntil([&] { return !sheet.Shares().empty(); }, 30));
    ASSERT_EQ(sheet.Shares().size(), 1u);
    const engine::ShareRequest& share = sheet.Shares()[0];
    EXPECT_EQ(share.text, "Look at this nose: squeaky clean! Can you do better in Snubble?");
    EXPECT_EQ(share.subject, "Snubble");
    EXPECT_EQ(share.link, Tav::TavHelper::GetAppLink());
    EXPECT_EQ(share.mimeType, "image/png");

    std::string bytes;
    ASSERT_TRUE(engine::ReadWholeFile(share.filePath, bytes));
    int width = 0, height = 0, channels = 0;
    // The last argument asks for three channels whatever the PNG holds, so the bytes have the same
    // layout as the Rgb24 picture above; channels only receives the count in the file.
    stbi_uc* rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                         static_cast<int>(bytes.size()), &width, &height, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(width, 540);
    EXPECT_EQ(height, 960);
    // The page's dark panel dims the whole screen; the shared picture is the patient without it.
    EXPECT_GT(MeanBrightness(rgb, 540u * 960u), pageBrightness + 20)
        << "the page was left out of the picture";
    stbi_image_free(rgb);

    // The page comes back, and the button shares again when pressed again.
    ASSERT_TRUE(RunUntil([&] { return Shown(win); }, 10));
    // The second press waits until the page is fully back, and has to add a second entry, which
    // shows that the first share leaves nothing latched.
    win->m_shareButton->GetComponent<engine::Button>()->OnClick().Invoke();
    ASSERT_TRUE(RunUntil([&] { return sheet.Shares().size() == 2; }, 30));
}

}  // namespace
