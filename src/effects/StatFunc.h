#pragma once
// A weighted random picker whose results grow more (or less) likely the longer they have not come up,
// measured in time since their last pick, in draws since it, or both.

#include "effects/StatResult.h"

#include <engine/core/Random.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

template <class T> class StatFunc {
public:
    // What moves a result's weight away from its value right after a pick.
    enum class STAT_TYPE { STAT_NORMAL = 0, STAT_TIME = 1, STAT_TEST = 2, STAT_COMBO = 3 };
    // The easing of the weight across a window.
    enum class STAT_FUNC { FUNC_LINEAR = 0, FUNC_SMOOTH = 1, FUNC_INV_COS = 2, FUNC_SIN = 3 };
    // The clock in 100-nanosecond ticks.
    using Clock = std::function<int64_t()>;

    static constexpr int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr double TICKS_TO_TENTHS = 0.000001;  // ticks to tenths of a second

    STAT_TYPE m_nType = STAT_TYPE::STAT_NORMAL;
    STAT_FUNC m_nTimeInterpolation = STAT_FUNC::FUNC_LINEAR;
    STAT_FUNC m_nStepsInterpolation = STAT_FUNC::FUNC_LINEAR;
    std::vector<StatResult<T>> m_results;
    std::vector<int64_t> m_ts;  // per result: the clock at its last pick, or when it was added
    std::vector<int64_t> m_sc;  // per result: draws since its last pick

    void SetType(STAT_TYPE type) { m_nType = type; }
    void SetTimeInterpolationFunction(STAT_FUNC func) { m_nTimeInterpolation = func; }
    void SetStepsInterpolationFunction(STAT_FUNC func) { m_nStepsInterpolation = func; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }  // nullptr: the steady system clock

    // Appends a result as if it had just been picked.
    void AddResult(const StatResult<T>& res) {
        SyncLists(Now());
        m_results.push_back(res);
        m_ts.push_back(Now());
        m_sc.push_back(0);
    }

    void Clear() {
        m_results.clear();
        m_ts.clear();
        m_sc.clear();
    }

    int GetResultCount() const { return static_cast<int>(m_results.size()); }

    // Null when out of range; valid until results are added or cleared.
    StatResult<T>* GetResult(int i) {
        return i >= 0 && i < GetResultCount() ? &m_results[static_cast<size_t>(i)] : nullptr;
    }

    // The weight result i would be drawn with now; 0 when out of range or invalid.
    float GetCurrentWeight(int i) const {
        if (i < 0 || i >= GetResultCount()) return 0;
        const size_t at = static_cast<size_t>(i);
        const int64_t since = at < m_ts.size() ? m_ts[at] : Now();
        const int64_t draws = at < m_sc.size() ? m_sc[at] : 0;
        return Weight(m_results[at], since, draws, Now());
    }

    // Draws one result and marks it picked; null when there are none. Valid until results are added or
    // cleared.
    StatResult<T>* TestStat() {
        if (m_results.empty()) return nullptr;
        const int64_t now = Now();
        SyncLists(now);
        std::vector<float> weights(m_results.size());
        float sum = 0;
        for (size_t i = 0; i < m_results.size(); ++i) {
            weights[i] = Weight(m_results[i], m_ts[i], m_sc[i], now);
            // A plain picker counts draws of valid results only; the others count every result.
            if (m_nType != STAT_TYPE::STAT_NORMAL || !m_results[i].m_bInvalidResult) ++m_sc[i];
            sum += weights[i];
        }
        float r = engine::Random::Value() * sum;
        for (size_t i = 0; i < m_results.size(); ++i) {
            r -= weights[i];
            if (r <= 0 && weights[i] > 0) return Pick(i, now);
        }
        // Rounding can leave a sliver of r after the walk; a result with weight is still preferred then.
        for (size_t i = m_results.size(); i-- > 0;) {
            if (weights[i] > 0) return Pick(i, now);
        }
        return Pick(m_results.size() - 1, now);
    }

    // The steady system clock in 100-nanosecond ticks.
    static int64_t SystemTicks() {
        const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, TICKS_PER_SECOND>>>(
                   elapsed)
            .count();
    }

private:
    int64_t Now() const { return m_clock ? m_clock() : SystemTicks(); }

    // Results pushed straight into m_results get their clock and draw entries here.
    void SyncLists(int64_t now) {
        m_ts.resize(m_results.size(), now);
        m_sc.resize(m_results.size(), 0);
    }

    StatResult<T>* Pick(size_t i, int64_t now) {
        m_ts[i] = now;
        m_sc[i] = 0;
        return &m_results[i];
    }

    // The weight moved the fraction f across its window by the easing func; unknown easings leave it.
    static float Eased(const StatResult<T>& res, float f, STAT_FUNC func) {
        float s = 0;
        switch (func) {
        case STAT_FUNC::FUNC_LINEAR: s = f; break;
        case STAT_FUNC::FUNC_SMOOTH: s = f * f * (3 - 2 * f); break;
        case STAT_FUNC::FUNC_INV_COS: s = 1 - std::cos(f * std::numbers::pi_v<float> / 2); break;
        case STAT_FUNC::FUNC_SIN: s = std::sin(f * std::numbers::pi_v<float> / 2); break;
        default: return res.m_fWeight;
        }
        return res.m_fWeight * (1 - s) + res.m_fWeightEnd * s;
    }

    // Invalid results weigh 0, so the draw never lands on them.
    float Weight(const StatResult<T>& res, int64_t since, int64_t draws, int64_t now) const {
        if (res.m_bInvalidResult) return 0;
        float w = res.m_fWeight;
        if (m_nType == STAT_TYPE::STAT_NORMAL) return w;
        const bool byTime = m_nType == STAT_TYPE::STAT_TIME || m_nType == STAT_TYPE::STAT_COMBO;
        const bool byDraws = m_nType == STAT_TYPE::STAT_TEST || m_nType == STAT_TYPE::STAT_COMBO;
        if (byTime && now >= since) {
            const double d = static_cast<double>(now - since) * TICKS_TO_TENTHS;
            if (d >= res.m_fMaxTime) {
                w = res.m_fWeightEnd;
            } else if (d >= res.m_fMinTime) {
                const float f = static_cast<float>((d - res.m_fMinTime) / (res.m_fMaxTime - res.m_fMinTime));
                w = Eased(res, f, m_nTimeInterpolation);
            }
        }
        if (byDraws) {
            if (draws >= res.m_nMaxTest) {
                w = res.m_fWeightEnd;
            } else if (draws >= res.m_nMinTest) {
                const float f = static_cast<float>(draws - res.m_nMinTest) /
                                static_cast<float>(static_cast<int64_t>(res.m_nMaxTest) - res.m_nMinTest);
                const float e = Eased(res, f, m_nStepsInterpolation);
                w = res.m_fWeightEnd > res.m_fWeight ? std::max(e, w) : std::min(e, w);
            }
        }
        return w;
    }

    Clock m_clock;
};
