// The real game drawn by the GL renderer into an offscreen window: the level of every tool and the pages
// of the flow, read back and checked for what a player must see. No golden images: a thing counts as drawn
// where the picture changes when that one thing is left out of an otherwise identical frame.

#include "art/FaceExpression.h"
#include "data/UserData.h"
#include "framework/TavHelper.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "gameplay/TaskEntity.h"
#include "scenes/GameInterface.h"
#include "scenes/GameScenes.h"
#include "scenes/IngameScene.h"
#include "startup/Autoplay.h"
#include "startup/GameEvents.h"
#include "support/IngameFixture.h"
#include "support/RunProgram.h"
#include "ui/UIHandler.h"
#include "ui/UIInPlayOverlay.h"
#include "ui/UIResultPages.h"
#include "ui/UISettings.h"
#include "ui/UIShowUnlockTool.h"
#include "ui/UITavMessageBox.h"
#include "ui/UITavRateMenu.h"
#include "ui/UITavRatePopup.h"
#include "ui/UITournamentProgressNew.h"
#include "ui/UIWinNew.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/device/Device.h>
#include <engine/device/Haptics.h>
#include <engine/render/Animator.h>
#include <engine/render/Camera.h>
#include <engine/render/Renderer.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/render/gl/Window.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/storage/Resources.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Graphic.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>
#include <engine/ui/TextRaster.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "support/GLWindowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <stb/stb_image.h>
#include <string>
#include <typeindex>
#include <vector>

namespace {

using engine::Color32;
using engine::Texture;
using engine::Vector2;
using Tool = ToolEntity::Tool;

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;
constexpr int CHANGED = 45;       // colour distance (sum over r, g, b) of a pixel that a thing changes
constexpr float TARGET_DISC = 6;  // pixels around a target's projected position where it must show
constexpr float SKIN_INNER = 14;  // the ring of skin a target is compared with, pixels from its centre
constexpr float SKIN_OUTER = 20;
constexpr int DIFFERS_FROM_SKIN = 40;  // a target's pixel this far from the skin's mean colour stands out
constexpr int INKED = 8;               // colour distance of a pixel that a label's glyphs touch at all
constexpr int READS_ON_PANEL = 200;    // mean glyph colour this far from the panel under it reads clearly

int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Calls visit(x, y) for each pixel of the 540 x 960 screen within radius of centre.
void ForDisc(Vector2 centre, float radius, const std::function<void(int, int)>& visit) {
    testsupport::ForDisc(centre, radius, WIDTH, HEIGHT, visit);
}

// Mean colour of the ring between inner and outer radius around centre.
Color32 RingMean(const Texture& shot, Vector2 centre, float inner, float outer) {
    long r = 0, g = 0, b = 0, n = 0;
    ForDisc(centre, outer, [&](int x, int y) {
        const float dx = x - centre.x, dy = y - centre.y;
        if (dx * dx + dy * dy < inner * inner) return;
        const Color32 p = shot.GetPixel32(x, y);
        r += p.r;
        g += p.g;
        b += p.b;
        ++n;
    });
    if (n == 0) return {};
    return {static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n), 255};
}

// Whether a frame is a real picture: many colours, and not just the camera's clear colour.
void ExpectAPicture(const Texture& shot, Color32 clear) {
    std::set<int> colours;  // 4 bits a channel
    int clearPixels = 0;
    for (int y = 0; y < HEIGHT; y += 2) {
        for (int x = 0; x < WIDTH; x += 2) {
            const Color32 p = shot.GetPixel32(x, y);
            colours.insert((p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4));
            if (Distance(p, clear) <= 6) ++clearPixels;
        }
    }
    EXPECT_GT(colours.size(), 150u) << "a lit, textured patient shows many colours";
    EXPECT_LT(clearPixels, WIDTH * HEIGHT / 4 / 2) << "the patient fills most of the screen";
}

using testsupport::OffscreenGame;
using testsupport::ReadScreen;

// ---- levels ---------------------------------------------------------------------------------------------

struct LevelCase {
    int levelsWon;  // progress the scene is loaded with
    Tool kind;      // the one tool of that level
};

class GameLevelFrameTest : public testsupport::IngameFixture, public testing::WithParamInterface<LevelCase> {
protected:
    GameLevelFrameTest() : IngameFixture(GetParam().levelsWon) {}
    void SetUp() override { OPEN_OFFSCREEN_OR_SKIP(game, engine); }
    void TearDown() override { game.Close(); }

    // Every renderer of the target on or off.
    static void ShowTarget(AcneEntity& target, bool show) {
        for (engine::Renderer* r : target.Object().GetComponentsInChildren<engine::Renderer>(false))
            r->SetEnabled(show);
    }

    // Each target left in the task shows around its projected position: pixels there change when it is
    // left out, and some of them stand out from the skin a little farther away.
    void ExpectTargetsVisible(TaskEntity& task) {
        const Texture with = game.Redraw();
        ExpectAPicture(with, Color32::FromColor(engine::Camera::Main()->BackgroundColor()));
        ASSERT_FALSE(task.m_currList.empty());
        for (AcneEntity* target : task.m_currList) {
            SCOPED_TRACE(target->Object().Name());
            const Vector2 at{target->GetScreenPos()};
            ASSERT_TRUE(at.x > SKIN_OUTER && at.x < WIDTH - SKIN_OUTER && at.y > SKIN_OUTER &&
                        at.y < HEIGHT - SKIN_OUTER)
                << "the target is in view at " << at.x << "," << at.y;
            const Texture without = game.RedrawWithout([&](bool hide) { ShowTarget(*target, !hide); });
            const Color32 skin = RingMean(without, at, SKIN_INNER, SKIN_OUTER);
            int changed = 0, standOut = 0;
            ForDisc(at, TARGET_DISC, [&](int x, int y) {
                const Color32 p = with.GetPixel32(x, y);
                if (Distance(p, without.GetPixel32(x, y)) <= CHANGED) return;
                ++changed;
                if (Distance(p, skin) > DIFFERS_FROM_SKIN) ++standOut;
            });
            EXPECT_GE(changed, 4) << "the target's own pixels around " << at.x << "," << at.y;
            EXPECT_GE(standOut, 2) << "of them differing from the skin around it";
        }
    }

    OffscreenGame game;
};

TEST_P(GameLevelFrameTest, EveryTargetLeftOnTheNoseIsSeenWhereItIsProjected) {
    ASSERT_EQ(manager->m_level->m_taskList.size(), 1u);
    TaskEntity* task = manager->m_level->m_taskList.front().Get();
    ASSERT_EQ(task->m_type, GetParam().kind);
    Frames(2);
    {
        SCOPED_TRACE("at the start of play");
        ExpectTargetsVisible(*task);
    }

    // The bot plays until the first target is gone; the rest must still show as the camera follows.
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    Autoplay bot(pointer, 1, log);
    const size_t chosen = task->m_currList.size();
    for (int frame = 0; frame < 60 * 20 && task->m_currList.size() == chosen; ++frame) {
        bot.BeforeFrame();
        Frames(1);
    }
    std::fclose(log);
    ASSERT_LT(task->m_currList.size(), chosen) << "the bot takes a first target";
    if (task->m_currList.empty() || manager->m_isGameFinished) GTEST_SKIP() << "the level had one target";
    SCOPED_TRACE("mid-way");
    ExpectTargetsVisible(*task);
}

TEST_P(GameLevelFrameTest, AScreenshotOfTheLevelIsAPngOfTheWindowTheRightWayUp) {
    Frames(2);
    const Texture screen = ReadScreen();
    testsupport::TempDir dir;
    const std::filesystem::path path = engine::NextScreenshotPath(dir.Path());
    ASSERT_TRUE(engine::SaveScreenshot(path));
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, WIDTH);
    EXPECT_EQ(h, HEIGHT);
    // Row by row it is the screen read back, the top row first.
    int mismatched = 0;
    for (int y = 0; y < std::min(h, HEIGHT); y += 7) {
        for (int x = 0; x < std::min(w, WIDTH); x += 5) {
            const unsigned char* p = data + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            const Color32 expected = screen.GetPixel32(x, y);
            if (Distance({p[0], p[1], p[2], 255}, expected) > 3 || p[3] != 255) ++mismatched;
        }
    }
    EXPECT_EQ(mismatched, 0);
    stbi_image_free(data);
}

// Drawn as the game draws it (hidden faces culled, near opaque meshes first) and the classic way (every face,
// in the order the meshes were made), the level looks the same from the start of play through the bot's
// first strokes: no mesh of the patient, the targets, the tool or the interface is wound the wrong way.
TEST_P(GameLevelFrameTest, TheLevelLooksTheSameWithHiddenFacesCulledAsDrawnFromBothSides) {
    constexpr int ALLOWED = WIDTH * HEIGHT / 2000;  // edge pixels where touching surfaces meet
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    Autoplay bot(pointer, 1, log);
    for (int moment = 0; moment < 4 && !manager->m_isGameFinished; ++moment) {
        SCOPED_TRACE("after " + std::to_string(moment * 25) + " frames of play");
        game.Renderer().SetClassicPath(true);
        const Texture classic = game.Redraw();
        game.Renderer().SetClassicPath(false);
        const Texture culled = game.Redraw();
        ExpectAPicture(culled, Color32::FromColor(engine::Camera::Main()->BackgroundColor()));
        int changed = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                if (Distance(classic.GetPixel32(x, y), culled.GetPixel32(x, y)) > CHANGED) ++changed;
        EXPECT_LE(changed, ALLOWED);
        for (int frame = 0; frame < 25; ++frame) {
            bot.BeforeFrame();
            Frames(1);
        }
    }
    std::fclose(log);
}

INSTANTIATE_TEST_SUITE_P(FirstAndEachNewTool, GameLevelFrameTest,
                         testing::Values(LevelCase{0, Tool::ThinSpin}, LevelCase{4, Tool::Strips},
                                         LevelCase{8, Tool::Vacuum}, LevelCase{12, Tool::Shavers},
                                         LevelCase{16, Tool::Tweezers}),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                             return std::string(ToolEntity::ToolName(info.param.kind));
                         });

// ---- pages ----------------------------------------------------------------------------------------------

// The whole game from its first scene, with the interface root, drawn into an offscreen window.
class GamePageFrameTest : public testsupport::EngineTest {
protected:
    void Start(int levelsWon = 0) {
        m_oldRoot = engine::Resources::Root();
        engine::Resources::SetRoot(SNUBBLE_RESOURCE_DIR);  // the packaged language tables, for the captions
        engine::Screen::SetSize(WIDTH, HEIGHT);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        if (levelsWon > 0) engine::Prefs::SetInt(UserData::LAST_LEVEL, levelsWon);
        engine::Haptics::SetBackend(&m_haptics);
        UITavRatePopup::RateCount = 0;  // a new run of the game: the first win asks for no rating
        RegisterGameScenes(m_events);
        engine::SceneManager::LoadScene(FIRST_SCENE);
    }
    void SetUp() override { OPEN_OFFSCREEN_OR_SKIP(game, engine); }
    void TearDown() override { game.Close(); }
    ~GamePageFrameTest() override {
        engine::Time::SetTimeScale(1);
        engine::Haptics::SetBackend(nullptr);
        engine::Prefs::Install(nullptr);
        engine::Device::SetLanguageOverride(std::nullopt);
        if (!m_oldRoot.empty()) engine::Resources::SetRoot(m_oldRoot);
        UserData::ResetCache();
    }

    static bool Shown(const UIPage* page) {
        return page && page->IsEnabled() && page->TransitionFactor() > 0.95f;
    }

    // The bot plays the current level to its end; it taps no page afterwards.
    void PlayLevel() {
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        Autoplay bot(pointer, 1, log);
        ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
        for (int frame = 0; frame < 60 * 60 && !LevelManager::I->m_isGameFinished; ++frame) {
            bot.BeforeFrame();
            Frames(1);
        }
        std::fclose(log);
        ASSERT_TRUE(LevelManager::I->m_isGameFinished);
        ASSERT_TRUE(LevelManager::I->m_isWin);
    }

    static engine::Button* FindButton(const char* name) {
        for (engine::Button* button : engine::FindObjectsOfType<engine::Button>()) {
            if (button->Object().Name() == name) return button;
        }
        return nullptr;
    }
    template <class T> static T* Child(const engine::SceneObject& page, const char* name) {
        const engine::Transform* child = page.GetTransform().Find(name);
        return child ? child->Object().GetComponent<T>() : nullptr;
    }

    // The graphic's rect on the screen, in pixels from the bottom left.
    static void ScreenRect(const engine::Graphic& graphic, Vector2& lo, Vector2& hi) {
        const auto corners = graphic.GetRectTransform()->WorldCorners();
        const engine::Canvas* canvas = graphic.GetCanvas();
        const engine::Camera* camera = canvas ? canvas->WorldCamera() : nullptr;
        lo = Vector2{1e9f};
        hi = Vector2{-1e9f};
        for (engine::Vector3 corner : corners) {
            if (canvas && canvas->GetRenderMode() == engine::RenderMode::ScreenSpaceCamera && camera)
                corner = camera->WorldToScreenPoint(corner);
            lo = glm::min(lo, Vector2{corner});
            hi = glm::max(hi, Vector2{corner});
        }
        lo = glm::max(lo, Vector2{0});
        hi = glm::min(hi, Vector2{WIDTH, HEIGHT});
    }

    // Pixels of the graphic's rect that change when the graphic alone is left out of the frame.
    int DrawnPixels(engine::Graphic& graphic) {
        return ChangedPixels(graphic, [&](bool hide) { graphic.SetEnabled(!hide); });
    }
    // Pixels of the graphic's rect that change when hide(true) leaves something out of the frame.
    int ChangedPixels(const engine::Graphic& within, const std::function<void(bool)>& hide) {
        Vector2 lo, hi;
        ScreenRect(within, lo, hi);
        return ChangedPixelsIn(lo, hi, hide);
    }
    // The same within the screen box from lo to hi.
    int ChangedPixelsIn(Vector2 lo, Vector2 hi, const std::function<void(bool)>& hide) {
        const Texture with = game.Redraw();
        const Texture without = game.RedrawWithout(hide);
        int changed = 0;
        for (int y = static_cast<int>(lo.y); y < static_cast<int>(hi.y); ++y) {
            for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); ++x) {
                if (Distance(with.GetPixel32(x, y), without.GetPixel32(x, y)) > CHANGED) ++changed;
            }
        }
        return changed;
    }

    // How a label stands out from what lies under it: the pixels its glyphs touch, and the distance between
    // their mean colour and the mean colour of the same pixels with the label left out.
    struct GlyphContrast {
        int inked = 0;
        int meanDistance = 0;
    };
    GlyphContrast MeasureGlyphContrast(engine::Graphic& label) {
        const Texture with = game.Redraw();
        const Texture without = game.RedrawWithout([&](bool hide) { label.SetEnabled(!hide); });
        Vector2 lo, hi;
        ScreenRect(label, lo, hi);
        long sums[2][3] = {};
        GlyphContrast result;
        for (int y = static_cast<int>(lo.y); y < static_cast<int>(hi.y); ++y) {
            for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); ++x) {
                const Color32 ink = with.GetPixel32(x, y), under = without.GetPixel32(x, y);
                if (Distance(ink, under) <= INKED) continue;
                ++result.inked;
                for (int i = 0; i < 2; ++i) {
                    const Color32 p = i == 0 ? ink : under;
                    sums[i][0] += p.r;
                    sums[i][1] += p.g;
                    sums[i][2] += p.b;
                }
            }
        }
        if (result.inked == 0) return result;
        for (int c = 0; c < 3; ++c)
            result.meanDistance += static_cast<int>(std::abs(sums[0][c] - sums[1][c]) / result.inked);
        return result;
    }
    static int RectArea(const engine::Graphic& graphic) {
        Vector2 lo, hi;
        ScreenRect(graphic, lo, hi);
        return static_cast<int>(std::max(0.0f, hi.x - lo.x) * std::max(0.0f, hi.y - lo.y));
    }

    // The title's glyphs are inked inside its rect: some pixels, far from all of them.
    void ExpectGlyphs(engine::Graphic* title, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(title->Object().ActiveInHierarchy());
        const int inked = DrawnPixels(*title);
        EXPECT_GT(inked, 60) << "glyph pixels in the label's rect";
        EXPECT_LT(inked, RectArea(*title) * 3 / 4) << "text, not a filled box";
    }
    // The button's face covers most of its rect.
    void ExpectButtonFace(engine::Button* button, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->Object().ActiveInHierarchy());
        auto* face = button->Object().GetComponent<engine::Image>();
        ASSERT_NE(face, nullptr);
        EXPECT_GT(DrawnPixels(*face), RectArea(*face) / 2) << "the face is drawn where the button is";
    }

    OffscreenGame game;
    GameEvents m_events;  // what the game's scenes publish, for this test's run
    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
    std::filesystem::path m_oldRoot;
};

#define REQUIRE_FONT()                                                                                       \
    if (!engine::TextRaster::IsAvailable())                                                                  \
    GTEST_SKIP() << "the interface font is missing: " << engine::TextRaster::FontPath()

// The home page is opened and closed in the same frame as the level starts, so in play the overlay is what
// shows.
TEST_F(GamePageFrameTest, TheInPlayOverlayShowsTheDayAndTheGiveUpButton) {
    REQUIRE_FONT();
    Start();
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    Frames(2);
    engine::Button* giveUp = FindButton(GIVE_UP_BUTTON);
    ASSERT_NE(giveUp, nullptr);
    const engine::Transform* overlay = giveUp->GetTransform().Parent();
    ASSERT_NE(overlay, nullptr);
    ExpectGlyphs(Child<engine::Graphic>(overlay->Object(), "DayText"), "overlay day");
    ExpectButtonFace(giveUp, "give-up button");
    const engine::Transform* caption = giveUp->GetTransform().GetChild(0);
    ASSERT_NE(caption, nullptr);
    ExpectGlyphs(caption->Object().GetComponent<engine::Graphic>(), "give-up caption");
}

// The settings popup over play: both switch icons drawn, each off mark drawn only while its switch is off;
// the overlay's gear that opens it is drawn on its button.
TEST_F(GamePageFrameTest, TheSettingsShowTheirSwitchIconsAndAnOffMarkOnlyWhenOff) {
    REQUIRE_FONT();
    Start();
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    Frames(2);
    engine::Button* gear = FindButton(UIInPlayOverlay::SETTINGS_BUTTON);
    ExpectButtonFace(gear, "settings button");
    auto* gearIcon = Child<engine::Image>(gear->Object(), "Icon");
    ASSERT_NE(gearIcon, nullptr);
    EXPECT_GT(DrawnPixels(*gearIcon), RectArea(*gearIcon) / 6) << "the gear on the overlay's button";

    ASSERT_TRUE(UISettings::Open());
    UISettings* settings = UISettings::I();
    ASSERT_TRUE(RunUntil([&] { return Shown(settings); }, 60));
    ExpectGlyphs(Child<engine::Graphic>(settings->Object(), "Title"), "settings title");
    for (const char* name : {UISettings::SOUND_BUTTON, UISettings::VIBRATE_BUTTON}) {
        SCOPED_TRACE(name);
        engine::Button* button = FindButton(name);
        ExpectButtonFace(button, name);
        auto* icon = Child<engine::Image>(button->Object(), "Icon");
        auto* off = Child<engine::Image>(button->Object(), "Off");
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(off, nullptr);
        EXPECT_GT(DrawnPixels(*icon), RectArea(*icon) / 6) << "the switch's icon";
        EXPECT_FALSE(off->Object().ActiveInHierarchy()) << "switched on: no off mark";
        const auto corners = button->GetComponent<engine::RectTransform>()->WorldCorners();
        pointer.Tap({(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f});
        Frames(3);
        ASSERT_TRUE(off->Object().ActiveInHierarchy()) << "switched off";
        EXPECT_GT(DrawnPixels(*off), RectArea(*off) / 10) << "the off mark over the icon";
    }
}

// A bonus level says so in a badge under the day.
TEST_F(GamePageFrameTest, ABonusLevelShowsItsBadgeUnderTheDay) {
    REQUIRE_FONT();
    Start();
    engine::Prefs::SetInt(UserData::LAST_LEVEL, 2);
    engine::Prefs::SetInt(UserData::LAST_MAP, 1);  // the first level of the second map is the third of all
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    Frames(2);
    const engine::Transform* overlay = FindButton(GIVE_UP_BUTTON)->GetTransform().Parent();
    auto* badge = Child<engine::Image>(overlay->Object(), "LevelKind");
    ASSERT_NE(badge, nullptr);
    ASSERT_TRUE(badge->Object().ActiveInHierarchy());
    EXPECT_GT(DrawnPixels(*badge), RectArea(*badge) / 2) << "the badge";
    auto* text = Child<engine::Label>(badge->Object(), "LevelKindText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "BONUS LEVEL");
    const GlyphContrast contrast = MeasureGlyphContrast(*text);
    EXPECT_GT(contrast.inked, 60);
    EXPECT_GT(contrast.meanDistance, READS_ON_PANEL) << "the text reads on its badge";
}

TEST_F(GamePageFrameTest, TheWinPageAfterAWonLevelShowsItsTitleAndContinueButton) {
    REQUIRE_FONT();
    Start();
    PlayLevel();
    UIWinNew* win = UIWinNew::I;
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Shown(win) && win->m_continueButton->ActiveInHierarchy(); }, 60 * 8));
    Frames(30);  // the button's pop settles
    ExpectGlyphs(Child<engine::Graphic>(win->Object(), "TitleText"), "win title");
    ExpectButtonFace(FindButton("ContinueButton"), "continue button");
}

TEST_F(GamePageFrameTest, TheFourthWinShowsTheUnlockPageWithTitleAndHint) {
    REQUIRE_FONT();
    Start(3);
    PlayLevel();
    // The level's end, the win page's meter filling to the full strips, then the unlock page in front.
    ASSERT_TRUE(RunUntil([] { return Shown(UIShowUnlockTool::I()); }, 60 * 10));
    UIShowUnlockTool* unlock = UIShowUnlockTool::I();
    ASSERT_TRUE(RunUntil([&] { return unlock->m_tapToContinueText->ActiveInHierarchy(); }, 60 * 3));
    ExpectGlyphs(Child<engine::Graphic>(unlock->Object(), "Title"), "unlock title");
    ExpectGlyphs(unlock->m_tapToContinueText->GetComponent<engine::Graphic>(), "tap hint");
    // The strips' node is the one that shows, with its picture drawn.
    engine::Image* icon = nullptr;
    for (const engine::Ref<UIToolNode>& node : unlock->m_nodes) {
        if (node && node->Object().ActiveInHierarchy()) {
            EXPECT_EQ(node->m_tool, Tool::Strips);
            icon = node->GetComponent<engine::Image>();
        }
    }
    ASSERT_NE(icon, nullptr);
    EXPECT_GT(DrawnPixels(*icon), RectArea(*icon) / 8) << "the new tool's picture";
    // Its model turns in front of the picture, drawn by the camera the page lies in front of.
    engine::Transform* model = icon->GetTransform().Find("ToolModel");
    ASSERT_NE(model, nullptr);
    EXPECT_GT(ChangedPixels(*icon, [&](bool hide) { model->Object().SetActive(!hide); }),
              RectArea(*icon) / 20)
        << "the tool's model in front of the page";
}

TEST_F(GamePageFrameTest, GivingUpShowsTheLosePageWithTitleAndReplayButton) {
    REQUIRE_FONT();
    Start();
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    engine::Button* giveUp = FindButton(GIVE_UP_BUTTON);
    ASSERT_NE(giveUp, nullptr);
    const auto corners = giveUp->GetComponent<engine::RectTransform>()->WorldCorners();
    const engine::Vector3 middle = (corners[0] + corners[2]) * 0.5f;
    pointer.Tap({middle.x, middle.y});
    Frames(2);
    ASSERT_TRUE(LevelManager::I->m_isGameFinished);
    UILose* lose = UIHandler::I()->GetMenu<UILose>();
    ASSERT_TRUE(RunUntil([&] { return Shown(lose); }, 120));
    ExpectGlyphs(Child<engine::Graphic>(lose->Object(), "TitleText"), "lose title");
    ExpectButtonFace(FindButton("ReplayButton"), "replay button");
}

// Given up, the patient under the lose page is the one the player left: every target still on the dirty
// nose and drawn where it is, and a cross face instead of the win's laugh, also once the camera has swung
// to the end view.
TEST_F(GamePageFrameTest, TheLosePageShowsTheTargetsLeftOnADirtyNoseAndACrossFace) {
    Start();
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    Frames(30);
    LevelManager* level = LevelManager::I;
    ASSERT_EQ(level->m_level->m_taskList.size(), 1u);
    TaskEntity* task = level->m_level->m_taskList.front().Get();
    const std::vector<AcneEntity*> left = task->m_currList;
    ASSERT_FALSE(left.empty());
    level->EndGame(false);
    UILose* lose = UIHandler::I()->GetMenu<UILose>();
    ASSERT_TRUE(RunUntil([&] { return Shown(lose); }, 120));
    ASSERT_TRUE(RunUntil([&] { return level->m_stateTimer > 5; }, 60 * 6)) << "past the end view's swing";

    for (AcneEntity* target : left) {
        SCOPED_TRACE(target->Object().Name());
        ASSERT_TRUE(target->Object().ActiveInHierarchy()) << "the target was taken off the nose";
        const Vector2 at{target->GetScreenPos()};
        const std::vector<engine::Renderer*> looks =
            target->Object().GetComponentsInChildren<engine::Renderer>(false);
        const int drawn = ChangedPixelsIn(at - Vector2{30}, at + Vector2{30}, [&](bool hide) {
            for (engine::Renderer* r : looks) r->SetEnabled(!hide);
        });
        EXPECT_GE(drawn, 20) << "pixels of the target around " << at.x << "," << at.y;
    }

    HeadManager& head = *level->m_characterHandler->m_character->m_headManager;
    EXPECT_NE(head.m_noseMeshRenderer->GetMaterial()->MainTexture(), head.m_cleanNoseTex) << "a clean nose";
    Head* face = level->m_characterHandler->m_character->GetHead();
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->m_animator->CurrentState(), CharacterEntity::FUN_ANIM);
    auto* expression = face->GetComponent<Art::FaceExpression>();
    ASSERT_NE(expression, nullptr);
    EXPECT_LT(expression->CurrentPose().smile, 0.1f) << "a smile under the lose page";
    EXPECT_GT(expression->CurrentPose().frown, 0.5f) << "the patient is not unhappy";
}

// Given up, the map card on the lose page leaves the patient's eyes and the targets still on the nose in
// view, and neither covers the title nor the replay button.
TEST_F(GamePageFrameTest, TheLosePagesMapLeavesTheFaceAndTheTargetsLeftInView) {
    Start();
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    Frames(30);
    LevelManager* level = LevelManager::I;
    const std::vector<AcneEntity*> left = level->m_level->m_taskList.front()->m_currList;
    ASSERT_FALSE(left.empty());
    level->EndGame(false);
    UILose* lose = UIHandler::I()->GetMenu<UILose>();
    ASSERT_TRUE(RunUntil([&] { return Shown(lose); }, 120));
    ASSERT_TRUE(RunUntil([&] { return level->m_stateTimer > 5; }, 60 * 6)) << "past the end view's swing";
    auto* map = lose->GetTransform().Find("LevelMap")->Object().GetComponent<UITournamentProgressNew>();
    ASSERT_NE(map, nullptr);
    Vector2 cardLo, cardHi;
    ScreenRect(*map->m_bgBar->Object().GetComponent<engine::Image>(), cardLo, cardHi);
    auto outside = [&](Vector2 p, float margin) {
        return p.x < cardLo.x - margin || p.x > cardHi.x + margin || p.y < cardLo.y - margin ||
               p.y > cardHi.y + margin;
    };

    std::vector<std::pair<std::string, Vector2>> seen;
    for (const char* eye : {"EyeLeft", "EyeRight"}) {
        const engine::SceneObject* found = nullptr;
        for (engine::Renderer* r : engine::FindObjectsOfType<engine::Renderer>()) {
            for (const engine::Transform* t = &r->GetTransform(); t && !found; t = t->Parent())
                if (t->Object().Name() == eye && t->Object().ActiveInHierarchy()) found = &t->Object();
        }
        ASSERT_NE(found, nullptr) << eye;
        seen.emplace_back(eye, Vector2{LevelManager::GetScreenPos(found->GetTransform().Position())});
    }
    for (AcneEntity* target : left)
        seen.emplace_back(target->Object().Name(), Vector2{target->GetScreenPos()});
    for (const auto& [what, at] : seen) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(outside(at, 20)) << "under the map card at " << at.x << "," << at.y;
    }
    for (const char* name : {"TitleText", "ReplayButton"}) {
        SCOPED_TRACE(name);
        auto* graphic = Child<engine::Graphic>(lose->Object(), name);
        ASSERT_NE(graphic, nullptr);
        Vector2 lo, hi;
        ScreenRect(*graphic, lo, hi);
        EXPECT_TRUE(hi.y < cardLo.y || lo.y > cardHi.y) << "the card overlaps it";
    }
}

TEST_F(GamePageFrameTest, TheDayLabelDrawsItsChineseCharactersInChinese) {
    REQUIRE_FONT();
    engine::Device::SetLanguageOverride(engine::SystemLanguage::ChineseSimplified);
    Start();
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    Frames(2);
    engine::Button* giveUp = FindButton(GIVE_UP_BUTTON);
    ASSERT_NE(giveUp, nullptr);
    auto* day = Child<engine::RichLabel>(giveUp->GetTransform().Parent()->Object(), "DayText");
    ASSERT_NE(day, nullptr);
    const std::string text = day->GetText();
    ASSERT_EQ(text, "第 1 天") << "the Chinese table's day format";
    ExpectGlyphs(day, "day label");
    const int whole = DrawnPixels(*day);

    // The same label with the number alone: the character adds its many strokes.
    day->SetText("1");
    Frames(1);
    const int numberAlone = DrawnPixels(*day);
    day->SetText(text);
    EXPECT_GT(numberAlone, 10);
    EXPECT_GT(whole, numberAlone + 80) << "the character is drawn, not left out";
}

}  // namespace

namespace {

// ---- readability --------------------------------------------------------------------------------------

struct PanelTextCase {
    const char* what;
    std::function<engine::SceneObject*()> open;  // opens the page over the level; gives its object
    std::vector<const char*> labels;             // paths of its labels below the page
};

TEST_F(GamePageFrameTest, TheTextsOnTheCreamPanelsContrastWithThePanelBehindThem) {
    REQUIRE_FONT();
    Start();
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    auto rate = [](bool alreadyLiked) {
        engine::Prefs::SetInt(UITavRatePopup::TAV_GAME_LIKE, alreadyLiked ? 1 : 0);
        UITavRatePopup* popup = UITavRatePopup::I();
        UITavRatePopup::RateCount = 1000;  // past every count the prompt waits for
        UITavRatePopup::ShowRatePopup();
        return popup ? &popup->Object() : nullptr;
    };
    auto page = [](std::type_index type) {
        UIHandler::I()->GotoMenu(type, false, false);
        return UIHandler::I()->GetMenuObj(type);
    };
    auto box = [] {
        UITavMessageBox* box = UITavMessageBox::Instance();
        if (box)
            box->ShowMessage("Title", "A message for the player", MB::OK, MB::INVALID, MB::INVALID, nullptr,
                             "");
        return box ? &box->Object() : nullptr;
    };
    auto settings = [] {
        UISettings::Open();
        return UISettings::I() ? &UISettings::I()->Object() : nullptr;
    };
    const PanelTextCase cases[] = {
        {"settings", settings, {"Title", "SoundButtonCaption", "VibrateButtonCaption"}},
        {"rating question", [&] { return rate(false); }, {"DoYouLikeBar/Question"}},
        {"rating request", [&] { return rate(true); }, {"RateBar/Title", "RateBar/Message"}},
        {"rate menu", [&] { return page(typeid(UITavRateMenu)); }, {"Title", "Message"}},
        {"message box", box, {"Title", "Message"}},
    };
    for (const PanelTextCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SceneObject* opened = c.open();
        ASSERT_NE(opened, nullptr);
        Frames(40);  // the page's fade ends
        for (const char* path : c.labels) {
            SCOPED_TRACE(path);
            auto* label = Child<engine::Graphic>(*opened, path);
            ASSERT_NE(label, nullptr);
            ASSERT_TRUE(label->Object().ActiveInHierarchy());
            const GlyphContrast contrast = MeasureGlyphContrast(*label);
            EXPECT_GT(contrast.inked, 60) << "glyph pixels in the label's rect";
            EXPECT_GT(contrast.meanDistance, READS_ON_PANEL) << "the glyphs' colour against the panel's";
        }
        if (UITavRatePopup* popup = UITavRatePopup::I(); popup && popup->IsEnabled()) popup->Enable(false);
        UIHandler::I()->HideAllMenus();
        Frames(2);
    }
}

TEST_F(GamePageFrameTest, TheWinPagesMeterShowsItsTrackWhereItIsNotYetFilled) {
    Start();
    PlayLevel();
    UIWinNew* win = UIWinNew::I;
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Shown(win) && win->m_continueButton->ActiveInHierarchy(); }, 60 * 8));
    Frames(30);
    auto* meter = Child<engine::Image>(win->Object(), "UnlockHolder/Meter");
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(meter->Object().ActiveInHierarchy());
    const float fill = meter->FillAmount();
    ASSERT_LT(fill, 0.8f) << "the first win leaves most of the way to the next tool";
    Vector2 lo, hi;
    ScreenRect(*meter, lo, hi);
    // The part of the bar right of the fill, clear of both ends.
    const Vector2 emptyLo{lo.x + fill * (hi.x - lo.x) + 6, lo.y + 4};
    const Vector2 emptyHi{hi.x - 6, hi.y - 4};
    const int area = static_cast<int>((emptyHi.x - emptyLo.x) * (emptyHi.y - emptyLo.y));
    ASSERT_GT(area, 200);
    const std::vector<engine::Image*> pictures =
        meter->GetTransform().Parent()->Object().GetComponentsInChildren<engine::Image>(false);
    const int drawn = ChangedPixelsIn(emptyLo, emptyHi, [&](bool hide) {
        for (engine::Image* picture : pictures) picture->SetEnabled(!hide);
    });
    EXPECT_GT(drawn, area * 3 / 4) << "a track lies under the empty part of the bar";
}

TEST_F(GamePageFrameTest, TheLosePagesMapIsOneOpaqueCardHoldingTheNextMapsPreview) {
    Start();
    ASSERT_TRUE(RunUntil(testsupport::LevelInPlay));
    UIHandler::I()->GotoMenu<UILose>(false, false);
    UILose* lose = UIHandler::I()->GetMenu<UILose>();
    ASSERT_TRUE(RunUntil([&] { return Shown(lose); }, 120));
    Frames(60);  // the map's drop-in settles
    engine::Transform* widget = lose->GetTransform().Find("LevelMap");
    ASSERT_NE(widget, nullptr);
    auto* map = widget->Object().GetComponent<UITournamentProgressNew>();
    ASSERT_NE(map, nullptr);
    auto* card = map->m_bgBar->Object().GetComponent<engine::Image>();
    engine::Image* preview = map->m_nextBGImage.Get();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(preview, nullptr);

    Vector2 cardLo, cardHi, previewLo, previewHi;
    ScreenRect(*card, cardLo, cardHi);
    ScreenRect(*preview, previewLo, previewHi);
    EXPECT_GE(previewLo.x, cardLo.x + 4);
    EXPECT_LE(previewHi.x, cardHi.x - 4);
    EXPECT_GE(previewLo.y, cardLo.y + 4);
    EXPECT_LE(previewHi.y, cardHi.y - 4);

    // The patient behind the card hardly shows through it.
    std::vector<engine::Renderer*> scene = engine::FindObjectsOfType<engine::Renderer>();
    ASSERT_FALSE(scene.empty());
    const int showsThrough = ChangedPixels(*card, [&](bool hide) {
        for (engine::Renderer* r : scene) r->SetEnabled(!hide);
    });
    EXPECT_LT(showsThrough, RectArea(*card) / 10)
        << "pixels of the card that change with the scene behind it";
}

}  // namespace
