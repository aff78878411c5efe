// The limiter on the heard mix: a sound alone keeps its level, overlapping sounds never reach full scale,
// and the gain moves smoothly.

#include <engine/audio/PeakLimiter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int CHANNELS = 2;
constexpr float PI = 3.14159265f;

struct Tone {
    float level;      // peak at full volume, full scale 1
    float frequency;  // Hz
};

float ToneSum(const std::vector<Tone>& tones, int frame) {
    float sum = 0;
    for (const Tone& tone : tones) sum += tone.level * std::sin(2 * PI * tone.frequency * frame / RATE);
    return sum;
}

// What the device's mixer hands the limiter: every voice at the headroom share of its level, summed and
// saturated to 16 bits as SDL's mixing does, the same on both channels.
std::vector<int16_t> Mixed(const std::vector<Tone>& tones, float seconds) {
    const int frames = static_cast<int>(seconds * RATE);
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames) * CHANNELS);
    for (int frame = 0; frame < frames; ++frame) {
        float mixed = 0;
        for (const Tone& tone : tones) {
            const float sample = tone.level * std::sin(2 * PI * tone.frequency * frame / RATE);
            mixed += std::round(sample * 32767) * engine::PeakLimiter::HEADROOM;
        }
        const auto saturated = static_cast<int16_t>(std::clamp(std::lround(mixed), -32768L, 32767L));
        for (int c = 0; c < CHANNELS; ++c) out.push_back(saturated);
    }
    return out;
}

int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (const int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

}  // namespace

TEST(PeakLimiter, ASoundAloneKeepsItsLevelAndOverlapsAreTurnedDownWithoutReachingFullScale) {
    struct Case {
        const char* name;
        std::vector<Tone> tones;
        bool unchanged;  // quiet enough to pass as it is
    };
    const Case cases[] = {
        {"a quiet squeeze", {{0.3f, 220}}, true},
        {"the loudest sound alone", {{0.8f, 440}}, true},
        {"a pop over the win chime", {{0.8f, 330}, {0.75f, 880}}, false},
        {"four loud sounds at once", {{0.9f, 200}, {0.9f, 310}, {0.9f, 470}, {0.9f, 650}}, false},
        {"more than the mix can hold",
         {{0.9f, 200}, {0.9f, 201}, {0.9f, 202}, {0.9f, 203}, {0.9f, 204}},
         false},
    };
    const int ceiling = static_cast<int>(std::ceil(engine::PeakLimiter::CEILING * 32768));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> samples = Mixed(c.tones, 0.5f);
        engine::PeakLimiter limiter(RATE, CHANNELS);
        limiter.Process(samples.data(), samples.size());
        const int peak = Peak(samples);
        EXPECT_LE(peak, ceiling);
        EXPECT_LT(peak, 32767) << "no sample at full scale";
        if (c.unchanged) {
            // Back at its own level, within what the headroom's rounding loses.
            for (int frame = 0; frame < static_cast<int>(samples.size()) / CHANNELS; frame += 37) {
                const float expected = ToneSum(c.tones, frame) * 32767;
                EXPECT_NEAR(samples[static_cast<size_t>(frame) * CHANNELS], expected, 6) << frame;
            }
            EXPECT_GT(limiter.Gain(), 0.999f);
        } else {
            // Turned down, not crushed: the overlap is still the loudest thing heard.
            EXPECT_GT(peak, static_cast<int>(0.7f * 32768));
            EXPECT_LT(limiter.Gain(), 1.0f);
        }
    }
}

TEST(PeakLimiter, TheGainFallsFastOnALoudStretchRecoversSlowlyAndNeverJumps) {
    std::vector<int16_t> loud = Mixed({{0.9f, 300}, {0.9f, 520}, {0.8f, 770}}, 0.3f);
    std::vector<int16_t> quiet = Mixed({{0.4f, 300}}, 1.5f);
    engine::PeakLimiter limiter(RATE, CHANNELS);
    std::vector<float> gains;
    const auto run = [&](std::vector<int16_t>& samples) {
        for (size_t at = 0; at < samples.size(); at += CHANNELS) {
            limiter.Process(&samples[at], CHANNELS);
            gains.push_back(limiter.Gain());
        }
    };
    run(loud);
    const size_t loudFrames = gains.size();
    run(quiet);

    const auto gainAt = [&](float seconds) { return gains[static_cast<size_t>(seconds * RATE)]; };
    EXPECT_LT(gainAt(0.02f), 0.6f) << "within a few milliseconds the loud stretch is turned down";
    EXPECT_LT(gains[loudFrames + RATE / 20], 0.95f) << "50 ms after it the gain is still coming back";
    EXPECT_GT(gains.back(), 0.99f) << "a second later the quiet sound is at its level again";
    float largestStep = 0;
    for (size_t i = 1; i < gains.size(); ++i)
        largestStep = std::max(largestStep, std::abs(gains[i] - gains[i - 1]));
    EXPECT_LT(largestStep, 0.1f) << "the gain glides over a millisecond or more: no click where it turns";
    EXPECT_LT(Peak(loud), 32767);
}
