#include "engine/media/VideoPlayer.h"

#include <engine/core/AheadTask.h>
#include <engine/core/LoadedLibrary.h>
#include <engine/core/Log.h>
#include <engine/core/Time.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/macros.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

namespace {

constexpr const char* LOG_TAG = "VideoPlayer";
constexpr int MAX_WIDTH = 3840;  // a bigger picture is refused rather than filling memory
constexpr int MAX_HEIGHT = 2160;
constexpr double DEFAULT_FRAME_SECONDS = 1.0 / 30.0;  // when the stream names no frame rate

// The FFmpeg functions a player calls, each from the library that holds it.
// clang-format off
#define VIDEO_FUNCTIONS(F) \
    F(AVUTIL, av_dict_free) \
    F(AVUTIL, av_dict_set) \
    F(AVUTIL, av_frame_alloc) \
    F(AVUTIL, av_frame_free) \
    F(AVUTIL, av_log_set_level) \
    F(AVUTIL, av_strerror) \
    F(AVCODEC, av_packet_alloc) \
    F(AVCODEC, av_packet_free) \
    F(AVCODEC, av_packet_unref) \
    F(AVCODEC, avcodec_alloc_context3) \
    F(AVCODEC, avcodec_flush_buffers) \
    F(AVCODEC, avcodec_free_context) \
    F(AVCODEC, avcodec_open2) \
    F(AVCODEC, avcodec_parameters_to_context) \
    F(AVCODEC, avcodec_receive_frame) \
    F(AVCODEC, avcodec_send_packet) \
    F(AVFORMAT, av_find_best_stream) \
    F(AVFORMAT, av_read_frame) \
    F(AVFORMAT, av_seek_frame) \
    F(AVFORMAT, avformat_alloc_context) \
    F(AVFORMAT, avformat_close_input) \
    F(AVFORMAT, avformat_find_stream_info) \
    F(AVFORMAT, avformat_open_input) \
    F(SWSCALE, sws_freeContext) \
    F(SWSCALE, sws_getContext) \
    F(SWSCALE, sws_scale)
// clang-format on

// FFmpeg's libraries, opened when the first video or picture is read instead of being linked into the
// program: with what they pull in (every codec, network protocols, TLS, disc formats) they are most of the
// program's libraries, and loading them before the game's first line cost every start tens of milliseconds
// for videos that many sessions never show. The headers give the functions' types; the file names carry the
// major versions the headers are of, so a table always matches the code compiled against it. Opened once
// and kept for the rest of the run.
struct VideoLibraries {
#define VIDEO_FUNCTION_POINTER(library, name) decltype(&::name) name = nullptr;
    VIDEO_FUNCTIONS(VIDEO_FUNCTION_POINTER)
#undef VIDEO_FUNCTION_POINTER
};

enum VideoLibrary { AVUTIL, AVCODEC, AVFORMAT, SWSCALE, VIDEO_LIBRARY_COUNT };

constexpr std::array<const char*, VIDEO_LIBRARY_COUNT> VIDEO_LIBRARY_FILES = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)};

// The loaded libraries, or null with the reason in why when one of them cannot be had (the player then
// fails to prepare, as with a file it cannot read). Any thread; the first call loads, the others wait.
const VideoLibraries* LoadVideoLibraries(std::string& why) {
    static std::once_flag once;
    static VideoLibraries libraries;
    static std::string failure;
    std::call_once(once, [] {
        std::array<void*, VIDEO_LIBRARY_COUNT> handles{};
        for (size_t i = 0; i < handles.size() && failure.empty(); ++i) {
            handles[i] = OpenLibrary(VIDEO_LIBRARY_FILES[i], "the video libraries", failure);
        }
        VideoLibraries found;
#define VIDEO_FUNCTION_LOOKUP(library, name) \
    if (failure.empty()) FindFunction(handles[library], #name, found.name, "the video libraries lack", failure);
        VIDEO_FUNCTIONS(VIDEO_FUNCTION_LOOKUP)
#undef VIDEO_FUNCTION_LOOKUP
        if (!failure.empty()) return;  // the handles stay open: a later call gets the same answer anyway
        // FFmpeg writes its own diagnostics to standard error; a player says what went wrong in one line.
        found.av_log_set_level(AV_LOG_QUIET);
        libraries = found;
    });
    if (!failure.empty()) {
        why = failure;
        return nullptr;
    }
    return &libraries;
}

std::string AvError(const VideoLibraries& av, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av.av_strerror(code, text, sizeof text);
    return text;
}

// Everything FFmpeg holds for one open video, freed together.
class Media {
public:
    Media() = default;
    Media(const Media&) = delete;
    Media& operator=(const Media&) = delete;
    ~Media() {
        if (!m_av) return;  // the libraries never loaded: nothing was opened
        m_av->sws_freeContext(m_scaler);
        m_av->av_frame_free(&m_frame);
        m_av->av_packet_free(&m_packet);
        m_av->avcodec_free_context(&m_codec);
        m_av->avformat_close_input(&m_format);
    }

    // Opens a local file and its picture stream; false with the reason otherwise. quit cuts a slow open.
    // The video libraries are loaded first when they are not yet.
    bool Open(const std::string& path, const std::atomic<bool>& quit, std::string& why) {
        m_av = LoadVideoLibraries(why);
        if (!m_av) return false;
        const VideoLibraries& av = *m_av;
        m_format = av.avformat_alloc_context();
        if (!m_format) return Refuse(why, "out of memory");
        m_format->interrupt_callback.callback = [](void* flag) {
            return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
        };
        m_format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(&quit);
        AVDictionary* options = nullptr;
        // A container may not reach out of the file.
        av.av_dict_set(&options, "protocol_whitelist", "file", 0);
        // The "file:" prefix keeps a colon in the path from being read as a protocol name.
        const std::string address = "file:" + path;
        int result = av.avformat_open_input(&m_format, address.c_str(), nullptr, &options);
        av.av_dict_free(&options);
        if (result < 0) return Refuse(why, "cannot open it (" + AvError(av, result) + ")");
        result = av.avformat_find_stream_info(m_format, nullptr);
        if (result < 0) return Refuse(why, "cannot read its streams (" + AvError(av, result) + ")");
        const AVCodec* decoder = nullptr;
        m_streamIndex = av.av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (m_streamIndex < 0 || !decoder)
            return Refuse(why, "it holds no picture stream that can be decoded");
        for (unsigned i = 0; i < m_format->nb_streams; ++i) {
            if (static_cast<int>(i) != m_streamIndex)
                m_format->streams[i]->discard = AVDISCARD_ALL;  // no sound
        }
        const AVStream* stream = m_format->streams[m_streamIndex];
        m_codec = av.avcodec_alloc_context3(decoder);
        if (!m_codec) return Refuse(why, "out of memory");
        result = av.avcodec_parameters_to_context(m_codec, stream->codecpar);
        if (result < 0) return Refuse(why, "its picture stream is unusable (" + AvError(av, result) + ")");
        m_codec->thread_count = 1;  // decoding stays on the player's one worker thread
        result = av.avcodec_open2(m_codec, decoder, nullptr);
        if (result < 0) return Refuse(why, "its decoder does not start (" + AvError(av, result) + ")");
        width = m_codec->width;
        height = m_codec->height;
        if (width <= 0 || height <= 0) return Refuse(why, "its picture has no size");
        if (width > MAX_WIDTH || height > MAX_HEIGHT)
            return Refuse(why, "its picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                   " is larger than " + std::to_string(MAX_WIDTH) + " x " +
                                   std::to_string(MAX_HEIGHT));
        timeBase = av_q2d(stream->time_base);
        const AVRational rate =
            stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        frameSeconds = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : DEFAULT_FRAME_SECONDS;
        m_startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        m_packet = av.av_packet_alloc();
        m_frame = av.av_frame_alloc();
        if (!m_packet || !m_frame) return Refuse(why, "out of memory");
        return true;
    }

    // The next decoded picture, or null at the end of the stream (why stays empty) or on a decoder fault.
    // Packets the decoder refuses are skipped: one damaged frame does not end the video.
    AVFrame* NextFrame(std::string& why) {
        for (;;) {
            const int received = m_av->avcodec_receive_frame(m_codec, m_frame);
            if (received == 0) return m_frame;
            if (received == AVERROR_EOF) return nullptr;
            if (received != AVERROR(EAGAIN)) {
                why = "its pictures cannot be decoded (" + AvError(*m_av, received) + ")";
                return nullptr;
            }
            if (m_draining) return nullptr;
            const int read = m_av->av_read_frame(m_format, m_packet);
            if (read < 0) {
                m_av->avcodec_send_packet(m_codec, nullptr);  // the decoder gives up the frames it holds
                m_draining = true;
                continue;
            }
            if (m_packet->stream_index == m_streamIndex) m_av->avcodec_send_packet(m_codec, m_packet);
            m_av->av_packet_unref(m_packet);
        }
    }

    // Back to the first frame; false when the file cannot seek.
    bool Restart() {
        if (m_av->av_seek_frame(m_format, m_streamIndex, m_startPts, AVSEEK_FLAG_BACKWARD) < 0) return false;
        m_av->avcodec_flush_buffers(m_codec);
        m_draining = false;
        return true;
    }

    // Converts frame to RGBA into pixels (width × height, rows from the bottom, as textures keep them).
    bool Convert(const AVFrame& frame, std::vector<Color32>& pixels) {
        if (!m_scaler || frame.width != m_sourceWidth || frame.height != m_sourceHeight ||
            frame.format != m_sourceFormat) {
            m_av->sws_freeContext(m_scaler);
            m_scaler =
                m_av->sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                     width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            m_sourceWidth = frame.width;
            m_sourceHeight = frame.height;
            m_sourceFormat = frame.format;
        }
        if (!m_scaler) return false;
        const int stride = width * 4;
        uint8_t* lastRow =
            reinterpret_cast<uint8_t*>(pixels.data()) + static_cast<size_t>(height - 1) * stride;
        uint8_t* planes[4] = {lastRow, nullptr, nullptr, nullptr};
        const int strides[4] = {-stride, 0, 0, 0};  // written upwards: the top row of the picture goes last
        return m_av->sws_scale(m_scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) ==
               height;
    }

    int width = 0, height = 0;
    double timeBase = 0;      // seconds per timestamp unit
    double frameSeconds = 0;  // of one frame, from the stream's rate

private:
    static bool Refuse(std::string& why, std::string text) {
        why = std::move(text);
        return false;
    }

    const VideoLibraries* m_av = nullptr;  // set by Open
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwsContext* m_scaler = nullptr;  // made again only when the decoded pictures change size or format
    int m_sourceWidth = 0, m_sourceHeight = 0, m_sourceFormat = -1;
    int m_streamIndex = -1;
    int64_t m_startPts = 0;
    bool m_draining = false;
};

// A "scheme://" address other than a file's.
bool IsRemoteAddress(const std::string& url) {
    static const std::regex scheme(R"(^[A-Za-z][A-Za-z0-9+.-]*://)");
    return std::regex_search(url, scheme) && url.rfind("file://", 0) != 0;
}

}  // namespace

// The worker thread and what it shares with the main thread. The ring's slots between head and
// head + count belong to the main thread; the worker writes only the slot after them.
struct VideoPlayer::Decoder {
    enum class State { Opening, Ready, Failed };
    struct Slot {
        std::vector<Color32> pixels;  // width × height, allocated once when the video opens
        double time = 0;              // when it is due on the player's clock
        double seconds = 0;           // how long it shows
    };

    std::string path;
    std::thread thread;
    std::atomic<bool> quit{false};
    std::atomic<bool> looping{false};

    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    State state = State::Opening;
    std::string error;
    int width = 0, height = 0;
    std::array<Slot, FRAME_QUEUE> slots;
    int head = 0, count = 0;
    bool ended = false;       // every frame of a video that does not loop is in the ring or shown
    bool rewind = false;      // the main thread asks for the first frame again
    uint64_t generation = 0;  // moves with each rewind: a frame decoded before it is dropped

    void Fail(std::string why) {
        std::lock_guard lock(mutex);
        state = State::Failed;
        error = std::move(why);
    }

    void Run() {
        Media media;
        std::string why;
        if (!media.Open(path, quit, why)) return Fail(why);
        for (Slot& slot : slots)
            slot.pixels.assign(static_cast<size_t>(media.width) * media.height, Color32{});
        {
            std::lock_guard lock(mutex);
            width = media.width;
            height = media.height;
        }
        double loopOffset = 0;  // the clock's time at the start of this pass through the file
        double passEnd = 0;     // the end of the last frame decoded
        int64_t firstPts = AV_NOPTS_VALUE;
        bool anyFrame = false, atEnd = false;
        uint64_t generationSeen = 0;
        for (;;) {
            int target = 0;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock,
                          [&] { return quit || rewind || (count < FRAME_QUEUE && (!atEnd || looping)); });
                if (quit) return;
                if (rewind) {
                    rewind = false;
                    generationSeen = generation;
                    ended = false;
                    lock.unlock();
                    atEnd = !media.Restart();
                    loopOffset = passEnd = 0;
                    firstPts = AV_NOPTS_VALUE;
                    continue;
                }
                target = (head + count) % FRAME_QUEUE;
            }
            if (atEnd) {  // looping was switched on: the next pass starts where this one ended
                if (!media.Restart()) return;
                loopOffset = passEnd;
                firstPts = AV_NOPTS_VALUE;
                atEnd = false;
                std::lock_guard lock(mutex);
                ended = false;
                continue;
            }
            const AVFrame* frame = media.NextFrame(why);
            if (!frame) {
                if (!anyFrame) return Fail(why.empty() ? "it holds no picture" : why);
                atEnd = true;  // a fault after good frames ends the video where it broke
                std::lock_guard lock(mutex);
                if (generationSeen == generation && !looping) ended = true;
                continue;
            }
            int64_t pts =
                frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
            double time = passEnd;  // without timestamps, frames follow each other
            if (pts != AV_NOPTS_VALUE) {
                if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
                time = loopOffset + static_cast<double>(pts - firstPts) * media.timeBase;
            }
            const double seconds =
                frame->pkt_duration > 0 ? frame->pkt_duration * media.timeBase : media.frameSeconds;
            passEnd = std::max(passEnd, time + seconds);
            if (!media.Convert(*frame, slots[target].pixels)) continue;
            anyFrame = true;
            std::lock_guard lock(mutex);
            if (generationSeen != generation || rewind) continue;
            slots[target].time = time;
            slots[target].seconds = seconds;
            ++count;
            if (state == State::Opening) state = State::Ready;
        }
    }
};

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() { Release(); }

bool VideoPlayer::IsLooping() const { return m_looping; }

void VideoPlayer::SetLooping(bool looping) {
    m_looping = looping;
    if (!m_decoder) return;
    m_decoder->looping = looping;
    m_decoder->wake.notify_all();
}

std::string VideoPlayer::SourcePath() const {
    std::string path = m_source == VideoSource::VideoClip ? (m_clip ? m_clip->Path() : "") : m_url;
    if (path.rfind("file://", 0) == 0) path.erase(0, 7);
    return path;
}

void VideoPlayer::Prepare() {
    Release();
    m_prepared = m_playing = m_atEnd = false;
    m_clock = m_shownUntil = 0;
    m_presented = 0;
    m_error.clear();
    const std::string source = m_source == VideoSource::VideoClip ? (m_clip ? m_clip->Path() : "") : m_url;
    m_path = SourcePath();
    if (m_path.empty() || IsRemoteAddress(source)) {
        m_error = m_path.empty() ? "no clip or file is set" : "only local files play; download it first";
        Log::Warning(LOG_TAG,
                     "cannot play '" + source + "': " + m_error + "; the picture keeps its last frame");
        m_playWhenPrepared = false;
        return;
    }
    auto decoder = std::make_shared<Decoder>();
    decoder->path = m_path;
    decoder->looping = m_looping;
    decoder->thread = std::thread([decoder] { decoder->Run(); });
    m_decoder = std::move(decoder);
}

bool VideoPlayer::IsPrepared() const { return m_prepared; }

void VideoPlayer::Play() {
    m_paused = false;
    if (!m_decoder) Prepare();
    if (!m_decoder) return;
    if (!m_prepared) {
        m_playWhenPrepared = true;
        return;
    }
    if (m_atEnd) Rewind();
    m_playing = true;
}

void VideoPlayer::Pause() {
    m_paused = m_playing || m_playWhenPrepared || m_paused;
    m_playing = m_playWhenPrepared = false;
}

void VideoPlayer::Stop() {
    m_playing = m_paused = m_playWhenPrepared = false;
    if (m_prepared) Rewind();
}

bool VideoPlayer::IsPlaying() const { return m_playing; }

int VideoPlayer::Width() const { return m_prepared ? m_texture->Width() : 0; }

int VideoPlayer::Height() const { return m_prepared ? m_texture->Height() : 0; }

void VideoPlayer::LateUpdate() {
    Poll();
    if (m_prepared && m_playing) Advance();
}

void VideoPlayer::OnDestroy() { Release(); }

void VideoPlayer::Release() {
    if (!m_decoder) return;
    m_decoder->quit = true;
    m_decoder->wake.notify_all();
    if (m_decoder->thread.joinable()) m_decoder->thread.join();
    m_decoder.reset();
}

void VideoPlayer::Rewind() {
    {
        std::lock_guard lock(m_decoder->mutex);
        ++m_decoder->generation;
        m_decoder->rewind = true;
        m_decoder->head = m_decoder->count = 0;
        m_decoder->ended = false;
    }
    m_decoder->wake.notify_all();
    m_clock = m_shownUntil = 0;
    m_atEnd = false;
}

void VideoPlayer::Poll() {
    if (!m_decoder || m_prepared) return;
    Decoder& d = *m_decoder;
    int width = 0, height = 0;
    {
        std::lock_guard lock(d.mutex);
        if (d.state == Decoder::State::Opening) return;
        if (d.state == Decoder::State::Failed) m_error = d.error;
        width = d.width;
        height = d.height;
    }
    if (!m_error.empty()) {
        Log::Warning(LOG_TAG,
                     "cannot play '" + m_path + "': " + m_error + "; the picture keeps its last frame");
        Release();
        m_playWhenPrepared = false;
        return;
    }
    if (!m_texture) {
        m_texture = std::make_shared<engine::Texture>("Video", width, height);
        m_texture->SetWrapMode(TextureWrapMode::Clamp);
    } else if (m_texture->Width() != width || m_texture->Height() != height) {
        m_texture->Reinitialize(width, height);
    }
    m_prepared = true;
    Advance();  // the first frame is due at once: the picture shows before playing starts
    if (m_playWhenPrepared) m_playing = true;
    m_playWhenPrepared = false;
}

void VideoPlayer::Advance() {
    Decoder& d = *m_decoder;
    const Decoder::Slot* due = nullptr;
    {
        std::lock_guard lock(d.mutex);
        if (m_presented > 0) {
            // The clock holds while the worker is behind, so no frame is skipped for want of decoding.
            if (d.count > 0 || d.ended) m_clock += Time::UnscaledDeltaTime();
            if (d.count == 0) {
                if (d.ended && m_clock >= m_shownUntil) {
                    m_playing = false;
                    m_atEnd = true;
                }
                return;
            }
        } else if (d.count == 0) {
            return;
        }
        // Frames already overtaken by the next due one are dropped unseen (a frame rate above the game's).
        while (d.count > 1 && d.slots[(d.head + 1) % FRAME_QUEUE].time <= m_clock) {
            d.head = (d.head + 1) % FRAME_QUEUE;
            --d.count;
        }
        if (d.slots[d.head].time > m_clock) return;
        due = &d.slots[d.head];
    }
    m_texture->SetPixels(due->pixels);  // the slot stays the main thread's until it is handed back
    m_texture->Apply();
    m_shownUntil = due->time + due->seconds;
    ++m_presented;
    {
        std::lock_guard lock(d.mutex);
        d.head = (d.head + 1) % FRAME_QUEUE;
        --d.count;
    }
    d.wake.notify_all();
}

void LoadVideoLibrariesAhead() {
    static AheadTask loader;  // without a thread, the first video or picture loads them itself
    loader.StartOnce([] {
        std::string why;
        LoadVideoLibraries(why);  // a failure is told by the player or picture that needs them
    });
}

TexturePtr ReadFirstPicture(const std::string& path, std::string& why) {
    why.clear();
    const std::atomic<bool> never{false};
    Media media;
    if (!media.Open(path, never, why)) return nullptr;
    const AVFrame* frame = media.NextFrame(why);
    if (!frame) {
        if (why.empty()) why = "it holds no picture";
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(path, media.width, media.height);
    std::vector<Color32> pixels(static_cast<size_t>(media.width) * media.height);
    if (!media.Convert(*frame, pixels)) {
        why = "its picture cannot be converted";
        return nullptr;
    }
    texture->SetPixels(pixels);
    return texture;
}

}  // namespace engine
