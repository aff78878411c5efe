/*
 * Exercises object pools in two modes, and a category pool that looks pools up by template name.
 * An auto-return pool keeps its copies in m_list, hands out the first inactive one and regards it
 * as free again once the caller deactivates it. With m_autoReturn false, Get removes the copy from
 * m_list and Return puts it back. The fixture's templates count builds and destructions in a
 * shared tally. Destroying takes effect at the end of a frame, so tests run a frame before they
 * read that count.
 */
#include "framework/TavCategoryPool.h"
#include "framework/TavObjectPool.h"
#include "support/EngineFixture.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace pooltest {

using Tav::PoolTemplate;
using Tav::TavCategoryPool;
using Tav::TavObjectPool;

// Counts what happens to the copies it sits on.
struct Tally {
    int built = 0;
    int destroyed = 0;
};

class Counted : public engine::Component {
public:
    // Shares ownership of the tally, because the fixture's m_tally goes before its base's members,
    // and copies still alive in the engine may be destroyed after it.
    explicit Counted(std::shared_ptr<Tally> tally) : m_tally(std::move(tally)) {}

protected:
    void OnDestroy() override { ++m_tally->destroyed; }

private:
    std::shared_ptr<Tally> m_tally;
};

// Collects error lines while it lives.
class ErrorCapture {
public:
    ErrorCapture() : m_wasEnabled(engine::Log::IsEnabled()) {
        engine::Log::SetEnabled(true);
        // The sink captures this object, so the destructor has to remove it before lines goes
        // away. Each line is copied because a string_view does not own its characters.
        engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
            if (level == engine::LogLevel::Error) lines.emplace_back(line);
        });
    }
    ~ErrorCapture() {
        engine::Log::SetSink(nullptr);
        engine::Log::SetEnabled(m_wasEnabled);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
    std::vector<std::string> lines;

private:
    bool m_wasEnabled;
};

class PoolTest : public testsupport::EngineTest {
protected:
    // A template whose copies are objects named after it, each carrying a tally.
    PoolTemplate Template(const std::string& name) {
        // The builder holds the name and the tally by value and no pointer to the fixture, so a
        // pool can keep it and call it whenever it grows.
        return {name, [name, tally = m_tally] {
                    ++tally->built;
                    engine::SceneObject* copy = engine::CreateObject(name);
                    copy->AddComponent<Counted>(tally);
                    return copy;
                }};
    }

    // A snapshot in m_list order. After a reset, pointers taken earlier may only be compared, not
    // followed, since some then belong to destroyed copies.
    static std::vector<engine::SceneObject*> Copies(const TavObjectPool& pool) {
        std::vector<engine::SceneObject*> copies;
        for (const auto& copy : pool.m_list) copies.push_back(copy.Get());
        return copies;
    }

    static std::vector<std::string> ChildNames(engine::SceneObject& object) {
        std::vector<std::string> names;
        for (engine::Transform* child : object.GetTransform().Children())
            names.push_back(child->Object().Name());
        return names;
    }

    // A pool object that already holds `count` numbered children, as one filled ahead of time would.
    TavObjectPool* PoolOverChildren(int count) {
        engine::SceneObject* holder = engine::CreateObject("CoinPool");
        for (int i = 1; i <= count; ++i) {
            engine::SceneObject* child = Template("Coin").build();
            child->SetName("Coin-" + std::to_string(i));
            child->GetTransform().SetParent(&holder->GetTransform());
            child->SetActive(false);
        }
        // The children have to be in place first, because the pool gathers them as it is added. It
        // has no template at that moment, so gathering must not need one.
        TavObjectPool* pool = holder->AddComponent<TavObjectPool>();
        pool->m_prefab = Template("Coin");
        return pool;
    }

    // New for each test but not for each case in a table, so a test that loops over cases has to
    // compare differences.
    std::shared_ptr<Tally> m_tally = std::make_shared<Tally>();
};

}  // namespace pooltest

using namespace pooltest;

TEST_F(PoolTest, ANewPoolHoldsNumberedInactiveCopiesUnderItsOwnObject) {
    engine::SceneObject* parent = engine::CreateObject("Pools");
    TavObjectPool* pool = TavObjectPool::CreatePool(Template("Coin"), 3, &parent->GetTransform(), false);
    EXPECT_EQ(pool->Object().Name(), "CoinPool");
    EXPECT_EQ(pool->GetTransform().Parent(), &parent->GetTransform());
    EXPECT_EQ(ChildNames(pool->Object()), (std::vector<std::string>{"Coin-1", "Coin-2", "Coin-3"}));
    for (engine::SceneObject* copy : Copies(*pool)) EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_EQ(pool->m_count, 3);
    EXPECT_TRUE(pool->m_autoReturn);
    EXPECT_EQ(pool->m_step, 5);
}

TEST_F(PoolTest, AnAutoReturnPoolHandsOutInactiveCopiesAndGrowsWhenAllAreBusy) {
    struct Case {
        const char* label;
        int step;
        bool visual;
        size_t sizeAfter;
        size_t pickedIndex;
    };
    // With three busy copies, a step of 5 makes 8 and a step of 0 makes 4; both hand out the first
    // new one, at index 3. With m_visual set, nothing is built and the copy at index 0 comes back
    // although it is active.
    const Case cases[] = {
        {"grows by its step", 5, false, 8, 3},
        {"a step of 0 still grows by one", 0, false, 4, 3},
        {"visual reuses the first copy", 5, true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TavObjectPool* pool = TavObjectPool::CreatePool(Template("Coin"), 3, nullptr, false);
        pool->m_step = c.step;
        pool->m_visual = c.visual;
        for (int i = 0; i < 3; ++i) {
            // Get picks by the active flag but does not change it. Without the activation below,
            // the same copy would be handed out on every pass.
            engine::SceneObject* copy = pool->Get();
            ASSERT_EQ(copy, Copies(*pool)[static_cast<size_t>(i)]);
            EXPECT_FALSE(copy->ActiveSelf());  // activating is the caller's business
            copy->SetActive(true);
        }
        engine::SceneObject* extra = pool->Get();
        EXPECT_EQ(pool->m_list.size(), c.sizeAfter);
        EXPECT_EQ(pool->m_count, static_cast<int>(c.sizeAfter));
        EXPECT_EQ(pool->GetTransform().ChildCount(), static_cast<int>(c.sizeAfter));
        EXPECT_EQ(extra, Copies(*pool)[c.pickedIndex]);
        if (c.sizeAfter > 3) {
            EXPECT_EQ(extra->Name(), "Coin");  // grown copies keep their built name
        }
    }
}

TEST_F(PoolTest, CopiesAreRecycledWithoutBeingDestroyedOrRebuilt) {
    TavObjectPool* pool = TavObjectPool::CreatePool(Template("Coin"), 3, nullptr, false);
    // Taken once the three copies exist, so equality at the end means that 100 handouts neither
    // added nor lost an object.
    const size_t objects = engine.ObjectCount();
    for (int round = 0; round < 50; ++round) {
        engine::SceneObject* a = pool->Get();
        a->SetActive(true);
        engine::SceneObject* b = pool->Get();
        b->SetActive(true);
        EXPECT_NE(a, b);
        Frames(1);
        a->SetActive(false);  // handing a copy back is just deactivating it
        b->SetActive(false);
    }
    Frames(1);
    EXPECT_EQ(m_tally->built, 3);
    EXPECT_EQ(m_tally->destroyed, 0);
    EXPECT_EQ(engine.ObjectCount(), objects);

    pool->DisableAll();
    pool->Get()->SetActive(true);
    pool->DisableAll();
    for (engine::SceneObject* copy : Copies(*pool)) EXPECT_FALSE(copy->ActiveSelf());
}

TEST_F(PoolTest, ACopyInUseUnderAnInactiveParentStillCountsAsBusy) {
    engine::SceneObject* parent = engine::CreateObject("Hidden");
    TavObjectPool* pool = TavObjectPool::CreatePool(Template("Coin"), 2, &parent->GetTransform(), false);
    parent->SetActive(false);
    engine::SceneObject* first = pool->Get();
    first->SetActive(true);
    // The copy's own flag is on while the hierarchy's is off. A pool that judged by the hierarchy
    // would hand this copy out twice.
    EXPECT_FALSE(first->ActiveInHierarchy());
    EXPECT_NE(pool->Get(), first);
}

TEST_F(PoolTest, ReturningToAnAutoReturnPoolLeavesTheObjectAlone) {
    TavObjectPool* pool = TavObjectPool::CreatePool(Template("Coin"), 1, nullptr, false);
    engine::SceneObject* stranger = engine::CreateObject("Stranger");
    // Deactivating is the whole return in this mode, so Return must neither adopt nor deactivate
    // what it is given, and null is accepted.
    pool->Return(stranger);
    pool->Return(nullptr);
    EXPECT_EQ(stranger->GetTransform().Parent(), nullptr);
    EXPECT_TRUE(stranger->ActiveSelf());
    EXPECT_EQ(pool->m_list.size(), 1u);
}

TEST_F(PoolTest, ATakeOutPoolTakesCopiesBackUntilItIsFull) {
    TavObjectPool* pool = TavObjectPool::CreatePool(Template("Coin"), 2, nullptr, false);
    pool->m_autoReturn = false;

    engine::SceneObject* third = Template("Coin").build();
    // Taken while the object lives, because the raw pointer cannot tell whether it has been
    // destroyed; the reference then tests false.
    const engine::Ref<engine::SceneObject> thirdRef = third->SelfRef();
    pool->Return(third);
    EXPECT_EQ(third->GetTransform().Parent(), nullptr);
    Frames(1);
    EXPECT_FALSE(thirdRef);
    EXPECT_EQ(m_tally->destroyed, 1);

    engine::SceneObject* taken = pool->Get();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(pool->m_list.size(), 1u);
    taken->GetTransform().SetParent(nullptr);
    taken->SetActive(true);
    pool->Return(taken);
    pool->Return(taken);  // a second return must not let it be handed out twice
    EXPECT_EQ(Copies(*pool).size(), 2u);
    EXPECT_EQ(Copies(*pool)[1], taken);
    EXPECT_EQ(taken->GetTransform().Parent(), &pool->GetTransform());
    EXPECT_FALSE(taken->ActiveSelf());
    Frames(1);
    // The list was already full at the second return, so treating the copy as surplus would have
    // destroyed one the pool still holds.
    EXPECT_EQ(m_tally->destroyed, 1);
}

TEST_F(PoolTest, AnEmptyTakeOutPoolGrowsByItsStepOrHasNothingToGive) {
    TavObjectPool* pool = TavObjectPool::CreatePool(Template("Coin"), 1, nullptr, false);
    pool->m_autoReturn = false;
    pool->m_step = 2;
    // This empties the pool of one. The next call builds two, gives one away and leaves one, while
    // the capacity goes from 1 to 3.
    ASSERT_NE(pool->Get(), nullptr);
    ASSERT_NE(pool->Get(), nullptr);  // grown by two
    EXPECT_EQ(pool->m_count, 3);
    EXPECT_EQ(pool->m_list.size(), 1u);

    pool->m_step = 0;
    ASSERT_NE(pool->Get(), nullptr);
    // With a step of 0 this mode gives null, where an auto-return pool still grows by one.
    EXPECT_EQ(pool->Get(), nullptr);
    EXPECT_EQ(m_tally->built, 3);
}

TEST_F(PoolTest, ResettingAPoolDestroysCopiesFromTheFront) {
    struct Case {
        const char* label;
        int count;
        bool clear;
        size_t keptFromIndex;  // the old copies from this index on survive
        int built;             // copies made by the reset
    };
    // Starting from five copies, shrinking to 2 destroys 5 - 2 = 3 from the front and keeps old
    // indices 3 and 4, growing to 7 builds two, and clearing destroys all five and builds two. A
    // capacity of -1 empties the pool, yet m_count keeps the -1.
    const Case cases[] = {
        {"clearing", 2, true, 5, 2},
        {"shrinking", 2, false, 3, 0},
        {"growing", 7, false, 0, 2},
        {"a negative capacity", -1, false, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TavObjectPool* pool = TavObjectPool::CreatePool(Template("Coin"), 5, nullptr, false);
        const std::vector<engine::SceneObject*> before = Copies(*pool);
        const int builtBefore = m_tally->built;
        const int destroyedBefore = m_tally->destroyed;
        pool->ResetPool(c.count, c.clear);
        Frames(1);

        const std::vector<engine::SceneObject*> after = Copies(*pool);
        const int held = std::max(c.count, 0);
        ASSERT_EQ(after.size(), static_cast<size_t>(held));
        EXPECT_EQ(pool->m_count, c.count);
        EXPECT_EQ(pool->GetTransform().ChildCount(), held);
        EXPECT_EQ(m_tally->built - builtBefore, c.built);
        EXPECT_EQ(m_tally->destroyed - destroyedBefore, static_cast<int>(c.keptFromIndex));
        for (size_t i = c.keptFromIndex; i < before.size(); ++i)
            EXPECT_EQ(after[i - c.keptFromIndex], before[i]);
    }
}

TEST_F(PoolTest, SettingUpFitsTheChildrenFoundToTheCapacity) {
    TavObjectPool* pool = PoolOverChildren(5);
    ASSERT_EQ(pool->m_list.size(), 5u);  // copies made ahead are found again when the pool wakes
    pool->m_count = 3;
    pool->SetUpPool(false);
    // Trimmed children leave the parent at once, without waiting for the frame to end.
    EXPECT_EQ(ChildNames(pool->Object()), (std::vector<std::string>{"Coin-3", "Coin-4", "Coin-5"}));
    EXPECT_EQ(Copies(*pool).size(), 3u);

    pool->m_count = 4;
    pool->SetUpPool(false);
    // A new copy is numbered by its place, here the fourth, so the name Coin-4 appears twice.
    EXPECT_EQ(ChildNames(pool->Object()), (std::vector<std::string>{"Coin-3", "Coin-4", "Coin-5", "Coin-4"}));

    pool->m_count = 2;
    pool->CreatePool();  // rebuilds everything
    EXPECT_EQ(ChildNames(pool->Object()), (std::vector<std::string>{"Coin-1", "Coin-2"}));
    Frames(1);
    // Two went when 5 were trimmed to 3, then all four in the rebuild.
    EXPECT_EQ(m_tally->destroyed, 6);

    pool->m_count = -3;
    pool->SetUpPool(false);
    EXPECT_EQ(pool->GetTransform().ChildCount(), 0);
}

TEST_F(PoolTest, SetUpPoolWithATemplateAddsToWhatIsThere) {
    TavObjectPool* pool = PoolOverChildren(2);
    // This overload adds two copies whatever is there and sets the capacity to 2, so the list ends
    // up longer than m_count. The added copies keep their built names.
    pool->SetUpPool(Template("Gem"), 2);
    EXPECT_EQ(ChildNames(pool->Object()), (std::vector<std::string>{"Coin-1", "Coin-2", "Gem", "Gem"}));
    EXPECT_EQ(pool->m_count, 2);
    EXPECT_EQ(pool->m_list.size(), 4u);
}

TEST_F(PoolTest, CopiesDestroyedElsewhereAreForgotten) {
    TavObjectPool* pool = TavObjectPool::CreatePool(Template("Coin"), 2, nullptr, false);
    engine::SceneObject* doomed = pool->Get();
    engine::Destroy(doomed);
    // The doomed copy is inactive and stays until the frame ends, so the pool must notice the
    // pending destruction to skip it.
    engine::SceneObject* next = pool->Get();
    EXPECT_NE(next, doomed);
    Frames(1);
    EXPECT_EQ(pool->Get(), next);
    EXPECT_EQ(pool->m_list.size(), 1u);
}

TEST_F(PoolTest, APoolWithoutAWorkingTemplateGivesNothingAndSaysSo) {
    ErrorCapture errors;
    struct Case {
        const char* label;
        PoolTemplate prefab;
    };
    // A missing builder must not be called, and one that returns null must not leave an empty
    // entry in the list.
    const Case cases[] = {
        {"no builder", {"Ghost", nullptr}},
        {"a builder that fails", {"Ghost", [] { return static_cast<engine::SceneObject*>(nullptr); }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        errors.lines.clear();
        TavObjectPool* pool = TavObjectPool::CreatePool(c.prefab, 2, nullptr, false);
        EXPECT_EQ(pool->m_list.size(), 0u);
        EXPECT_EQ(pool->Get(), nullptr);
        EXPECT_FALSE(errors.lines.empty());
        for (const std::string& line : errors.lines)
            EXPECT_NE(line.find("[Pool]"), std::string::npos) << line;
    }
}

TEST_F(PoolTest, ACategoryPoolHandsOutCopiesByTemplateName) {
    engine::SceneObject* holder = engine::CreateObject("Pickups");
    TavCategoryPool* category = holder->AddComponent<TavCategoryPool>();
    category->m_prefabs = {Template("Coin"), Template("Gem")};
    // Two copies per pool, a step of 3 and no auto return, which the checks below read back from
    // the gem pool.
    category->m_poolSettings = {2, 3, false, false};
    category->CreatePools();
    EXPECT_EQ(ChildNames(*holder), (std::vector<std::string>{"CoinPool", "GemPool"}));

    engine::SceneObject* gem = category->Get("Gem");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->Name(), "Gem-1");
    TavObjectPool* gems = category->m_pools.at("Gem").Get();
    EXPECT_FALSE(gems->m_autoReturn);
    EXPECT_EQ(gems->m_step, 3);
    EXPECT_EQ(gems->m_list.size(), 1u);
    category->Return("Gem", gem);
    EXPECT_EQ(gems->m_list.size(), 2u);

    ErrorCapture errors;
    EXPECT_EQ(category->Get("Star"), nullptr);
    category->Return("Star", gem);
    EXPECT_EQ(errors.lines.size(), 2u);

    // Making the pools again replaces the old ones, which go at the end of the frame.
    category->CreatePools();
    Frames(1);
    EXPECT_EQ(holder->GetTransform().ChildCount(), 2);
    ASSERT_NE(category->Get("Coin"), nullptr);
}

TEST_F(PoolTest, ACategoryPoolFindsItsChildPoolsWhenItIsCreated) {
    engine::SceneObject* holder = engine::CreateObject("Pickups");
    for (const char* name : {"Coin", "Gem", "Coin"}) {
        // The child pools come before the category component, which looks for them as it is added.
        TavObjectPool* pool = TavObjectPool::CreatePool(Template(name), 1, &holder->GetTransform(), false);
        // A step of 0 marks the gem pool, so the last check shows that its settings are kept.
        // Comparing with a std::string compares characters, not addresses.
        pool->m_step = name == std::string("Gem") ? 0 : 5;
    }
    // A child without a pool is passed over and adds no error to the count below.
    engine::CreateObject("Loose", &holder->GetTransform());
    ErrorCapture errors;
    TavCategoryPool* category = holder->AddComponent<TavCategoryPool>();
    EXPECT_EQ(category->m_pools.size(), 2u);
    EXPECT_EQ(errors.lines.size(), 1u);  // the second pool of coins is left out
    // Of two pools for one name, the first child wins.
    EXPECT_EQ(category->m_pools.at("Coin").Get(),
              holder->GetTransform().GetChild(0)->Object().GetComponent<TavObjectPool>());
    EXPECT_EQ(category->m_pools.at("Gem")->m_step, 0);
}
