#pragma once
// Keeps the heard mix below full scale. Every voice is mixed with headroom (at HEADROOM of its level), so
// overlapping sounds add up without clipping in the mix itself; the limiter then brings the mix back to
// level through a smoothed gain that turns loud stretches down (fast attack, slow release, no look-ahead)
// and a soft knee that rounds off what the gain lets through before it settles. A single sound at its
// level passes unchanged; a pop over the win chime is turned down instead of clipped.

#include <cstddef>
#include <cstdint>

namespace engine {

class PeakLimiter {
public:
    static constexpr float HEADROOM = 0.25f;         // each voice is mixed at this share of its level
    static constexpr float THRESHOLD = 0.8f;         // the gain turns the mix down above this, full scale 1
    static constexpr float KNEE = 0.8f;              // samples above this are rounded off towards CEILING
    static constexpr float CEILING = 0.95f;          // no sample leaves beyond this
    static constexpr float ATTACK_SECONDS = 0.001f;  // how fast the gain follows a rising peak
    static constexpr float RELEASE_SECONDS = 0.15f;  // how fast it recovers once the mix is quieter

    PeakLimiter(int frequency, int channels);  // sample frames per second; interleaved channels per frame

    // Brings interleaved 16-bit samples mixed at HEADROOM back to level, in place; count is in samples.
    void Process(int16_t* samples, size_t count);
    float Gain() const { return m_gain; }  // the gain of the last frame, 1 when the mix is not turned down
    static float SoftKnee(float level);    // the knee's curve on a level of the full scale (signed)

private:
    int m_channels;
    float m_attack;   // share of the distance to a higher peak the envelope moves per frame
    float m_release;  // the same towards a lower peak
    float m_envelope = 0;
    float m_gain = 1;
};

}  // namespace engine
