#include "art/Sounds.h"

#include "art/MadeAhead.h"

#include <engine/audio/AudioClip.h>
#include <engine/core/Time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>

namespace Tav {
namespace {

constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;
constexpr float EDGE_FADE = 0.004f;  // every sound starts and ends in silence over this long, s

// A private noise source: sounds are the same on every run and never move the game's seeded random draws.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed ? seed : 1) {}
    float Next() {  // uniform in [-1, 1)
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<float>(m_state >> 8) / static_cast<float>(1 << 23) - 1;
    }

private:
    uint32_t m_state;
};

// One-pole low-pass filter: cutoff in Hz, set per sample so that it can sweep.
class LowPass {
public:
    float Next(float in, float cutoff) {
        const float a = 1 - std::exp(-TWO_PI * cutoff / SOUND_RATE);
        m_value += a * (in - m_value);
        return m_value;
    }

private:
    float m_value = 0;
};

std::vector<float> Silence(float seconds) {
    return std::vector<float>(static_cast<size_t>(seconds * SOUND_RATE), 0.0f);
}

float TimeOf(size_t i) { return static_cast<float>(i) / SOUND_RATE; }

// A smooth rise over attack seconds, then an exponential fall with time constant decay.
float Pluck(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * t / attack);
    return std::exp(-(t - attack) / decay);
}

// Scales the sound to peak at level, fades its ends to silence and clamps what rounding leaves over.
std::vector<float> Finish(std::vector<float> samples, float level) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    const float gain = peak > 0 ? level / peak : 0;
    const size_t fade = std::min(samples.size() / 2, static_cast<size_t>(EDGE_FADE * SOUND_RATE));
    for (size_t i = 0; i < samples.size(); ++i) {
        float edge = 1;
        if (i < fade) edge = static_cast<float>(i) / static_cast<float>(fade);
        const size_t fromEnd = samples.size() - 1 - i;
        if (fromEnd < fade) edge = std::min(edge, static_cast<float>(fromEnd) / static_cast<float>(fade));
        samples[i] = std::clamp(samples[i] * gain * edge, -SOUND_PEAK, SOUND_PEAK);
    }
    return samples;
}

// A soft bell-like tone: a sine with a little of its octave, starting at start seconds.
void AddTone(std::vector<float>& samples, float start, float frequency, float decay, float amplitude) {
    for (size_t i = 0; i < samples.size(); ++i) {
        const float t = TimeOf(i) - start;
        if (t < 0) continue;
        const float env = Pluck(t, 0.004f, decay);
        const float phase = TWO_PI * frequency * t;
        samples[i] +=
            amplitude * env * (std::sin(phase) + 0.25f * std::sin(2 * phase) * std::exp(-t / 0.05f));
    }
}

// A short wooden tick: a falling sine over a few milliseconds of noise.
std::vector<float> MakeClick() {
    std::vector<float> s = Silence(0.06f);
    Noise noise(11);
    LowPass tone;
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        phase += TWO_PI * (1500 - 6000 * t) / SOUND_RATE;
        s[i] = Pluck(t, 0.001f, 0.009f) * (std::sin(phase) + 0.3f * tone.Next(noise.Next(), 4000));
    }
    return Finish(std::move(s), 0.6f);
}

// A wet squish: dull noise and a low wobbling tone that bends down as the skin gives way.
std::vector<float> MakeSqueeze() {
    std::vector<float> s = Silence(0.3f);
    Noise noise(23);
    LowPass squish;
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        const float wobble = 1 + 0.35f * std::sin(TWO_PI * 17 * t);
        phase += TWO_PI * (260 - 250 * t) * wobble / SOUND_RATE;
        const float env = Pluck(t, 0.05f, 0.09f);
        s[i] = env * (0.6f * std::sin(phase) + 0.8f * squish.Next(noise.Next(), 700 + 900 * t) * wobble);
    }
    return Finish(std::move(s), 0.7f);
}

// A round bubble pop: a sine swept quickly downwards with a tiny burst of air at its start.
std::vector<float> MakePop() {
    std::vector<float> s = Silence(0.18f);
    Noise noise(37);
    LowPass air;
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        phase += TWO_PI * (220 + 700 * std::exp(-t / 0.025f)) / SOUND_RATE;
        const float burst = std::exp(-t / 0.004f) * air.Next(noise.Next(), 3000);
        s[i] = Pluck(t, 0.002f, 0.035f) * std::sin(phase) + 0.5f * burst;
    }
    return Finish(std::move(s), 0.8f);
}

// A steady airy hiss over a low motor hum, level from start to end so that plays back to back join up.
std::vector<float> MakeSuction() {
    std::vector<float> s = Silence(SUCTION_INTERVAL);
    Noise noise(41);
    LowPass high;
    LowPass low;
    for (int warm = 0; warm < 2000; ++warm) {  // the filters settle before the first kept sample
        const float n = noise.Next();
        high.Next(n, 2200);
        low.Next(n, 400);
    }
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        const float n = noise.Next();
        const float hiss = high.Next(n, 2200) - low.Next(n, 400);
        const float hum = std::sin(TWO_PI * 120 * t) + 0.3f * std::sin(TWO_PI * 240 * t);
        s[i] = 1.4f * hiss * (1 + 0.2f * std::sin(TWO_PI * 8 * t)) + 0.25f * hum;
    }
    return Finish(std::move(s), 0.5f);
}

// A sticky rip: crackles that come thicker and brighter as the strip comes away, then stop.
std::vector<float> MakePeel() {
    std::vector<float> s = Silence(0.38f);
    Noise noise(53);
    Noise gate(59);
    LowPass body;
    float crackle = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        const float progress = t / 0.38f;
        if ((gate.Next() + 1) * 0.5f < 0.004f + 0.03f * progress) crackle = 1;  // a new crackle starts
        crackle *= 0.985f;
        const float env = Pluck(t, 0.25f, 0.04f);
        s[i] = env * body.Next(noise.Next(), 900 + 3500 * progress) * (0.35f + crackle);
    }
    return Finish(std::move(s), 0.7f);
}

// A soft electric buzz: a few harmonics of a low tone, roughened with a little noise.
std::vector<float> MakeShave() {
    std::vector<float> s = Silence(SHAVE_INTERVAL);
    Noise noise(67);
    LowPass grit;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = TimeOf(i);
        float buzz = 0;
        for (int h = 1; h <= 6; ++h) buzz += std::sin(TWO_PI * 115 * static_cast<float>(h) * t) / h;
        const float env = Pluck(t, 0.02f, 0.5f);
        s[i] =
            env * (buzz * (0.8f + 0.2f * std::sin(TWO_PI * 30 * t)) + 0.4f * grit.Next(noise.Next(), 2500));
    }
    return Finish(std::move(s), 0.45f);
}

// Two bright chimes a fourth apart, the coin's "ting-ting".
std::vector<float> MakeCoin() {
    std::vector<float> s = Silence(0.32f);
    AddTone(s, 0, 987.77f, 0.05f, 0.7f);
    AddTone(s, 0.07f, 1318.51f, 0.08f, 1);
    return Finish(std::move(s), 0.6f);
}

// A rising major arpeggio whose last note rings a little longer.
std::vector<float> MakeWin() {
    std::vector<float> s = Silence(0.9f);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int k = 0; k < 4; ++k)
        AddTone(s, 0.11f * static_cast<float>(k), notes[k], k == 3 ? 0.18f : 0.09f, 1);
    return Finish(std::move(s), 0.75f);
}

}  // namespace

const std::vector<SoundRecipe>& SoundRecipes() {
    static const std::vector<SoundRecipe> recipes = {
        {SOUND_CLICK, 0.1f, MakeClick, 0.8f},
        {SOUND_BUTTON_CLICK, 0.1f, MakeClick, 0.8f},
        {SOUND_SQUEEZE, 0.35f, MakeSqueeze, 0.7f},
        {SOUND_POP, 0.25f, MakePop, 0.9f},
        {SOUND_SUCTION, SUCTION_INTERVAL, MakeSuction, 0.5f},
        {SOUND_PEEL, 0.45f, MakePeel, 0.8f},
        {SOUND_SHAVE, SHAVE_INTERVAL, MakeShave, 0.5f},
        {SOUND_COIN, 0.4f, MakeCoin, 0.6f},
        {SOUND_WIN, 1.0f, MakeWin, 0.9f},
    };
    return recipes;
}

namespace {

// Every sound's samples synthesised on a worker, started once by SynthesiseAhead.
std::unique_ptr<Art::MadeAhead<std::vector<float>>> g_synthesisedAhead;

// The samples of recipe index: taken from the worker when it made them, else made here.
std::vector<float> SamplesOf(size_t index) {
    std::vector<float> samples;
    if (g_synthesisedAhead && g_synthesisedAhead->Take(index, samples)) return samples;
    return SoundRecipes()[index].make();
}

}  // namespace

void SynthesiseAhead() {
    if (g_synthesisedAhead) return;
    std::vector<std::function<std::vector<float>()>> jobs;
    for (const SoundRecipe& recipe : SoundRecipes()) jobs.push_back(recipe.make);
    g_synthesisedAhead = std::make_unique<Art::MadeAhead<std::vector<float>>>(std::move(jobs), 1);
}

std::vector<float> MakeSoundSamples(std::string_view name) {
    const std::vector<SoundRecipe>& recipes = SoundRecipes();
    for (size_t i = 0; i < recipes.size(); ++i) {
        if (name == recipes[i].name) return SamplesOf(i);
    }
    return {};
}

std::vector<SoundDesc> GameSounds() {
    std::vector<SoundDesc> table;
    const std::vector<SoundRecipe>& recipes = SoundRecipes();
    for (size_t i = 0; i < recipes.size(); ++i) {
        SoundDesc entry;
        entry.name = recipes[i].name;
        entry.clip = engine::AudioClip::FromSamples(recipes[i].name, SamplesOf(i), 1, SOUND_RATE);
        entry.volume = recipes[i].volume;
        table.push_back(std::move(entry));
    }
    return table;
}

}  // namespace Tav
