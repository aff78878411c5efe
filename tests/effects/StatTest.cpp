/*
 * Checks a bounded value type and a weighted random picker whose weights can change with the time
 * or the number of draws since a result was last picked. The picker tests run on a seeded random
 * source and a clock that is a plain member variable, so elapsed time is whatever a test adds to
 * it. Tests either read a current weight directly or count many draws. A result's time starts when
 * it is added and starts over when it is picked, so the clock has to be moved after AddResult.
 */
#include "effects/EntityStat.h"
#include "effects/StatFunc.h"
#include "effects/StatResult.h"

#include <engine/core/Random.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Picker = StatFunc<std::string>;
using Type = Picker::STAT_TYPE;
using Func = Picker::STAT_FUNC;

// Time windows of results are given in tenths of a second while the clock counts ticks; this
// converts between them.
constexpr int64_t TICKS_PER_TENTH = Picker::TICKS_PER_SECOND / 10;

StatResult<std::string> Result(const std::string& value, float weight, float weightEnd = 1, float minTime = 0,
                               float maxTime = 0, int minTest = 0, int maxTest = 0) {
    StatResult<std::string> result;
    result.Set(value, weight, weightEnd, minTime, maxTime, minTest, maxTest);
    return result;
}

// A picker on a clock the test moves by hand, drawing from a seeded random source.
class StatFuncTest : public ::testing::Test {
protected:
    // The clock function reads the fixture's own member through this, so a change to now takes
    // effect at the next call to the picker.
    StatFuncTest() {
        engine::Random::Seed(20240301);
        picker.SetClock([this] { return now; });
    }
    // Ends the fixed sequence, so that tests running later in the same process do not inherit it.
    ~StatFuncTest() override { engine::Random::Reseed(); }

    // How often each value comes up in n draws.
    std::vector<int> Draw(int n) {
        // One slot per result, in the order they were added. The slot is found by pointer distance
        // from the first result, which needs the results to lie side by side and the picked
        // pointer to refer into that storage. Draws that pick nothing are not counted, so the sum
        // can be less than n.
        std::vector<int> counts(static_cast<size_t>(picker.GetResultCount()), 0);
        for (int i = 0; i < n; ++i) {
            const StatResult<std::string>* picked = picker.TestStat();
            if (!picked) continue;
            ++counts[static_cast<size_t>(picked - picker.GetResult(0))];
        }
        return counts;
    }

    int64_t now = 1'000'000'000;
    Picker picker;
};

}  // namespace

TEST(EntityStat, ArithmeticStaysWithinTheBounds) {
    struct Case {
        const char* label;
        EntityStat start;
        std::function<void(EntityStat&)> change;
        float expected;
        bool atMax;
        bool atMin;
    };
    // The starting values are minimum, maximum and current. Reset takes a share of the maximum:
    // 0.25 of 8 is 2, and 1.5 of 8 is 12, which stays above the maximum and still counts as having
    // reached it.
    const Case cases[] = {
        {"adding past the maximum", {0, 10, 5}, [](EntityStat& s) { s.Add(7); }, 10, true, false},
        {"taking below the minimum", {0, 10, 5}, [](EntityStat& s) { s.Minus(20); }, 0, false, true},
        {"a step inside the bounds", {0, 10, 5}, [](EntityStat& s) { s.Minus(2.5f); }, 2.5f, false, false},
        {"a negative minimum reached", {-5, 5, 0}, [](EntityStat& s) { s.Minus(9); }, -5, false, true},
        {"a positive minimum reached", {1, 5, 3}, [](EntityStat& s) { s.Minus(9); }, 1, false, false},
        {"reset to a share of the maximum",
         {0, 8, 1},
         [](EntityStat& s) { s.Reset(0.25f); },
         2,
         false,
         false},
        {"reset is not clamped", {0, 8, 1}, [](EntityStat& s) { s.Reset(1.5f); }, 12, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Works on a copy, as the table is const.
        EntityStat stat = c.start;
        c.change(stat);
        EXPECT_FLOAT_EQ(stat.m_fCurrValue, c.expected);
        EXPECT_EQ(stat.IsReachMax(), c.atMax);
        EXPECT_EQ(stat.IsReachMin(), c.atMin);
    }
}

TEST(EntityStat, SumsAndFloorsActOnEveryField) {
    EntityStat sum = EntityStat(1, 2.5f, -1.5f) + EntityStat(0.25f, 4, 3);
    EXPECT_FLOAT_EQ(sum.m_fMinValue, 1.25f);
    EXPECT_FLOAT_EQ(sum.m_fMaxValue, 6.5f);
    EXPECT_FLOAT_EQ(sum.m_fCurrValue, 1.5f);
    EntityStat floored(-1.5f, 6.5f, 2.99f);
    // Floors towards negative infinity: -1.5 becomes -2, where cutting off the fraction would give
    // -1.
    floored.FloorValue();
    EXPECT_FLOAT_EQ(floored.m_fMinValue, -2);
    EXPECT_FLOAT_EQ(floored.m_fMaxValue, 6);
    EXPECT_FLOAT_EQ(floored.m_fCurrValue, 2);
}

TEST(EntityStat, RandomValuesFallBetweenTheBoundsAndRepeatWithTheSeed) {
    const EntityStat stat(-2, 3, 0);
    engine::Random::Seed(7);
    std::vector<float> first;
    for (int i = 0; i < 200; ++i) {
        first.push_back(stat.RandomValue());
        EXPECT_GE(first.back(), -2);
        EXPECT_LE(first.back(), 3);
    }
    // The same seed has to give the same 200 values again, compared for exact equality. With no
    // fixture here, the test must reseed the shared source itself at the end.
    engine::Random::Seed(7);
    for (float value : first) EXPECT_EQ(stat.RandomValue(), value);
    engine::Random::Reseed();
}

TEST_F(StatFuncTest, APlainPickerDrawsInProportionToTheWeights) {
    // An empty picker yields null, not a default result.
    EXPECT_EQ(picker.TestStat(), nullptr);

    picker.AddResult(Result("first", 1));
    picker.AddResult(Result("never", 0));
    EXPECT_EQ(Draw(500), (std::vector<int>{500, 0}));

    picker.Clear();
    picker.AddResult(Result("rare", 1));
    picker.AddResult(Result("common", 3));
    StatResult<std::string> invalid = Result("excluded", 50);
    invalid.m_bInvalidResult = true;
    picker.AddResult(invalid);
    // The valid weights 1 and 3 share 4000 draws as 1000 to 3000. The excluded result would take
    // most of the draws if its weight of 50 entered the total. The tolerance of 120 is a little
    // over four standard deviations, about 27 draws each.
    const std::vector<int> counts = Draw(4000);
    EXPECT_EQ(counts[2], 0);
    EXPECT_NEAR(counts[0], 1000, 120);
    EXPECT_NEAR(counts[1], 3000, 120);
}

TEST_F(StatFuncTest, WithNoWeightAnywhereTheLastResultIsPicked) {
    for (Type type : {Type::STAT_NORMAL, Type::STAT_TIME, Type::STAT_TEST, Type::STAT_COMBO}) {
        SCOPED_TRACE(static_cast<int>(type));
        picker.Clear();
        picker.SetType(type);
        // Start and end weight are both 0, so neither time nor draws can lift the total above 0 in
        // any of the picker types.
        picker.AddResult(Result("a", 0, 0, 0, 10, 0, 5));
        picker.AddResult(Result("b", 0, 0, 0, 10, 0, 5));
        picker.AddResult(Result("last", 0, 0, 0, 10, 0, 5));
        EXPECT_EQ(Draw(20), (std::vector<int>{0, 0, 20}));
    }
}

TEST_F(StatFuncTest, TimeSinceTheLastPickEasesTheWeightAcrossTheWindow) {
    struct Case {
        Func func;
        float tenths;  // since the last pick
        float weight;
    };
    // The window runs from 0 to 10 tenths and the weight from 0 to 1, so the weight is the eased
    // fraction itself. A quarter of the way, the smooth curve gives 3 * 0.0625 - 2 * 0.015625 =
    // 0.15625. At 25 tenths the fraction is held at 1, and an unknown function gives 0.
    const Case cases[] = {
        {Func::FUNC_LINEAR, 5, 0.5f},
        {Func::FUNC_LINEAR, 2.5f, 0.25f},
        {Func::FUNC_SMOOTH, 5, 0.5f},
        {Func::FUNC_SMOOTH, 2.5f, 0.15625f},
        {Func::FUNC_INV_COS, 5, 1 - std::cos(3.14159265f / 4)},
        {Func::FUNC_SIN, 5, std::sin(3.14159265f / 4)},
        {Func::FUNC_SIN, 0, 0},
        {Func::FUNC_SIN, 10, 1},
        {Func::FUNC_LINEAR, 25, 1},
        {static_cast<Func>(7), 5, 0},
    };
    picker.SetType(Type::STAT_TIME);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.func)) + " at " + std::to_string(c.tenths));
        picker.Clear();
        picker.SetTimeInterpolationFunction(c.func);
        const int64_t added = now;
        picker.AddResult(Result("rising", 0, 1, 0, 10));
        now = added + static_cast<int64_t>(c.tenths * TICKS_PER_TENTH);
        EXPECT_NEAR(picker.GetCurrentWeight(0), c.weight, 1e-5f);
    }
}

TEST_F(StatFuncTest, APickRestartsTheTimeWindowAndAClockGoingBackChangesNothing) {
    picker.SetType(Type::STAT_TIME);
    picker.AddResult(Result("late", 0.5f, 4, 10, 20));
    now += 5 * TICKS_PER_TENTH;  // before the window: the weight right after a pick
    EXPECT_FLOAT_EQ(picker.GetCurrentWeight(0), 0.5f);
    now += 10 * TICKS_PER_TENTH;
    // 15 tenths is halfway through the window from 10 to 20, so the weight is 0.5 + 0.5 * (4 -
    // 0.5) = 2.25.
    EXPECT_FLOAT_EQ(picker.GetCurrentWeight(0), 2.25f);
    ASSERT_NE(picker.TestStat(), nullptr);
    EXPECT_FLOAT_EQ(picker.GetCurrentWeight(0), 0.5f);
    // The clock now lies before the last pick, and the negative elapsed time must count as the
    // start of the window.
    now -= 100 * TICKS_PER_TENTH;
    EXPECT_FLOAT_EQ(picker.GetCurrentWeight(0), 0.5f);
}

TEST_F(StatFuncTest, DrawsWithoutAPickRaiseAResultUntilItComesUp) {
    picker.SetType(Type::STAT_TEST);
    picker.AddResult(Result("steady", 1, 1));
    picker.AddResult(Result("patient", 0, 1, 0, 0, 2, 6));
    // The weight rises between 2 and 6 draws without a pick. After three such draws it is (3 - 2)
    // / (6 - 2) = 0.25. Up to the third draw it is 0, so "steady" is certain to win; the fourth
    // draw is not made here because either could.
    const float expected[] = {0, 0, 0, 0.25f};  // before draws 1 to 4
    for (int draw = 0; draw < 4; ++draw) {
        SCOPED_TRACE(draw);
        EXPECT_FLOAT_EQ(picker.GetCurrentWeight(1), expected[draw]);
        if (draw < 3) {
            const StatResult<std::string>* picked = picker.TestStat();
            ASSERT_NE(picked, nullptr);
            EXPECT_EQ(picked->m_value, "steady");
        }
    }
    // m_sc holds, for each result, the draws since it was last picked. Setting it by hand jumps to
    // the end of the window.
    picker.m_sc[1] = 6;
    EXPECT_FLOAT_EQ(picker.GetCurrentWeight(1), 1);
    // From the end of the window on, both weigh 1: "patient" comes up within a few draws and starts over.
    int draws = 0;
    while (picker.TestStat()->m_value != "patient" && draws < 100) ++draws;
    EXPECT_LT(draws, 100);
    EXPECT_EQ(picker.m_sc[1], 0);
    EXPECT_FLOAT_EQ(picker.GetCurrentWeight(1), 0);
}

TEST_F(StatFuncTest, ACombinedPickerTakesTheWindowFurtherTowardTheEndWeight) {
    struct Case {
        const char* label;
        float weight, weightEnd;
        int draws;
        float expected;
    };
    // Half a second into a one-second time window; draws in a window of 0 to 4.
    const Case cases[] = {
        {"rising, time ahead", 0, 1, 1, 0.5f},   {"rising, draws ahead", 0, 1, 3, 0.75f},
        {"falling, time ahead", 1, 0, 1, 0.5f},  {"falling, draws ahead", 1, 0, 3, 0.25f},
        {"draws past their window", 1, 0, 4, 0},
    };
    picker.SetType(Type::STAT_COMBO);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        picker.Clear();
        picker.AddResult(Result("x", c.weight, c.weightEnd, 0, 10, 0, 4));
        now += 5 * TICKS_PER_TENTH;
        // Set after AddResult, which gives the result its entry in m_sc.
        picker.m_sc[0] = c.draws;
        EXPECT_FLOAT_EQ(picker.GetCurrentWeight(0), c.expected);
    }
}

TEST_F(StatFuncTest, InvalidResultsAreNeverDrawnButStillCountDraws) {
    picker.SetType(Type::STAT_TEST);
    StatResult<std::string> invalid = Result("off", 1, 1);
    invalid.m_bInvalidResult = true;
    picker.AddResult(invalid);
    picker.AddResult(Result("on", 1, 1));
    EXPECT_EQ(Draw(50), (std::vector<int>{0, 50}));
    // Each of the 50 draws went to "on", and the excluded result still counted all of them as
    // draws without a pick.
    EXPECT_EQ(picker.m_sc[0], 50);
    EXPECT_EQ(picker.GetCurrentWeight(0), 0);
}
