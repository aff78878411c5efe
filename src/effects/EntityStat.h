#pragma once
// A bounded tuning value: a minimum, a maximum and a current value kept between them by its arithmetic.

class EntityStat {
public:
    float m_fMinValue = 0;   // lower bound
    float m_fMaxValue = 0;   // upper bound
    float m_fCurrValue = 0;  // the value itself

    EntityStat() = default;
    EntityStat(float fMin, float fMax, float fCurr);

    void Init(float fMin, float fMax, float fCurr);       // sets all three, unclamped
    void Reset(float fPercent);                           // current = maximum × fPercent
    EntityStat operator+(const EntityStat& other) const;  // each of the three fields added
    void Clamp();                                         // current into [minimum, maximum]
    void FloorValue();                                    // each field rounded down
    void Add(float v);                                    // current + v, then clamped
    void Minus(float v);                                  // current − v, then clamped
    bool IsReachMax() const;                              // current ≥ maximum
    bool IsReachMin() const;                              // current ≤ minimum and not above 0
    float RandomValue() const;  // uniform in [minimum, maximum] from the game's random source
};
