/*
 * Holds a value with its two bounds. Only Add and Minus clamp by themselves, so after Init, Reset
 * or operator+ the current value may lie outside the bounds until Clamp runs.
 */
#include "effects/EntityStat.h"

#include <engine/core/Random.h>

#include <cmath>

EntityStat::EntityStat(float fMin, float fMax, float fCurr)
    : m_fMinValue(fMin), m_fMaxValue(fMax), m_fCurrValue(fCurr) {}

void EntityStat::Init(float fMin, float fMax, float fCurr) {
    m_fMinValue = fMin;
    m_fMaxValue = fMax;
    m_fCurrValue = fCurr;
}

// fPercent is a fraction: with a maximum of 200, 0.25 gives 50. The minimum is not consulted.
void EntityStat::Reset(float fPercent) { m_fCurrValue = m_fMaxValue * fPercent; }

EntityStat EntityStat::operator+(const EntityStat& other) const {
    return EntityStat(m_fMinValue + other.m_fMinValue, m_fMaxValue + other.m_fMaxValue,
                      m_fCurrValue + other.m_fCurrValue);
}

void EntityStat::Clamp() {
    if (m_fCurrValue < m_fMinValue) {
        m_fCurrValue = m_fMinValue;
    } else if (m_fCurrValue > m_fMaxValue) {
        m_fCurrValue = m_fMaxValue;
    }
}

void EntityStat::FloorValue() {
    m_fMinValue = std::floor(m_fMinValue);
    m_fMaxValue = std::floor(m_fMaxValue);
    m_fCurrValue = std::floor(m_fCurrValue);
}

void EntityStat::Add(float v) {
    m_fCurrValue += v;
    Clamp();
}

void EntityStat::Minus(float v) {
    m_fCurrValue -= v;
    Clamp();
}

bool EntityStat::IsReachMax() const { return m_fCurrValue >= m_fMaxValue; }

// Both tests must hold: with a minimum and current value of 1 this is false, as 1 is above 0.
bool EntityStat::IsReachMin() const { return m_fCurrValue <= m_fMinValue && m_fCurrValue <= 0; }

float EntityStat::RandomValue() const {
    return m_fMinValue + (m_fMaxValue - m_fMinValue) * engine::Random::Value();
}
