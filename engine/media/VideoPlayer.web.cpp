// The browser build's video player: FFmpeg is not there, so a video never prepares. Its picture stays as it
// is (the banner shows its still), the reason is the player's error, and the first attempt says so once in
// the log; the game plays on, as it does without a window.

#include "engine/media/VideoPlayer.h"

#include <engine/core/Log.h>

namespace engine {

namespace {
constexpr const char* LOG_TAG = "VideoPlayer";
constexpr const char* NO_BACKEND = "no video in the browser build";
}  // namespace

struct VideoPlayer::Decoder {};

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::IsLooping() const { return m_looping; }
void VideoPlayer::SetLooping(bool looping) { m_looping = looping; }

std::string VideoPlayer::SourcePath() const {
    std::string path = m_source == VideoSource::VideoClip ? (m_clip ? m_clip->Path() : "") : m_url;
    if (path.rfind("file://", 0) == 0) path.erase(0, 7);
    return path;
}

void VideoPlayer::Prepare() {
    static bool told = false;
    if (!told) {
        told = true;
        Log::Info(LOG_TAG, std::string(NO_BACKEND) + ": videos keep their still picture");
    }
    m_prepared = m_playing = m_atEnd = m_playWhenPrepared = false;
    m_clock = m_shownUntil = 0;
    m_path = SourcePath();
    m_error = NO_BACKEND;
}

bool VideoPlayer::IsPrepared() const { return false; }
void VideoPlayer::Play() {
    m_paused = false;
    Prepare();
}
void VideoPlayer::Pause() { m_paused = m_paused || m_playing; }
void VideoPlayer::Stop() { m_playing = m_paused = m_playWhenPrepared = false; }
bool VideoPlayer::IsPlaying() const { return false; }
int VideoPlayer::Width() const { return 0; }
int VideoPlayer::Height() const { return 0; }
void VideoPlayer::LateUpdate() {}
void VideoPlayer::OnDestroy() {}
void VideoPlayer::Poll() {}
void VideoPlayer::Advance() {}
void VideoPlayer::Release() {}
void VideoPlayer::Rewind() {}

void LoadVideoLibrariesAhead() {}

TexturePtr ReadFirstPicture(const std::string& path, std::string& why) {
    why = std::string(NO_BACKEND) + ": '" + path + "' cannot be read";
    return nullptr;
}

}  // namespace engine
