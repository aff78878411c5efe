#pragma once
// A sound the engine can play: decoded 16-bit samples and their length in seconds. A clip that could not be
// loaded is silent: it keeps its name, has no samples and a length of 0.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Samples decoded from a sound file, interleaved by channel.
struct DecodedSound {
    int channels = 0;              // 1 mono, 2 stereo, ...
    int frequency = 0;             // sample frames per second
    std::vector<int16_t> samples;  // frames × channels values
};

// The outcome of decoding: the sound, or why there is none.
struct DecodeResult {
    std::optional<DecodedSound> sound;  // set on success
    std::string error;                  // what was wrong, when sound is empty
};

// Reads a RIFF/WAVE file held in memory (PCM of 8, 16, 24 or 32 bits, or 32-bit float); reads no file.
DecodeResult DecodeWav(std::string_view bytes);

// Loaded once and shared by every source that plays it.
class AudioClip {
public:
    // "Sounds/Click" reads <resource root>/Sounds/Click.wav, else the exact name. Missing or unreadable
    // files give a silent clip named after the last part of the path, with one log line.
    static std::shared_ptr<AudioClip> Load(std::string_view path);
    static std::shared_ptr<AudioClip> FromWav(std::string name,
                                              std::string_view bytes);  // nullptr on a bad file
    static std::shared_ptr<AudioClip> FromSamples(std::string name, const std::vector<float>& samples,
                                                  int channels, int frequency);  // values in [-1, 1]
    static std::shared_ptr<AudioClip> Silent(std::string name);                  // no samples, length 0

    AudioClip(std::string name, DecodedSound sound);  // prefer the factories above
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return m_name; }         // the file's name without folder and extension
    float Length() const;                                      // seconds
    int Channels() const { return m_sound.channels; }          // 0 for a silent clip
    int Frequency() const { return m_sound.frequency; }        // 0 for a silent clip
    int64_t SampleFrames() const;                              // samples per channel
    bool IsSilent() const { return m_sound.samples.empty(); }  // nothing to hear
    const std::vector<int16_t>& Samples() const { return m_sound.samples; }  // interleaved
    uint64_t Id() const { return m_id; }  // unique in the process; backends key their caches on it

private:
    std::string m_name;
    DecodedSound m_sound;
    uint64_t m_id;
};

}  // namespace engine
