/*
 * Checks the tournament map widget: a row of level nodes, a meter, an indicator and a preview of
 * the next map. The tests write the map id and level index to UserData, call SetUp, and read back
 * what the nodes show as a short string of letters. FinishRound and FailRound then play over
 * several frames, so those tests step time and look at the result in between. SetUp can be called
 * again at any time and replaces the nodes of the call before.
 */
#include "data/UserData.h"
#include "gameplay/Randomizer.h"
#include "scenes/EndPagesBuild.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/UITournamentProgressNew.h"

#include <engine/core/SceneObject.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The first map id with that many levels.
int MapWithLevels(int levels) {
    // Level numbers come from Randomizer, so the tests search for a fitting map instead of relying
    // on a fixed id. The result is -1 if none of the first 200 maps has that many levels.
    for (int map = 0; map < 200; ++map) {
        if (Randomizer::GetLevelNumber(map) == levels) return map;
    }
    return -1;
}

// The map widget the pages use, on a canvas of its own, over a real preference store.
class TournamentMap : public testsupport::EngineTest {
protected:
    // The order matters: the store has to be installed before UserData::Init, and the screen size
    // is set before the canvas that is laid out on it. The preferences live in a temporary folder,
    // so a test starts without saved progress.
    TournamentMap() {
        engine::Screen::SetSize(540, 960);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::Init();
        engine::SceneObject* canvas = engine::CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        map = BuildTournamentMap(&canvas->GetTransform(), {0, 0});
    }
    // This body runs before the members are destroyed, so the engine lets go of the store while it
    // still exists. The cache is cleared so that the next test does not see this one's values.
    ~TournamentMap() override {
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }

    // SetUp takes the map and the level from UserData, so both have to be written before it is
    // called.
    void SetUpAt(int mapId, int levelIndex) {
        UserData::SetLastMapID(mapId);
        UserData::SetLevelIndex(levelIndex);
        map->SetUp();
    }

    // What each node shows: F finished, C current, X lost, L locked.
    std::string Looks() const {
        std::string looks;
        for (const auto& ref : map->m_nodes) {
            const UITournamentNode* node = ref.Get();
            // The first match decides: a finished node gives F whatever its holders show, and C
            // goes before X. L only means that none of the others applied.
            if (node->IsFinished()) {
                looks += 'F';
            } else if (node->m_currHolder->ActiveSelf()) {
                looks += 'C';
            } else if (node->m_loseHolder->ActiveSelf()) {
                looks += 'X';
            } else {
                looks += 'L';
            }
        }
        return looks;
    }

    static engine::Vector3 World(engine::SceneObject& object) {
        // Without a forced layout the position could still be the one from before the last change.
        engine::Canvas::ForceUpdateCanvases();
        return object.GetTransform().Position();
    }

    // Declared before the store, so it is destroyed after it: the database is closed before its
    // folder is removed.
    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    UITournamentProgressNew* map = nullptr;
};

TEST_F(TournamentMap, AFourLevelMapShowsTheWonLevelsTheCurrentOneAndTheLockedRest) {
    const int mapId = MapWithLevels(4);
    ASSERT_GE(mapId, 0);
    SetUpAt(mapId, 2);

    ASSERT_EQ(map->m_nodes.size(), 4u);
    // Level index 2 of 4 means levels 0 and 1 are won, 2 is current and 3 is locked. The meter
    // stands at 2 / 4 = 0.5, and one level is worth 1 / 4 = 0.25.
    EXPECT_EQ(Looks(), "FFCL");
    EXPECT_EQ(map->GetCurrNode(), map->m_nodes[2].Get());
    EXPECT_FLOAT_EQ(map->GetAmount(), 0.5f);
    EXPECT_FLOAT_EQ(map->m_deltaAmount, 0.25f);
    EXPECT_FLOAT_EQ(map->m_mainBar->GetRect().width, 380);
    EXPECT_FLOAT_EQ(map->m_bgBar->GetRect().width, 610);

    const float span = map->m_meterBar->GetRect().width;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        UITournamentNode* node = map->m_nodes[static_cast<size_t>(i)].Get();
        const engine::Vector2 at = node->GetComponent<engine::RectTransform>()->AnchoredPosition();
        // The step is a quarter of the meter's width, counted from 60, so node 0 sits at 60 and
        // node 3 at 60 plus three quarters of the width.
        EXPECT_FLOAT_EQ(at.x, 60 + static_cast<float>(i) * span / 4);
        EXPECT_FLOAT_EQ(at.y, 0);
        // Boss is asked first, so a level that is both would count as a boss. Kind -1 is a plain
        // level, whose icon is switched off.
        const int kind = Randomizer::IsBossLevel(Randomizer::CURRENT, i)    ? 1
                         : Randomizer::IsBonusLevel(Randomizer::CURRENT, i) ? 0
                                                                            : -1;
        EXPECT_EQ(node->GetItem(), kind);
        EXPECT_EQ(node->m_levelIcon->Object().ActiveSelf(), kind != -1);
    }
    const engine::Vector3 indicator = World(*map->m_indicator);
    const engine::Vector3 current = World(map->GetCurrNode()->Object());
    EXPECT_NEAR(indicator.x, current.x, 1e-3f);
    EXPECT_NEAR(indicator.y, current.y, 1e-3f);
}

TEST_F(TournamentMap, AtTheStartOfAMapNoLevelIsWonAndTheMeterIsEmpty) {
    SetUpAt(MapWithLevels(3), 0);
    EXPECT_EQ(Looks(), "CLL");
    EXPECT_FLOAT_EQ(map->GetAmount(), 0);
}

TEST_F(TournamentMap, RebuildingReplacesTheNodesOfTheLastSetUp) {
    SetUpAt(MapWithLevels(5), 1);
    // A copy is needed because the next SetUp refills m_nodes. The references turn null once their
    // nodes are destroyed, which is what the loop below looks for after one frame.
    const std::vector<engine::Ref<UITournamentNode>> first = map->m_nodes;
    SetUpAt(MapWithLevels(2), 1);
    EXPECT_EQ(Looks(), "FC");
    Frames(1);
    for (const auto& old : first) EXPECT_EQ(old.Get(), nullptr) << "the earlier nodes are destroyed";
    EXPECT_EQ(map->m_nodeHolder->GetTransform().ChildCount(), 2);
}

TEST_F(TournamentMap, TheNextMapPreviewCyclesThroughTheBackgrounds) {
    ASSERT_EQ(map->m_bgSprs.size(), 3u);
    struct Case {
        int lastMap;
        size_t sprite;
    };
    // The sprite is the one for the map after the last, (lastMap + 1) % 3: map 2 wraps round to
    // sprite 0, and map 4 gives 5 % 3 = 2.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 0}, Case{4, 2}}) {
        SCOPED_TRACE(c.lastMap);
        SetUpAt(c.lastMap, 0);
        EXPECT_EQ(map->m_nextBGImage->GetSprite(), map->m_bgSprs[c.sprite]);
    }
}

TEST_F(TournamentMap, OnlyANodeFollowedByAnotherHasANextNode) {
    SetUpAt(MapWithLevels(3), 1);
    UITournamentNode* last = map->m_nodes.back().Get();
    EXPECT_EQ(map->SetNextCurr(last), nullptr);
    EXPECT_EQ(map->SetNextCurr(nullptr), nullptr);
    EXPECT_EQ(Looks(), "FCL") << "nothing changes";

    EXPECT_EQ(map->SetNextCurr(map->m_nodes[0].Get()), map->m_nodes[1].Get());
    // The first call changed nothing to see, as node 1 was current already. This one makes node 2
    // current without finishing node 1, hence two C in a row.
    EXPECT_EQ(map->SetNextCurr(map->m_nodes[1].Get()), map->m_nodes[2].Get());
    EXPECT_EQ(Looks(), "FCC") << "the next node becomes current; the given one is left to the caller";
}

TEST_F(TournamentMap, ANodeShowsTheIconOfItsKind) {
    SetUpAt(MapWithLevels(2), 0);
    UITournamentNode* node = map->m_nodes[0].Get();
    struct Case {
        int item;
        const engine::SpritePtr* sprite;
    };
    // An unknown kind such as 7 is stored as given but shows no icon, just like -1.
    for (const Case& c :
         {Case{1, &node->m_bossIcon}, Case{0, &node->m_bonusIcon}, Case{-1, nullptr}, Case{7, nullptr}}) {
        SCOPED_TRACE(c.item);
        node->SetItem(c.item);
        EXPECT_EQ(node->GetItem(), c.item);
        engine::Image* icon = node->m_levelIcon.Get();
        EXPECT_EQ(icon->Object().ActiveSelf(), c.sprite != nullptr);
        if (!c.sprite) continue;
        EXPECT_EQ(icon->GetSprite(), *c.sprite);
        EXPECT_EQ(icon->GetRectTransform()->SizeDelta(), (*c.sprite)->BoundsSize() * 100.0f) << "sized to it";
    }
}

TEST_F(TournamentMap, ALostRoundOnAMapNeverSetUpOnlyShowsTheButtonAfterThreeQuartersOfASecond) {
    engine::SceneObject* button = engine::CreateObject("NextRaceButton");
    // SetUp was never called, so there are no nodes to mark as lost. The button must still come
    // back, or the player would be stuck on the page.
    map->FailRound(button);
    EXPECT_FALSE(button->ActiveSelf()) << "hidden first";
    // The limit of 0.75 s is 45 frames; the checks at 43 and 47 frames leave two on either side.
    Frames(43);  // 0.72 s
    EXPECT_FALSE(button->ActiveSelf());
    Frames(4);  // 0.78 s
    EXPECT_TRUE(button->ActiveSelf());
    EXPECT_TRUE(map->m_nodes.empty());
}

TEST_F(TournamentMap, AWonRoundFillsTheMeterByOneLevelAndMovesTheMarkerToTheNextNode) {
    SetUpAt(MapWithLevels(4), 1);
    Frames(120);  // the slide-in of the widget ends
    engine::SceneObject* button = engine::CreateObject("NextRaceButton");
    map->FinishRound(button);
    EXPECT_FALSE(button->ActiveSelf());

    float previous = map->GetAmount();
    // The amount is read after every frame to show that the meter never falls back on its way from
    // 0.25 to 0.5.
    for (int frame = 0; frame < 40; ++frame) {
        Frames(1);
        EXPECT_GE(map->GetAmount(), previous);
        previous = map->GetAmount();
    }
    // The tolerance is two frame lengths times one level's share, about 0.008. The meter may stop
    // a little short of its target but not beyond it.
    EXPECT_NEAR(map->GetAmount(), 0.5f, 2 * testsupport::FRAME * 0.25f) << "stops at its last step below 0.5";
    EXPECT_LE(map->GetAmount(), 0.5f);
    Frames(40);
    EXPECT_EQ(Looks(), "FFCL");
    EXPECT_EQ(map->GetCurrNode(), map->m_nodes[2].Get());
    const engine::Vector3 indicator = World(*map->m_indicator);
    const engine::Vector3 current = World(map->GetCurrNode()->Object());
    EXPECT_NEAR(indicator.x, current.x, 1e-3f);
    EXPECT_TRUE(button->ActiveSelf());
}

TEST_F(TournamentMap, TheLastWonRoundOfAMapLeavesNoCurrentNode) {
    SetUpAt(MapWithLevels(2), 1);
    Frames(120);
    // The button is optional. Level index 1 is the last of two, so there is no next node to move
    // the marker to.
    map->FinishRound();
    Frames(120);
    EXPECT_EQ(Looks(), "FF");
    EXPECT_EQ(map->GetCurrNode(), nullptr);
    EXPECT_GT(map->GetAmount(), 0.95f);
}

TEST_F(TournamentMap, TheMapNameIsTheLanguagesMapFormatCountingMapsFromOne) {
    // Ids count from 0, so id 2 is shown as 3. Adding the tag again replaces the format, and the
    // name is built anew on each call.
    UserData::SetLastMapID(2);
    theLocalizer::I()->AddText(LocalizerTags::MAP_FORMAT, "Stage {0}");
    EXPECT_EQ(UITournamentProgressNew::GetMapName(), "Stage 3");
    theLocalizer::I()->AddText(LocalizerTags::MAP_FORMAT, "关卡 {0}");
    EXPECT_EQ(UITournamentProgressNew::GetMapName(), "关卡 3");
}

}  // namespace
