/*
 * Tests the interface's drawn pictures, first alone and then on the pages that use them. The
 * InterfaceArt tests fetch sprites by name and check size, border, alpha and sharing, with
 * CoverageOf and AlphaDifference turning pixels into shares that do not depend on the texture's
 * size. The BuiltPages tests build three pages and compare the sprites they hold with what
 * Art::GetSprite returns, which works because a name gives the same shared sprite at each request.
 * The unlock table sits between both: its rows must carry the names the art uses.
 */
#include "art/InterfaceArt.h"

#include "gameplay/ToolUnlockTable.h"
#include "scenes/EndPagesBuild.h"
#include "scenes/HomePagesBuild.h"
#include "scenes/InterfaceBuild.h"
#include "support/EngineFixture.h"
#include "ui/UIHandler.h"
#include "ui/UITournamentProgressNew.h"
#include "ui/UIWinNew.h"

#include <engine/core/SceneObject.h>
#include <engine/render/Texture.h>
#include <engine/ui/Button.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Tool = ToolEntity::Tool;

// Adding a tool here also means changing the literal 5 that wraps to the next tool's outline in
// the silhouette test.
constexpr Tool TOOLS[] = {Tool::ThinSpin, Tool::Strips, Tool::Vacuum, Tool::Tweezers, Tool::Shavers};

// Share of a sprite's pixels that are fully opaque and fully transparent.
struct Coverage {
    float opaque = 0;
    float clear = 0;
};

// Needs a sprite whose texture has at least one pixel. Half-transparent pixels count in neither
// share: of 100 pixels with 50 at alpha 255 and 40 at 0, the result is 0.5 opaque and 0.4 clear.
Coverage CoverageOf(const engine::Sprite& sprite) {
    const std::vector<engine::Color32>& pixels = sprite.GetTexture()->Pixels();
    Coverage c;
    for (const engine::Color32& p : pixels) {
        c.opaque += p.a == 255 ? 1.0f : 0.0f;
        c.clear += p.a == 0 ? 1.0f : 0.0f;
    }
    c.opaque /= static_cast<float>(pixels.size());
    c.clear /= static_cast<float>(pixels.size());
    return c;
}

// Share of pixels whose alpha differs clearly between two pictures of the same size.
float AlphaDifference(const engine::Sprite& a, const engine::Sprite& b) {
    const auto& pa = a.GetTexture()->Pixels();
    const auto& pb = b.GetTexture()->Pixels();
    // Different sizes count as fully different, which also keeps the shared index inside both
    // arrays.
    if (pa.size() != pb.size()) return 1;
    int differing = 0;
    // The limit lets softened edges pass: alpha 255 against 160 differs by 95 and is ignored,
    // against 158 by 97 and is counted.
    for (size_t i = 0; i < pa.size(); ++i) differing += std::abs(pa[i].a - pb[i].a) > 96 ? 1 : 0;
    return static_cast<float>(differing) / static_cast<float>(pa.size());
}

TEST(InterfaceArt, EveryNamedSpriteIsDrawnAtItsSizeWithItsBorder) {
    struct Case {
        std::string name;
        engine::Vector2 shownSize;  // reference units, as SetNativeSize gives them
        bool sliced;
    };
    std::vector<Case> cases = {
        {Art::BUTTON, {96, 96}, true},
        {Art::PANEL, {96, 96}, true},
        {Art::BAR_BACKGROUND, {64, 32}, true},
        {Art::BAR_FILL, {128, 32}, false},
        {Art::CIRCLE, {64, 64}, false},
        {Art::COIN, {64, 64}, false},
        {Art::MAP_NODE, {64, 64}, false},
        {Art::MAP_NODE_CURRENT, {80, 80}, false},
        {Art::MAP_NODE_FINISHED, {64, 64}, false},
        {Art::MAP_NODE_LOST, {64, 64}, false},
        {Art::MAP_POINTER, {40, 40}, false},
        {Art::BONUS_ICON, {36, 36}, false},
        {Art::BOSS_ICON, {44, 44}, false},
        {Art::TUTORIAL_HAND, {128, 128}, false},
        {Art::GAME_ICON, {220, 220}, false},
        {Art::SETTINGS_ICON, {128, 128}, false},
        {Art::SOUND_ICON, {128, 128}, false},
        {Art::VIBRATE_ICON, {128, 128}, false},
        {Art::ANALYTICS_ICON, {128, 128}, false},
        {Art::OFF_MARK, {128, 128}, false},
    };
    for (int i = 0; i < Art::MAP_BACKGROUND_COUNT; ++i)
        cases.push_back({Art::MapBackgroundName(i), {150, 150}, false});
    for (Tool tool : TOOLS) {
        cases.push_back({Art::ToolIconName(tool), {320, 320}, false});
        cases.push_back({Art::ToolOutlineName(tool), {320, 320}, false});
    }

    // Each case strikes its name off this copy, so what is left at the end is a sprite that
    // SpriteNames lists but no case covers.
    std::vector<std::string> listed = Art::SpriteNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::SpritePtr sprite = Art::GetSprite(c.name);
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->Name(), c.name);
        ASSERT_TRUE(sprite->GetTexture());
        // Bounds are scaled by 100 to reach reference units: the button's 0.96 gives 96.
        EXPECT_EQ(sprite->BoundsSize() * 100.0f, c.shownSize);
        EXPECT_EQ(sprite->GetTexture()->WrapMode(), engine::TextureWrapMode::Clamp);
        EXPECT_GT(sprite->GetTexture()->Version(), 0u) << "applied, so a renderer uploads it";
        EXPECT_EQ(sprite->HasBorder(), c.sliced);
        if (c.sliced) {
            const engine::Vector4 border = sprite->Border();
            const engine::Rect rect = sprite->GetRect();
            EXPECT_LE(border.x + border.z, rect.width) << "left and right slices leave a middle";
            EXPECT_LE(border.y + border.w, rect.height);
        }
        EXPECT_EQ(Art::GetSprite(c.name), sprite) << "drawn once, then shared";
        listed.erase(std::remove(listed.begin(), listed.end(), c.name), listed.end());
    }
    // The message is built only when the check fails, so front is never called on an empty list.
    EXPECT_TRUE(listed.empty()) << "a listed sprite without a case: " << listed.front();
}

TEST(InterfaceArt, EverySpriteHasASolidBodyAndAClearSurrounding) {
    for (const std::string& name : Art::SpriteNames()) {
        SCOPED_TRACE(name);
        const engine::SpritePtr sprite = Art::GetSprite(name);
        ASSERT_TRUE(sprite && sprite->GetTexture());
        const Coverage c = CoverageOf(*sprite);
        EXPECT_GT(c.opaque, 0.08f) << "the drawing has a body";
        EXPECT_GT(c.clear, 0.01f) << "the corners stay see-through";
        const engine::Texture& t = *sprite->GetTexture();
        EXPECT_EQ(t.GetPixel32(0, 0).a, 0) << "rounded, so the corner pixel is clear";
        EXPECT_EQ(t.GetPixel32(t.Width() - 1, t.Height() - 1).a, 0);
    }
}

TEST(InterfaceArt, SlicedShapesAreSolidInTheMiddleAndRoundAtTheCorners) {
    for (const char* name : {Art::BUTTON, Art::PANEL, Art::BAR_BACKGROUND}) {
        SCOPED_TRACE(name);
        const engine::SpritePtr sprite = Art::GetSprite(name);
        const engine::Texture& t = *sprite->GetTexture();
        // The sample points scale with the texture. At 96 by 96 they are the middle (48, 48), a
        // point near one side (12, 48), one near another (48, 16), and (1, 94), a single pixel in
        // from a corner, where the rounding must still leave nothing.
        EXPECT_EQ(t.GetPixel32(t.Width() / 2, t.Height() / 2).a, 255) << "the stretched middle is solid";
        // The straight edges run through the slices, so the middle row and column are solid near the edge.
        EXPECT_EQ(t.GetPixel32(t.Width() / 8, t.Height() / 2).a, 255);
        EXPECT_EQ(t.GetPixel32(t.Width() / 2, t.Height() / 6).a, 255);
        EXPECT_EQ(t.GetPixel32(1, t.Height() - 2).a, 0);
    }
}

TEST(InterfaceArt, ToolPicturesAreTellApartAndOutlinesFollowTheirIcons) {
    for (size_t i = 0; i < std::size(TOOLS); ++i) {
        const engine::SpritePtr icon = Art::GetSprite(Art::ToolIconName(TOOLS[i]));
        const engine::SpritePtr outline = Art::GetSprite(Art::ToolOutlineName(TOOLS[i]));
        ASSERT_TRUE(icon && outline);
        SCOPED_TRACE(icon->Name());
        EXPECT_LT(AlphaDifference(*icon, *outline), 0.08f) << "the outline is the icon's silhouette";
        // The neighbour's outline must differ, so the match above cannot come from all outlines
        // looking alike; the last tool, at index 4, wraps to index 0.
        EXPECT_GT(AlphaDifference(*icon, *Art::GetSprite(Art::ToolOutlineName(TOOLS[(i + 1) % 5]))), 0.03f);
        // Starting at i + 1 compares each pair once, ten pairs for five tools.
        for (size_t j = i + 1; j < std::size(TOOLS); ++j) {
            const engine::SpritePtr other = Art::GetSprite(Art::ToolIconName(TOOLS[j]));
            SCOPED_TRACE(other->Name());
            EXPECT_GT(AlphaDifference(*icon, *other), 0.03f) << "the silhouettes differ";
        }
    }
}

TEST(InterfaceArt, UnknownNamesAndToolsGiveNothing) {
    // Near misses of real names: a bare prefix, a tool that has no picture, ids past either end of
    // the maps. If the maps ever reach id 3, that entry has to move up.
    for (const char* name :
         {"", "ToolIcon_", "ToolIcon_None", "MapBackground_3", "MapBackground_-1", "ui_button"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Art::GetSprite(name));
    }
    EXPECT_TRUE(Art::ToolIconName(Tool::None).empty());
    EXPECT_TRUE(Art::ToolOutlineName(Tool::Count).empty());
    EXPECT_EQ(Art::GetInlineSprite(Art::COIN_SPRITE_INDEX), Art::GetSprite(Art::COIN));
    EXPECT_FALSE(Art::GetInlineSprite(1));
}

TEST(InterfaceArt, TheUnlockTableNamesTheArtsToolPictures) {
    // UIWinNew finds its pictures by these table strings and shows no sprite for a name it does
    // not know, so a spelling that drifts from the art's would leave the image empty.
    for (const ToolEntity::ToolUnlock& row : MakeToolUnlockTable()) {
        SCOPED_TRACE(row.m_icon);
        EXPECT_EQ(row.m_icon, Art::ToolIconName(row.m_tool));
        EXPECT_EQ(row.m_outLineSprite, Art::ToolOutlineName(row.m_tool));
    }
}

class BuiltPages : public testsupport::EngineTest {
protected:
    // Builds in the constructor so that the pages exist, and one frame has run, before each test
    // body starts.
    BuiltPages() {
        InterfaceBuild::BuildInterfaceRoot({BuildWinNewPage, BuildWinPage, BuildHomePage});
        Frames(1);
    }
};

TEST_F(BuiltPages, TheWinPageHasTheArtsPictureForEveryToolOfTheUnlockTable) {
    const UIWinNew* win = UIHandler::I()->GetMenu<UIWinNew>();
    ASSERT_TRUE(win);
    for (const ToolEntity::ToolUnlock& row : MakeToolUnlockTable()) {
        for (const std::string& name : {row.m_icon, row.m_outLineSprite}) {
            SCOPED_TRACE(name);
            const auto found = win->m_toolSprites.find(name);
            ASSERT_NE(found, win->m_toolSprites.end());
            ASSERT_TRUE(found->second && found->second->GetTexture());
            EXPECT_EQ(found->second, Art::GetSprite(name));
        }
    }
}

TEST_F(BuiltPages, ButtonsAreSlicedMetersFilledAndMapsCarryTheirPictures) {
    const UIWinNew* win = UIHandler::I()->GetMenu<UIWinNew>();
    ASSERT_TRUE(win);
    engine::Transform* button = win->Object().GetTransform().Find("ContinueButton");
    ASSERT_TRUE(button);
    const engine::Image* buttonImage = button->Object().GetComponent<engine::Image>();
    EXPECT_EQ(buttonImage->GetSprite(), Art::GetSprite(Art::BUTTON));
    EXPECT_EQ(buttonImage->GetType(), engine::Image::Type::Sliced);
    // The sprite alone is 96 by 96, so this also shows that giving the button its picture did not
    // resize it.
    EXPECT_EQ(buttonImage->GetRectTransform()->SizeDelta(), (engine::Vector2{560, 170}))
        << "size as authored";

    const engine::Image* meter = win->m_meter.Get();
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->GetSprite(), Art::GetSprite(Art::BAR_FILL));
    EXPECT_EQ(meter->GetType(), engine::Image::Type::Filled);

    const std::vector<UITournamentProgressNew*> maps =
        engine::FindObjectsOfType<UITournamentProgressNew>(true);
    ASSERT_EQ(maps.size(), 2u) << "the win page's and the home page's";
    for (const UITournamentProgressNew* map : maps) {
        // The size is asserted first because the loop indexes by map id, and the order of the
        // pictures matters as much as their presence.
        ASSERT_EQ(map->m_bgSprs.size(), static_cast<size_t>(Art::MAP_BACKGROUND_COUNT));
        for (int i = 0; i < Art::MAP_BACKGROUND_COUNT; ++i) {
            EXPECT_EQ(map->m_bgSprs[static_cast<size_t>(i)], Art::GetSprite(Art::MapBackgroundName(i)));
        }
        EXPECT_EQ(map->m_mainBar->Object().GetComponent<engine::Image>()->GetType(),
                  engine::Image::Type::Sliced);
    }
}

}  // namespace
