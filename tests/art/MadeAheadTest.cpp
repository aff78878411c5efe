// Art made ahead on worker threads: every result reaches the main thread once and unchanged, a failing
// recipe fails where its result is taken, and the game's sounds come out the same as made in place.

#include "art/MadeAhead.h"
#include "art/Sounds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::function<std::string()>> NumberedJobs(int count) {
    std::vector<std::function<std::string()>> jobs;
    for (int i = 0; i < count; ++i) jobs.push_back([i] { return "result " + std::to_string(i); });
    return jobs;
}

TEST(MadeAhead, EveryResultIsTakenOnceWhateverTheWorkersAndTheOrderOfAsking) {
    for (const int workers : {1, 2, 3, 8}) {
        SCOPED_TRACE(workers);
        Art::MadeAhead<std::string> ahead(NumberedJobs(12), workers);
        ASSERT_EQ(ahead.Size(), 12u);
        for (const size_t index : {11u, 0u, 5u, 6u}) {
            std::string result;
            ASSERT_TRUE(ahead.Take(index, result));
            EXPECT_EQ(result, "result " + std::to_string(index));
            std::string again = "untouched";
            EXPECT_FALSE(ahead.Take(index, again)) << "taken already";
            EXPECT_EQ(again, "untouched");
        }
        std::string none = "untouched";
        EXPECT_FALSE(ahead.Take(12, none)) << "no such job";
        EXPECT_EQ(none, "untouched");
    }  // leaving results untaken is fine: the workers are joined
}

TEST(MadeAhead, AFailingRecipeFailsWhereItsResultIsTakenAndSparesTheOthers) {
    std::vector<std::function<int()>> jobs = {[] { return 1; }, []() -> int { throw std::runtime_error("no"); },
                                              [] { return 3; }};
    Art::MadeAhead<int> ahead(std::move(jobs), 2);
    int value = 0;
    EXPECT_THROW(ahead.Take(1, value), std::runtime_error);
    ASSERT_TRUE(ahead.Take(2, value));
    EXPECT_EQ(value, 3);
    ASSERT_TRUE(ahead.Take(0, value));
    EXPECT_EQ(value, 1);
}

TEST(MadeAhead, GoingAwayWhileJobsStillRunWaitsForThem) {
    std::atomic<int> finished{0};
    {
        std::vector<std::function<int()>> jobs;
        for (int i = 0; i < 6; ++i) {
            jobs.push_back([&finished] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return ++finished;
            });
        }
        Art::MadeAhead<int> ahead(std::move(jobs), 2);
    }
    EXPECT_EQ(finished.load(), 6);
}

TEST(MadeAhead, TheGameSoundsSynthesisedAheadAreTheOnesMadeInPlace) {
    Tav::SynthesiseAhead();
    Tav::SynthesiseAhead();  // once per run: a second call changes nothing
    for (const Tav::SoundRecipe& recipe : Tav::SoundRecipes()) {
        SCOPED_TRACE(recipe.name);
        EXPECT_EQ(Tav::MakeSoundSamples(recipe.name), recipe.make()) << "taken from the worker";
        EXPECT_EQ(Tav::MakeSoundSamples(recipe.name), recipe.make()) << "made in place afterwards";
    }
}

}  // namespace
