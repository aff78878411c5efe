/*
 * Turns WAV bytes or float samples into clips of interleaved 16-bit samples held in memory.
 * DecodeWav walks the chunks of the file, takes the sample layout from the format chunk and
 * converts the first data chunk through ReadSample. FromWav answers undecodable bytes with
 * nullptr, while Load logs a warning and returns a clip without samples, so its callers get a clip
 * either way.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"
#include "engine/storage/Resources.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {
namespace {

constexpr std::string_view TAG = "Audio";
// Format codes of the WAV header; the extensible one says that the real code stands further on in
// the same chunk.
constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
constexpr int MAX_CHANNELS = 8;
constexpr uint32_t MAX_FREQUENCY = 384000;

// Atomic, so clips made on different threads still get distinct ids.
std::atomic<uint64_t> g_nextClipId{1};

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The bytes are joined one by one, so neither alignment nor the host's byte order matters. The
// casts come before the shifts because a byte of 128 or more, shifted by 24, does not fit a signed
// int.
uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int16_t ToInt16(float value) {
    // Scaling by 32767 keeps both ends in range: 1 gives 32767, -1 gives -32767, and 0.5 rounds to
    // 16384.
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(clamped * 32767.0f));
}

// One sample of the file's format, as a 16-bit value.
int16_t ReadSample(const unsigned char* p, uint16_t format, int bits) {
    if (format == FORMAT_FLOAT) {
        float value;
        const uint32_t raw = ReadU32(p);
        std::memcpy(&value, &raw, sizeof value);
        // NaN would pass through the clamp and has no defined rounding, so it becomes silence, as
        // does infinity.
        return std::isfinite(value) ? ToInt16(value) : 0;
    }
    switch (bits) {
    // 8-bit samples are unsigned around 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
    case 8: return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);
    case 16: return static_cast<int16_t>(ReadU16(p));
    // Wider samples keep their top two bytes without rounding, so 0x123456 becomes 0x1234.
    case 24: return static_cast<int16_t>(p[1] | (p[2] << 8));
    default: return static_cast<int16_t>(p[2] | (p[3] << 8));
    }
}

// "sfx/pop.wav" gives "pop". A name that is just ".wav" is kept whole, and an ending in capitals
// is not removed.
std::string LastPart(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0) name.resize(name.size() - 4);
    return name;
}

}  // namespace

DecodeResult DecodeWav(std::string_view bytes) {
    DecodeResult result;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        result.error = "not a RIFF/WAVE file";
        return result;
    }
    bool haveFormat = false;
    uint16_t format = 0;
    int channels = 0;
    uint32_t frequency = 0;
    int bits = 0;
    size_t offset = 12;
    // offset never passes size, and a full chunk header must fit, so available below cannot wrap
    // around.
    while (offset + 8 <= size) {
        const unsigned char* chunk = data + offset;
        const uint32_t chunkSize = ReadU32(chunk + 4);
        const size_t bodyStart = offset + 8;
        const size_t available = size - bodyStart;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > available) {
                result.error = "format chunk is cut short";
                return result;
            }
            const unsigned char* body = data + bodyStart;
            format = ReadU16(body);
            channels = ReadU16(body + 2);
            frequency = ReadU32(body + 4);
            bits = ReadU16(body + 14);
            // The real code is the first two bytes of the subformat field at offset 24, so the
            // chunk needs at least 26 bytes, not 16.
            if (format == FORMAT_EXTENSIBLE) {
                if (chunkSize < 26) {
                    result.error = "extensible format chunk is cut short";
                    return result;
                }
                format = ReadU16(body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                result.error = "sample data comes before the format";
                return result;
            }
            // ReadSample relies on this check: its default case is reached only for 32-bit PCM.
            // Together with the channel check below, it also keeps frameBytes above zero for the
            // division.
            const bool pcm = format == FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floats = format == FORMAT_FLOAT && bits == 32;
            if (!pcm && !floats) {
                result.error = "unsupported sample format " + std::to_string(format) + " with " +
                               std::to_string(bits) + " bits";
                return result;
            }
            if (channels < 1 || channels > MAX_CHANNELS || frequency < 1 || frequency > MAX_FREQUENCY) {
                result.error = "unsupported channel count or rate";
                return result;
            }
            // A data size larger than the file (streamed writers leave it at its maximum) reads what is
            // there.
            const size_t dataSize = std::min<size_t>(chunkSize, available);
            const size_t bytesPerSample = static_cast<size_t>(bits / 8);
            const size_t frameBytes = bytesPerSample * static_cast<size_t>(channels);
            // A last frame that is cut off is dropped: 10 bytes of 16-bit stereo hold two whole
            // 4-byte frames, so 4 samples are read.
            const size_t frames = dataSize / frameBytes;
            DecodedSound sound;
            sound.channels = channels;
            sound.frequency = static_cast<int>(frequency);
            sound.samples.resize(frames * static_cast<size_t>(channels));
            const unsigned char* p = data + bodyStart;
            for (size_t i = 0; i < sound.samples.size(); ++i, p += bytesPerSample) {
                sound.samples[i] = ReadSample(p, format, bits);
            }
            result.sound = std::move(sound);
            return result;
        }
        // Chunks are padded to an even length, and the pad byte is not counted in their size: a
        // body of 5 bytes takes up 6. The result is compared with what is left before offset
        // moves, so an oversized chunk ends the walk instead of leading past the data.
        const size_t padded = static_cast<size_t>(chunkSize) + (chunkSize & 1u);
        if (padded > available) break;
        offset = bodyStart + padded;
    }
    // An empty data chunk does not end here: it decodes to a sound with no samples.
    result.error = haveFormat ? "no sample data" : "no format chunk";
    return result;
}

AudioClip::AudioClip(std::string name, DecodedSound sound)
    : m_name(std::move(name)), m_sound(std::move(sound)), m_id(g_nextClipId++) {}

float AudioClip::Length() const {
    if (m_sound.frequency <= 0) return 0;
    // Counts frames, not samples: 88200 stereo samples are 44100 frames, which last one second at
    // 44100 Hz.
    return static_cast<float>(static_cast<double>(SampleFrames()) / m_sound.frequency);
}

int64_t AudioClip::SampleFrames() const {
    if (m_sound.channels <= 0) return 0;
    return static_cast<int64_t>(m_sound.samples.size()) / m_sound.channels;
}

std::shared_ptr<AudioClip> AudioClip::Silent(std::string name) {
    return std::make_shared<AudioClip>(std::move(name), DecodedSound{});
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, std::string_view bytes) {
    DecodeResult decoded = DecodeWav(bytes);
    // The decoder's error text is dropped here; Load calls DecodeWav itself to put it in its
    // warning.
    if (!decoded.sound) return nullptr;
    return std::make_shared<AudioClip>(std::move(name), std::move(*decoded.sound));
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, const std::vector<float>& samples,
                                                  int channels, int frequency) {
    // Must come before the modulo below, which would divide by zero without channels.
    if (channels < 1 || frequency < 1) return Silent(std::move(name));
    DecodedSound sound;
    sound.channels = channels;
    sound.frequency = frequency;
    // An incomplete last frame is left out: 7 samples in stereo keep 6.
    const size_t whole = samples.size() - samples.size() % static_cast<size_t>(channels);
    sound.samples.reserve(whole);
    for (size_t i = 0; i < whole; ++i) sound.samples.push_back(ToInt16(samples[i]));
    return std::make_shared<AudioClip>(std::move(name), std::move(sound));
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path) {
    std::string name = LastPart(path);
    // Checked before the path is used to look for a file.
    if (!Resources::IsSafePath(path)) {
        Log::Warning(TAG, "refused sound path '" + std::string(path) +
                              "': it must stay inside the resources; it plays silent");
        return Silent(std::move(name));
    }
    if (const std::optional<std::filesystem::path> file = Resources::Find(path, {".wav", ""})) {
        const std::optional<std::string> bytes = Resources::ReadFile(*file);
        // A file that cannot be read gets an error of its own, so it shares the warning and silent
        // clip of a failed decode.
        DecodeResult decoded = bytes ? DecodeWav(*bytes) : DecodeResult{std::nullopt, "it cannot be read"};
        if (!decoded.sound) {
            Log::Warning(TAG,
                         "cannot read sound " + file->string() + " (" + decoded.error + "); it plays silent");
            return Silent(std::move(name));
        }
        return std::make_shared<AudioClip>(std::move(name), std::move(*decoded.sound));
    }
    Log::Warning(TAG, "no sound file for '" + std::string(path) + "' under " + Resources::Root().string() +
                          "; it plays silent");
    return Silent(std::move(name));
}

}  // namespace engine
