#pragma once
// Video playback into a texture. A player opens a clip or a local file, decodes its picture on a worker
// thread into a small fixed ring of frames, and on the main thread copies the frame due at its clock into
// its output texture. No sound is ever played: only the picture stream is read.
//
// The clock is real time: it advances by the unscaled frame time while playing, so a paused game (time
// scale 0) does not freeze a looping banner. It holds while the decoder has no frame ready, so a slow
// decoder slows the picture down instead of skipping frames.

#include <engine/core/Component.h>
#include <engine/render/Texture.h>

#include <memory>
#include <string>

namespace engine {

// A video resource: a name and the file that holds it.
class VideoClip {
public:
    VideoClip(std::string name, std::string path) : m_name(std::move(name)), m_path(std::move(path)) {}

    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_name;
    std::string m_path;
};

using VideoClipPtr = std::shared_ptr<VideoClip>;

// Opens a local file as a player would and decodes its first picture (a video's first frame, or a still
// image such as a PNG) into a texture of its size, on the calling thread; null with the reason in why when
// a player could not show it. Used to check a downloaded file before it is offered.
TexturePtr ReadFirstPicture(const std::string& path, std::string& why);

// Starts loading the video libraries on a worker thread, for a part of the game that will soon read a
// video or picture on the main thread (ReadFirstPicture): the libraries are loaded when they are first
// needed, and that first load would otherwise stall its frame. Players load them on their own worker
// anyway. Once per run; nothing happens in the browser build, which has no video.
void LoadVideoLibrariesAhead();

enum class VideoSource { VideoClip, Url };  // where Prepare takes the video from

class VideoPlayer : public Component {
public:
    static constexpr int FRAME_QUEUE = 4;  // decoded frames held ahead of the clock

    VideoPlayer();
    ~VideoPlayer() override;

    VideoSource Source() const { return m_source; }
    void SetSource(VideoSource source) { m_source = source; }
    const VideoClipPtr& Clip() const { return m_clip; }
    void SetClip(VideoClipPtr clip) { m_clip = std::move(clip); }
    const std::string& Url() const { return m_url; }          // a file path, or a "file://" address
    void SetUrl(std::string url) { m_url = std::move(url); }  // other schemes fail to prepare
    bool IsLooping() const;
    void SetLooping(bool looping);  // may change at any time, also while playing

    void Prepare();           // opens the source afresh on the worker; an earlier video is dropped
    bool IsPrepared() const;  // the first frame is decoded and in the texture
    void Play();              // from the start after Stop or the end; prepares first when needed
    void Pause();             // keeps the picture and the clock
    void Stop();              // stops and rewinds to the start; the picture keeps its last frame
    bool IsPlaying() const;   // playing and not at the end of a video that does not loop
    bool IsPaused() const { return m_paused; }
    double Time() const { return m_clock; }  // seconds into the video since its start (loops included)
    uint64_t FramesPresented() const { return m_presented; }  // copied into the texture since Prepare

    const TexturePtr& OutputTexture() const { return m_texture; }  // null before the first prepare
    int Width() const;                                             // of the prepared video; 0 when unprepared
    int Height() const;
    const std::string& LastError() const { return m_error; }  // why the last Prepare failed; else empty

    struct Decoder;  // the worker and its frame ring (defined in the source)

protected:
    void LateUpdate() override;  // takes what the worker finished and presents the frame due
    void OnDestroy() override;   // the worker is stopped and joined

private:
    void Poll();     // notices the end of a preparation: ready, or failed with its one log line
    void Advance();  // moves the clock and presents the frame due
    void Release();  // stops and joins the worker
    void Rewind();   // asks the worker to start again from the first frame
    std::string SourcePath() const;

    VideoSource m_source = VideoSource::Url;
    VideoClipPtr m_clip;
    std::string m_url;
    std::shared_ptr<Decoder> m_decoder;
    TexturePtr m_texture;
    std::string m_error;
    std::string m_path;  // of the video being prepared or played
    bool m_looping = false;
    bool m_prepared = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_playWhenPrepared = false;
    bool m_atEnd = false;  // a video that does not loop showed its last frame
    double m_clock = 0;
    double m_shownUntil = 0;  // the end of the frame in the texture
    uint64_t m_presented = 0;
};

}  // namespace engine
