/*
 * Checks the life of a singleton component: created on first read, found if a scene already holds
 * one, and refused once it has been destroyed. Tests read the instance, then compare object
 * counts, flags and log messages to see whether something was created or merely found. The
 * singleton's state is static per type and outlives a single test, so the tests rely on each new
 * engine resetting it, which the last test checks directly.
 */
#include "framework/Singleton.h"

#include "support/Checks.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace singletontest {

using testsupport::LogCapture;

class Keeper : public Tav::Singleton<Keeper> {};

// Asks for its own instance while it wakes, as managers that register themselves do.
class Eager : public Tav::Singleton<Eager> {
public:
    Eager* seenInAwake = nullptr;

protected:
    // Instance() is called again before the outer call has returned. It must yield the object that
    // is waking; otherwise a second one would be created.
    void Awake() override { seenInAwake = Instance(); }
};

// The created object is named after the full type name, namespace included, followed by
// "(Singleton)".
constexpr const char* CREATED_NAME = "singletontest::Keeper(Singleton)";

class SingletonTest : public ::testing::Test {
protected:
    SingletonTest() {
        // An empty scene to load, so whatever exists afterwards was carried over and not built by
        // the scene.
        engine::SceneManager::Register("S", [](engine::Scene&) {});
    }

    engine::Engine engine;
    // Declared after the engine, so it is destroyed before it.
    LogCapture log{engine::LogLevel::Debug};
};

}  // namespace singletontest

using namespace singletontest;
using engine::LogLevel;

TEST_F(SingletonTest, TheFirstReadCreatesOneNamedObjectThatSurvivesASceneLoad) {
    Keeper* first = Keeper::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), CREATED_NAME);
    EXPECT_EQ(engine.ObjectCount(), 1u);
    EXPECT_TRUE(Keeper::IsInstalled());
    EXPECT_EQ(log.Count(LogLevel::Info,
                        "[Singleton] An instance of singletontest::Keeper is needed in the scene, "
                        "so 'singletontest::Keeper(Singleton)' was created with DontDestroyOnLoad."),
              1);

    ASSERT_TRUE(engine::SceneManager::LoadScene("S"));
    engine.RunFrame(1 / 60.f);
    EXPECT_EQ(engine.FindObject(CREATED_NAME), &first->Object());
    EXPECT_EQ(Keeper::Instance(), first);
    EXPECT_EQ(engine.ObjectCount(), 1u);
    // The log is counted from the start of the test, so 1 means neither the load nor the later
    // reads created another instance.
    EXPECT_EQ(log.Count(LogLevel::Info, "was created"), 1) << "the second read creates nothing";
}

TEST_F(SingletonTest, InitializingTwiceLeavesOneInstance) {
    Keeper::Initialize();
    Keeper::Initialize();
    EXPECT_EQ(engine::FindObjectsOfType<Keeper>().size(), 1u);
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

TEST_F(SingletonTest, AnInstanceThatAsksForItselfWhileWakingIsNotMadeTwice) {
    Eager* eager = Eager::Instance();
    ASSERT_NE(eager, nullptr);
    EXPECT_EQ(eager->seenInAwake, eager);
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

TEST_F(SingletonTest, OnceTheInstanceIsDestroyedNoneIsMadeAgain) {
    Keeper* first = Keeper::Instance();
    ASSERT_NE(first, nullptr);
    engine::Destroy(&first->Object());
    // Destruction is deferred, and this carries it out without running a frame. The quitting flag
    // is checked only afterwards.
    engine.FlushDestroyed();
    EXPECT_TRUE(Keeper::IsQuitting());

    EXPECT_EQ(Keeper::Instance(), nullptr);
    EXPECT_EQ(engine.ObjectCount(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "[Singleton] Instance 'singletontest::Keeper' already destroyed on "
                        "application quit. Won't create again - returning null."),
              1);
}

TEST_F(SingletonTest, AnInstancePlacedInTheSceneIsUsedButNotKeptAcrossLoads) {
    engine::SceneManager::Register(
        "Level", [](engine::Scene&) { engine::CreateObject("placed")->AddComponent<Keeper>(); });
    ASSERT_TRUE(engine::SceneManager::LoadScene("Level"));
    engine.RunFrame(1 / 60.f);
    Keeper* placed = engine::FindObjectOfType<Keeper>();
    ASSERT_NE(placed, nullptr);

    // The instance from the scene is adopted under its own name and no extra object appears.
    // Unlike a created one, it is not protected from the next load.
    EXPECT_EQ(Keeper::Instance(), placed);
    EXPECT_TRUE(Keeper::IsInstalled());
    EXPECT_EQ(engine.ObjectCount(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Info, "[Singleton] Using instance already created: placed"), 1);

    ASSERT_TRUE(engine::SceneManager::LoadScene("S"));
    EXPECT_EQ(engine.FindObject("placed"), nullptr);
    EXPECT_TRUE(engine::FindObjectsOfType<Keeper>().empty());
}

TEST_F(SingletonTest, TwoInstancesInTheSceneAreReportedAndTheFirstIsUsedUninstalled) {
    // Both copies exist before the first read, so Instance() has to choose. It returns the earlier
    // one but does not mark it as installed.
    Keeper* first = engine::CreateObject("first")->AddComponent<Keeper>();
    engine::CreateObject("second")->AddComponent<Keeper>();

    EXPECT_EQ(Keeper::Instance(), first);
    EXPECT_FALSE(Keeper::IsInstalled());
    EXPECT_EQ(engine.ObjectCount(), 2u) << "nothing is created";
    EXPECT_EQ(log.Count(LogLevel::Error,
                        "[Singleton] Something went really wrong  - there should never be more "
                        "than 1 singleton! Reopening the scene might fix it."),
              1);
}

TEST(SingletonLifetime, ANewEngineStartsFromFreshState) {
    LogCapture log(engine::LogLevel::Debug);
    {
        engine::Engine first;
        Keeper* keeper = Keeper::Instance();
        ASSERT_NE(keeper, nullptr);
        // The first engine is left with changed state, initialized data set and quitting true, so
        // a reset is visible when the second engine starts.
        Keeper::SetInitializedData(true);
        engine::Destroy(&keeper->Object());
        first.FlushDestroyed();
        ASSERT_TRUE(Keeper::IsQuitting());
    }
    // The first engine is gone before this one is built, because the block above has closed. The
    // log capture was declared outside and covers both.
    engine::Engine second;
    EXPECT_FALSE(Keeper::IsQuitting());
    EXPECT_FALSE(Keeper::IsInstalled());
    EXPECT_FALSE(Keeper::InitializedData());
    Keeper* fresh = Keeper::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Name(), CREATED_NAME);
    EXPECT_EQ(second.ObjectCount(), 1u);
}
