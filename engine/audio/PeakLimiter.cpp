#include "engine/audio/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float Coefficient(float seconds, int frequency) {
    return 1.0f - std::exp(-1.0f / (seconds * static_cast<float>(std::max(frequency, 1))));
}

}  // namespace

PeakLimiter::PeakLimiter(int frequency, int channels)
    : m_channels(std::max(channels, 1)), m_attack(Coefficient(ATTACK_SECONDS, frequency)),
      m_release(Coefficient(RELEASE_SECONDS, frequency)) {}

float PeakLimiter::SoftKnee(float level) {
    const float size = std::abs(level);
    if (size <= KNEE) return level;
    // Slope 1 at the knee, flattening towards the ceiling it never reaches.
    const float room = CEILING - KNEE;
    const float rounded = KNEE + room * std::tanh((size - KNEE) / room);
    return std::copysign(rounded, level);
}

void PeakLimiter::Process(int16_t* samples, size_t count) {
    constexpr float FULL_SCALE = 32768.0f;
    constexpr float MAKEUP = 1.0f / HEADROOM;
    const size_t channels = static_cast<size_t>(m_channels);
    for (size_t frame = 0; frame + channels <= count; frame += channels) {
        // One gain for every channel of a frame, so a loud left side does not pull the picture sideways.
        float peak = 0;
        for (size_t c = 0; c < channels; ++c)
            peak = std::max(peak, std::abs(static_cast<float>(samples[frame + c])) / FULL_SCALE * MAKEUP);
        m_envelope += (peak - m_envelope) * (peak > m_envelope ? m_attack : m_release);
        m_gain = m_envelope > THRESHOLD ? THRESHOLD / m_envelope : 1.0f;
        for (size_t c = 0; c < channels; ++c) {
            const float level =
                SoftKnee(static_cast<float>(samples[frame + c]) / FULL_SCALE * MAKEUP * m_gain);
            samples[frame + c] = static_cast<int16_t>(std::lround(level * FULL_SCALE));
        }
    }
}

}  // namespace engine
