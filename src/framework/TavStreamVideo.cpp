#include "framework/TavStreamVideo.h"

#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>

namespace Tav {

namespace {
constexpr const char* LOG_TAG = "TavStreamVideo";
}  // namespace

void TavStreamVideo::LazySetup() {
    if (m_videoPlayer) return;
    engine::VideoPlayer* player = Object().GetComponent<engine::VideoPlayer>();
    if (!player) player = Object().AddComponent<engine::VideoPlayer>();
    // The engine's player never plays sound and never starts by itself: every video here plays muted.
    player->SetSource(engine::VideoSource::VideoClip);
    player->SetLooping(false);
    m_videoPlayer = player->RefAs<engine::VideoPlayer>();
}

void TavStreamVideo::PlayVideo(engine::VideoClipPtr v, bool loop) {
    LazySetup();
    m_videoToPlay = v;
    m_videoPlayer->SetClip(std::move(v));
    m_videoToPlayPath.clear();
    m_videoPlayer->SetLooping(loop);
    m_isPaused = false;
    StartPlayback();
}

void TavStreamVideo::PlayVideo(const std::string& v, bool loop) {
    LazySetup();
    m_videoToPlay.reset();
    m_videoPlayer->SetClip(nullptr);
    m_videoToPlayPath = v;
    m_videoPlayer->SetLooping(loop);
    m_isPaused = false;
    StartPlayback();
}

void TavStreamVideo::SetVideoSource(engine::VideoClipPtr v) {
    LazySetup();
    m_videoPlayer->SetClip(std::move(v));
}

void TavStreamVideo::SetVideoSource(const std::string& url) {
    LazySetup();
    m_videoPlayer->SetSource(engine::VideoSource::Url);
    m_videoPlayer->SetUrl(url);
}

void TavStreamVideo::Play() {
    m_isPaused = false;
    StartPlayback();
}

void TavStreamVideo::PlayPause() {
    if (m_firstRun) {
        StartPlayback();
        return;
    }
    if (!m_videoPlayer) return;
    if (m_isPaused) {
        m_videoPlayer->Play();
        m_isPaused = false;
    } else if (m_videoPlayer->IsPlaying()) {
        m_videoPlayer->Pause();
        m_isPaused = true;
    }
}

void TavStreamVideo::StartPlayback() {
    // One playback at a time: the one still waiting for an older video gives way to the new one.
    if (m_playback) StopSequence(m_playback);
    m_playback = StartSequence(Playback());
}

engine::Sequence TavStreamVideo::Playback() {
    m_firstRun = false;
    LazySetup();
    engine::VideoPlayer& player = *m_videoPlayer;
    player.SetSource(m_videoToPlay ? engine::VideoSource::VideoClip : engine::VideoSource::Url);
    if (m_videoToPlay)
        player.SetClip(m_videoToPlay);
    else
        player.SetUrl(m_videoToPlayPath);
    engine::Log::Info(LOG_TAG, "Video path " + m_videoToPlayPath);
    co_await PrepareAndPlay(true);
}

engine::Sequence TavStreamVideo::PlayVideo(engine::VideoClipPtr v) {
    LazySetup();
    if (v) m_videoPlayer->SetClip(std::move(v));
    if (!m_videoPlayer->Clip()) {
        engine::Log::Info(LOG_TAG, "No video to play");
        co_return;
    }
    m_videoPlayer->SetSource(engine::VideoSource::VideoClip);
    co_await PrepareAndPlay(false);
}

engine::Sequence TavStreamVideo::PrepareAndPlay(bool loopOn) {
    engine::Ref<engine::VideoPlayer> player = m_videoPlayer;
    player->Prepare();
    // A video that cannot be prepared keeps this waiting; the picture keeps its last texture. The waits are
    // named: GCC 12 destroys the temporaries of an earlier co_await again when a sequence is stopped at a
    // later one, and these predicates hold a handle.
    auto prepared = engine::Until([player] { return !player || player->IsPrepared(); });
    co_await prepared;
    if (!player) co_return;
    engine::Log::Info(LOG_TAG, "Done Preparing Video");
    if (m_frameImage) m_frameImage->SetTexture(player->OutputTexture());
    if (loopOn) player->SetLooping(true);  // the playback loops whatever the caller asked
    player->Play();
    engine::Log::Info(LOG_TAG, "Playing Video");
    auto stopped = engine::Until([player] { return !player || !player->IsPlaying(); });
    co_await stopped;
    engine::Log::Info(LOG_TAG, "Done Playing Video");
}

}  // namespace Tav
