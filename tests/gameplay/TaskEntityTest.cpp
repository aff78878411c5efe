/*
 * Checks how a task draws its number of targets, picks free spots for them, works on them frame by
 * frame and shrinks them after the level, and how hit areas are measured. Setting up a task adds
 * its chosen spots to the level's fill list, which later tasks of the same level must respect.
 * TaskDriver then calls the task from the engine's update while FakeTool answers which targets lie
 * under the tool. The hit area tests use a fixture of their own, with just a camera and a fixed
 * screen size.
 */
#include "gameplay/TaskEntity.h"

#include "data/UserData.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/AcneMask.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Randomizer.h"
#include "gameplay/TargetEntity.h"
#include "gameplay/ToolHandler.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "tasks/MinorAcne.h"

#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>
#include <engine/device/Haptics.h>
#include <engine/render/Camera.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

using engine::Haptics;
using engine::HapticType;
using engine::SceneObject;
using engine::Vector3;
using Tool = ToolEntity::Tool;

// A tool that answers for the targets the test puts under it.
class FakeTool : public ToolEntity {
public:
    // Membership in m_under replaces the geometric test, so a test can put two targets under the
    // tool at once or take them away between frames.
    bool CheckTarget(AcneEntity* targetEntity) override { return m_under.count(targetEntity) > 0; }
    std::set<AcneEntity*> m_under;
};

// Calls the task's per-frame update from the engine's update, so the frame time is the engine's.
class TaskDriver : public engine::Component {
public:
    TaskEntity* m_task = nullptr;
    LevelEntity* m_level = nullptr;
    bool m_endGame = false;
    // One entry per driven frame; frames in end-game mode add none.
    std::vector<bool> m_results;

protected:
    void Update() override {
        // A frame goes either to the shrink after the level or to normal play, so a driver in
        // end-game mode does not touch the selection.
        if (m_endGame) {
            m_task->UpdateEndGame();
        } else {
            m_results.push_back(m_task->OnUpdate(m_level));
        }
    }
};

// A headless engine with an empty progress store, recorded pulses, and a level whose current tool is a fake.
class TaskTest : public testsupport::EngineTest {
protected:
    TaskTest() {
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        UserData::Init();
        Haptics::SetBackend(&m_haptics);
        Haptics::ResetCounts();
        // A fixed seed makes the choice of targets the same in each run; the destructor gives the
        // generator a new seed for the tests that follow.
        engine::Random::Seed(7);

        SceneObject* levelObj = SceneObject::Create("Level");
        m_level = levelObj->AddComponent<LevelEntity>();
        SceneObject* handlerObj = SceneObject::Create("Tools");
        m_handler = handlerObj->AddComponent<ToolHandler>();
        m_tool = SceneObject::Create("Tool", &handlerObj->GetTransform())->AddComponent<FakeTool>();
        // Sets the current tool directly, without going through the handler's own way of changing
        // tools.
        m_handler->m_currTool = m_tool;
        m_level->m_toolHandler = m_handler->RefAs<ToolHandler>();
    }
    ~TaskTest() override {
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
        Haptics::SetBackend(nullptr);
        Haptics::ResetCounts();
        engine::Random::Reseed();
    }

    // A task of that kind with one candidate per position index.
    TaskEntity* MakeTask(Tool type, const std::vector<int>& posIndices) {
        // Builds the task without setting it up, so a test can still add objects or change
        // candidates before it calls SetUp.
        SceneObject* obj = SceneObject::Create("Task");
        auto* task = obj->AddComponent<TaskEntity>();
        task->m_type = type;
        for (int posIndex : posIndices) {
            auto* acne = SceneObject::Create("Acne", &obj->GetTransform())->AddComponent<AcneEntity>();
            acne->m_posIndex = posIndex;
        }
        return task;
    }

    static std::vector<int> Spots(const std::vector<AcneEntity*>& targets) {
        std::vector<int> spots;
        // Keeps the order of the targets, because one test compares the result with the level's
        // fill list entry by entry.
        for (const AcneEntity* acne : targets) spots.push_back(acne->m_posIndex);
        return spots;
    }

    TaskDriver* Drive(TaskEntity* task) {
        auto* driver = SceneObject::Create("Driver")->AddComponent<TaskDriver>();
        driver->m_task = task;
        driver->m_level = m_level;
        return driver;
    }

    testsupport::TempDir m_folder;
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
    LevelEntity* m_level = nullptr;
    ToolHandler* m_handler = nullptr;
    FakeTool* m_tool = nullptr;
};

TEST(TaskEntityCount, DrawsFromTheKindsShareOfTheCandidates) {
    struct Case {
        Tool type;
        int candidates;
        int min, maxExclusive;
    };
    // Ranges are half open: {1, 2} allows just 1 target, and {7, 10} allows 7, 8 or 9. A single
    // vacuum candidate has the range {0, 1} and so always gives 0 targets.
    const Case cases[] = {
        {Tool::Vacuum, 3, 1, 2},     {Tool::Vacuum, 1, 0, 1},   {Tool::Vacuum, 20, 7, 10},
        {Tool::Strips, 10, 2, 6},    {Tool::Strips, 20, 5, 13}, {Tool::Shavers, 10, 5, 8},
        {Tool::Shavers, 20, 11, 16}, {Tool::Shavers, 0, 0, 1},
    };
    engine::Random::Seed(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ToolEntity::ToolName(c.type) << " of " << c.candidates);
        std::set<int> seen;
        // The widest range in the table has eight values, so 400 draws leave practically no chance
        // of missing one.
        for (int i = 0; i < 400; ++i) seen.insert(TaskEntity::GetTargetCount(c.type, c.candidates));
        EXPECT_EQ(*seen.begin(), c.min);
        EXPECT_EQ(*seen.rbegin(), std::max(c.min, c.maxExclusive - 1));
        // Together with the smallest and largest value, the number of distinct results shows that
        // the range has no gaps.
        EXPECT_EQ(static_cast<int>(seen.size()), std::max(1, c.maxExclusive - c.min));
    }
    // This test runs without the fixture, so it has to release the fixed seed itself.
    engine::Random::Reseed();
}

TEST_F(TaskTest, SqueezingAndTweezersCountsFollowTheCurrentMap) {
    for (int map : {0, 4, 12}) {
        UserData::SetLastMapID(map);
        for (Tool type : {Tool::ThinSpin, Tool::Tweezers, Tool::None}) {
            SCOPED_TRACE(testing::Message() << "map " << map << " " << ToolEntity::ToolName(type));
            // For these kinds the number depends on the map and not on a share of the 30
            // candidates.
            EXPECT_EQ(TaskEntity::GetTargetCount(type, 30), Randomizer::GetAcneNumber(map));
        }
    }
}

TEST_F(TaskTest, SetUpShowsTheChosenTargetsOnlyAndFreshensEveryCandidate) {
    TaskEntity* task = MakeTask(Tool::Shavers, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    SceneObject* mask = SceneObject::Create("Mask", &task->GetTransform());
    task->m_acneMask = mask->AddComponent<AcneMask>();
    // Collected before the sleeper is created, so the loop over this list covers the ten real
    // candidates.
    std::vector<AcneEntity*> candidates = task->Object().GetComponentsInChildren<AcneEntity>();
    for (AcneEntity* acne : candidates) {
        // Progress and selection as an earlier play might leave them; SetUp must clear both, even
        // on candidates that it does not choose.
        acne->m_currFactor = 0.7f;
        acne->m_isSelected = true;
    }
    auto* sleeper = SceneObject::Create("Sleeper", &task->GetTransform())->AddComponent<AcneEntity>();
    sleeper->m_posIndex = 20;
    sleeper->m_currFactor = 0.7f;
    // Inactive before SetUp, so it is no candidate: it stays off and keeps its old progress of
    // 0.7.
    sleeper->Object().SetActive(false);

    task->SetUp(m_level);

    EXPECT_EQ(task->m_levelOwned, m_level);
    EXPECT_FALSE(mask->ActiveSelf());
    const int count = static_cast<int>(task->m_currList.size());
    // Ten shaver candidates give 5 to 7 targets, as in the table of the count test.
    EXPECT_GE(count, 5);
    EXPECT_LT(count, 8);
    // The two lists start out equal. Later m_currList shrinks as targets are finished, while
    // m_acneEntities keeps them.
    EXPECT_EQ(task->m_acneEntities, task->m_currList);
    EXPECT_EQ(m_level->m_posFillList, Spots(task->m_currList));
    for (AcneEntity* acne : candidates) {
        // Counting exactly one match also catches a candidate that was chosen twice.
        const bool chosen = std::count(task->m_currList.begin(), task->m_currList.end(), acne) == 1;
        EXPECT_EQ(acne->Object().ActiveSelf(), chosen);
        EXPECT_EQ(acne->m_currFactor, 0);
        EXPECT_FALSE(acne->m_isSelected);
    }
    EXPECT_FALSE(sleeper->Object().ActiveSelf());
    EXPECT_EQ(sleeper->m_currFactor, 0.7f);
    EXPECT_FALSE(task->IsEmpty());
}

TEST_F(TaskTest, ATaskNeverShowsTargetsOnSpotsAnEarlierTaskTook) {
    UserData::SetLastMapID(12);  // enough targets per squeezing task to make clashes likely
    const std::vector<int> spots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        engine::Random::Seed(seed);
        // Each seed stands for a new level; without this the spots of the previous round would
        // still count as taken.
        m_level->m_posFillList.clear();
        TaskEntity* first = MakeTask(Tool::ThinSpin, spots);
        TaskEntity* second = MakeTask(Tool::Strips, spots);
        first->SetUp(m_level);
        second->SetUp(m_level);
        const std::vector<int> firstSpots = Spots(first->m_currList);
        for (int spot : Spots(second->m_currList)) {
            EXPECT_EQ(std::count(firstSpots.begin(), firstSpots.end(), spot), 0) << "spot " << spot;
        }
        // Sorted so that equal spots become neighbours, which is what adjacent_find looks for. The
        // size check then shows that each shown target added exactly one entry.
        std::vector<int> all = m_level->m_posFillList;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
        EXPECT_EQ(all.size(), first->m_currList.size() + second->m_currList.size());
    }
}

TEST_F(TaskTest, TheProbeWrapsToTheFirstCandidateAndGivesUpWhenEverySpotIsTaken) {
    // Four vacuum candidates ask for one target; only the first one's spot is free, so every random start
    // past it must wrap around to find it.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        engine::Random::Seed(seed);
        // SetUp adds the spot it picks, so the list is written anew for each seed to leave spot 10
        // free again.
        m_level->m_posFillList = {11, 12, 13};
        TaskEntity* task = MakeTask(Tool::Vacuum, {10, 11, 12, 13});
        task->SetUp(m_level);
        ASSERT_EQ(task->m_currList.size(), 1u);
        EXPECT_EQ(task->m_currList[0]->m_posIndex, 10);
    }
    // With no free spot the search has to stop after one round and leave the task empty, and an
    // empty task counts as finished.
    m_level->m_posFillList = {10, 11, 12, 13};
    TaskEntity* full = MakeTask(Tool::Vacuum, {10, 11, 12, 13});
    full->SetUp(m_level);
    EXPECT_TRUE(full->IsEmpty());
    EXPECT_TRUE(full->IsFinished());
    // The argument includes inactive objects. Without it the list would hold no switched-off
    // candidate, and the loop could not confirm that they are off.
    for (AcneEntity* acne : full->Object().GetComponentsInChildren<AcneEntity>(true)) {
        EXPECT_FALSE(acne->Object().ActiveSelf());
    }
}

TEST_F(TaskTest, AVacuumTaskWithOneCandidateIsFinishedAtOnce) {
    TaskEntity* task = MakeTask(Tool::Vacuum, {3});
    // A single vacuum candidate gives a count of 0, so nothing is shown, no spot is taken, and the
    // level can skip the task.
    task->SetUp(m_level);
    EXPECT_TRUE(task->IsEmpty());
    EXPECT_TRUE(task->IsFinished());
    EXPECT_TRUE(task->CanSkip());
    EXPECT_TRUE(m_level->m_posFillList.empty());
}

TEST_F(TaskTest, OnlyTheLaterOfTwoOverlappingTargetsProgresses) {
    TaskEntity* task = MakeTask(Tool::ThinSpin, {0, 1});  // the first map shows two squeezing targets
    task->SetUp(m_level);
    ASSERT_EQ(task->m_currList.size(), 2u);
    // Earlier and later refer to the order in m_currList, which decides between targets that lie
    // under the tool together.
    AcneEntity* earlier = task->m_currList[0];
    AcneEntity* later = task->m_currList[1];
    m_tool->m_under = {earlier, later};
    TaskDriver* driver = Drive(task);

    Frames(3);

    EXPECT_EQ(driver->m_results, std::vector<bool>(3, true));
    EXPECT_EQ(task->GetCurrAcne(), later);
    EXPECT_TRUE(later->IsSelected());
    EXPECT_GT(later->GetCurrFactor(), 0);
    EXPECT_FALSE(earlier->IsSelected());
    EXPECT_EQ(earlier->GetCurrFactor(), 0);
    // The pulse marks the moment a target is selected, so three frames on the same target give
    // one.
    EXPECT_EQ(Haptics::Count(HapticType::Medium), 1);
}

TEST_F(TaskTest, LeavingATargetForEmptySkinUnselectsItInTheSameFrame) {
    TaskEntity* task = MakeTask(Tool::ThinSpin, {0, 1});
    task->SetUp(m_level);
    ASSERT_EQ(task->m_currList.size(), 2u);
    AcneEntity* first = task->m_currList[0];
    AcneEntity* second = task->m_currList[1];
    TaskDriver* driver = Drive(task);

    // The tool goes straight from one target to the other with no empty frame between them, which
    // is why the first flag is still set further down. Each newly selected target brings its own
    // pulse.
    m_tool->m_under = {first};
    Frames(2);
    m_tool->m_under = {second};
    Frames(2);
    EXPECT_TRUE(first->IsSelected()) << "a target left for another keeps its flag meanwhile";
    EXPECT_TRUE(second->IsSelected());
    EXPECT_EQ(Haptics::Count(HapticType::Medium), 2);

    // With nothing under the tool the update reports no work and the current target is dropped,
    // yet the task stays unfinished because both targets are still listed.
    m_tool->m_under.clear();
    Frames(1);
    EXPECT_EQ(driver->m_results, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_FALSE(second->IsSelected());
    EXPECT_EQ(task->GetCurrAcne(), nullptr);
    EXPECT_FALSE(task->IsFinished());
}

TEST_F(TaskTest, ATargetWorkedLongEnoughIsFinishedAndLeavesTheList) {
    TaskEntity* task = MakeTask(Tool::ThinSpin, {0, 1});
    task->SetUp(m_level);
    ASSERT_EQ(task->m_currList.size(), 2u);
    AcneEntity* target = task->m_currList[1];
    SceneObject* after = SceneObject::Create("After", &target->GetTransform());
    target->m_finalObj = after;
    after->SetActive(false);
    m_tool->m_under = {target};
    TaskDriver* driver = Drive(task);

    Frames(110);  // 1.83 s of a base target's 2 s
    EXPECT_EQ(task->m_currList.size(), 2u);
    // At 60 frames a second the 2 s are 120 frames, so each frame adds 1/120 of the progress.
    EXPECT_NEAR(target->GetCurrFactor(), 110.0f / 120.0f, 1e-3f);
    EXPECT_FALSE(after->ActiveSelf());

    // Stops in the very frame in which the target leaves the list. The cap of 20 frames ends the
    // loop even if that does not happen.
    for (int i = 0; i < 20 && task->m_currList.size() == 2; ++i) Frames(1);
    ASSERT_EQ(task->m_currList.size(), 1u);
    EXPECT_TRUE(driver->m_results.back()) << "the frame that finishes a target still reports work";
    EXPECT_EQ(std::count(driver->m_results.begin(), driver->m_results.end(), false), 0);
    // The two position indices are 0 and 1, so one minus the finished target's index is the index
    // of the other.
    EXPECT_EQ(task->m_currList[0]->m_posIndex, 1 - target->m_posIndex);
    EXPECT_EQ(target->GetCurrFactor(), 1);
    EXPECT_TRUE(after->ActiveSelf());
    // Finishing a target has a pulse of its own kind, apart from the one given when it was
    // selected.
    EXPECT_EQ(Haptics::Count(HapticType::Default), 1);
    EXPECT_EQ(Haptics::Count(HapticType::Medium), 1);
    // The tool is still over the finished target, but that target is no longer in the list, so
    // there is nothing left to work on.
    Frames(1);
    EXPECT_FALSE(driver->m_results.back()) << "a finished target is no longer worked on";
    EXPECT_FALSE(target->IsSelected());
    EXPECT_EQ(task->m_acneEntities.size(), 2u) << "finished targets stay for the shrink after the level";

    m_tool->m_under = {task->m_currList[0]};
    // A few frames more than the 120 that a base target needs, to allow for rounding in the summed
    // progress.
    Frames(125);
    EXPECT_TRUE(task->IsEmpty());
    EXPECT_TRUE(task->IsFinished());
    EXPECT_TRUE(task->CanSkip());
}

TEST_F(TaskTest, AfterTheLevelEveryChosenTargetWithAnAfterObjectShrinksAway) {
    TaskEntity* task = MakeTask(Tool::ThinSpin, {0, 1});
    task->SetUp(m_level);
    ASSERT_EQ(task->m_acneEntities.size(), 2u);
    AcneEntity* withAfter = task->m_acneEntities[0];
    AcneEntity* plain = task->m_acneEntities[1];
    // Only this target gets an object to leave behind. The other one has none and must still be
    // visible at the end.
    withAfter->m_finalObj = SceneObject::Create("After", &withAfter->GetTransform());
    TaskDriver* driver = Drive(task);
    // Set before the first frame, so the targets go into the shrink without ever being worked on.
    driver->m_endGame = true;

    Frames(100);  // 1.67 s: past the latest start of 0.5 s plus the 1 s shrink

    EXPECT_FALSE(withAfter->Object().ActiveSelf());
    EXPECT_TRUE(plain->Object().ActiveSelf());
}

// Screen measures of hit areas, seen through a camera at the origin looking along +z.
class TargetTest : public testsupport::EngineTest {
protected:
    TargetTest() {
        // Fixes the screen centre at (540, 960), which the checks on the area's screen position
        // rely on.
        engine::Screen::SetSize(1080, 1920);
        SceneObject* camObj = SceneObject::Create("Camera");
        camObj->SetTag(engine::Camera::MAIN_CAMERA_TAG);
        camObj->AddComponent<engine::Camera>();
    }

    TargetEntity* MakeArea(Vector3 centre, Vector3 rim) {
        SceneObject* obj = SceneObject::Create("Area");
        auto* area = obj->AddComponent<TargetEntity>();
        // The area is its own target transform, and the rim marker is a child of it, so the rim is
        // given in the area's local units.
        area->m_target = &obj->GetTransform();
        area->m_target->SetPosition(centre);
        SceneObject* rimObj = SceneObject::Create("Rim", area->m_target);
        area->m_RadiusMarker = &rimObj->GetTransform();
        area->m_RadiusMarker->SetLocalPosition(rim);
        return area;
    }
};

TEST_F(TargetTest, ToolContainsTestsTheTipInTheAreasOwnFrame) {
    struct Case {
        const char* name;
        Vector3 localTip;
        bool inside;
        bool exactBoundary;  // sits exactly on a limit: checked only where no rounding moves it
    };
    // The rim marker is 0.5 from the centre, and (0.3, 0.4) has a length of exactly 0.5. The rim
    // itself counts as inside, while the height limit of 0.02 does not. Below the plane there is
    // no limit, as the rows at a depth of -5 show.
    const Case cases[] = {
        {"deep behind the plane, on the rim", {0.3f, 0.4f, -5}, true, true},
        {"deep behind the plane, within the rim", {0.3f, 0.39f, -5}, true, false},
        {"on the plane, within the rim", {0.3f, 0.39f, 0}, true, false},
        {"just short of the height limit", {0.3f, 0.39f, 0.019f}, true, false},
        {"at the height limit", {0.3f, 0.4f, 0.02f}, false, true},
        {"past the height limit", {0.3f, 0.4f, 0.021f}, false, false},
        {"on the rim", {0, -0.5f, -0.01f}, true, true},
        {"just inside the rim", {0, -0.499f, -0.01f}, true, false},
        {"just past the rim", {0.3f, 0.41f, 0}, false, false},
    };
    TargetEntity* plain = MakeArea({0, 0, 0}, {0.5f, 0, 0});
    TargetEntity* turned = MakeArea({0.2f, -0.1f, 3}, {0.5f, 0, 0});
    turned->m_target->SetEulerAngles({20, 35, -10});
    turned->m_target->SetLocalScale({2, 1.5f, 3});  // the rim is measured in the same scaled frame
    SceneObject* tip = SceneObject::Create("Tip");
    for (const Case& c : cases) {
        for (TargetEntity* area : {plain, turned}) {
            // Rotation and scale round the transformed point, so a tip placed exactly on a limit
            // could fall on either side of it in the turned frame.
            if (c.exactBoundary && area == turned) continue;
            SCOPED_TRACE(testing::Message()
                         << c.name << (area == plain ? ", plain frame" : ", turned frame"));
            // The local tip is turned into a world position, so ToolContains has to bring it back
            // into the area's frame before it measures.
            tip->GetTransform().SetPosition(area->m_target->TransformPoint(c.localTip));
            EXPECT_EQ(area->ToolContains(&tip->GetTransform()), c.inside);
        }
    }
    TargetEntity* area = plain;
    // A tool without a tip touches nothing, so a null marker is a valid argument and gives false.
    EXPECT_FALSE(area->ToolContains(nullptr));
}

TEST_F(TargetTest, AFartherAreaLooksSmallerOnScreen) {
    TargetEntity* near = MakeArea({0, 0, 5}, {0.5f, 0, 0});
    TargetEntity* far = MakeArea({0, 0, 10}, {0.5f, 0, 0});

    const Vector3 centre = near->GetScreenPos();
    EXPECT_NEAR(centre.x, 540, 0.5f);
    EXPECT_NEAR(centre.y, 960, 0.5f);
    EXPECT_EQ(centre.z, 0);
    EXPECT_GT(near->GetRadius(), 1);
    // In perspective the size on screen falls with the distance, so twice the depth gives half the
    // radius.
    EXPECT_NEAR(far->GetRadius(), near->GetRadius() / 2, 0.5f);
    // The offset (30, 40) has a length of 50 and is measured in screen pixels, not in world units.
    EXPECT_NEAR(near->GetDistanceTo(centre + Vector3(30, 40, 0)), 50, 0.01f);
    EXPECT_FLOAT_EQ(near->GetLocalRadius(), 0.5f);
}

// An area that shows itself somewhere else on screen, as the tools' screen areas do.
class MovedArea : public TargetEntity {
public:
    // This centre and the rim point below differ by (3, 4), which makes a screen radius of 5.
    Vector3 GetScreenPos() override { return {100, 200, 0}; }
    Vector3 GetRadiusScreenPos() override { return {103, 204, 0}; }
};

TEST_F(TargetTest, RadiusAndDistanceFollowAnAreaThatMovesItselfOnScreen) {
    // Neither the target nor the rim marker is set, so the measures must come entirely from the
    // two overridden positions.
    auto* area = SceneObject::Create("Moved")->AddComponent<MovedArea>();
    // Called through the base type to show that GetRadius and GetDistanceTo use the overridden
    // positions and not the base class's own.
    TargetEntity* base = area;
    EXPECT_FLOAT_EQ(base->GetRadius(), 5);
    EXPECT_FLOAT_EQ(base->GetDistanceTo({100, 190, 0}), 10);
}

}  // namespace
