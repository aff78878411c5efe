#pragma once
// One result a StatFunc can draw, with the weight it has right after a pick, the weight it moves to, and
// the windows (in time and in draws) over which it moves.

#include <utility>

template <class T> class StatResult {
public:
    T m_value{};
    float m_fWeight = 1;     // weight right after the result was picked
    float m_fWeightEnd = 1;  // weight once the window has passed
    float m_fMinTime = 0;    // time window in tenths of a second since the last pick
    float m_fMaxTime = 0;
    int m_nMinTest = 0;  // window in draws since the last pick
    int m_nMaxTest = 0;
    bool m_bInvalidResult = false;  // never drawn while set

    // Stores all seven settings at once.
    void Set(T value, float fWeight, float fWeightEnd, float fMinTime, float fMaxTime, int nMinTest,
             int nMaxTest) {
        m_value = std::move(value);
        m_fWeight = fWeight;
        m_fWeightEnd = fWeightEnd;
        m_fMinTime = fMinTime;
        m_fMaxTime = fMaxTime;
        m_nMinTest = nMinTest;
        m_nMaxTest = nMaxTest;
    }
};
