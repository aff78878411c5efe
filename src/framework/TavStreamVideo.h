#pragma once
// Plays a video clip or a video file into a raw image of the interface, muted, through the one video
// player on its object (added on first need and re-prepared by every new video).

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/Sequence.h>
#include <engine/media/VideoPlayer.h>
#include <engine/ui/RawImage.h>

#include <string>

namespace Tav {

class TavStreamVideo : public engine::Component {
public:
    void LazySetup();  // takes the player on this object, or adds one; source clip, no looping

    void PlayVideo(engine::VideoClipPtr v, bool loop);   // plays the clip
    void PlayVideo(const std::string& v, bool loop);     // plays the file (or "file://" address)
    void SetVideoSource(engine::VideoClipPtr v);         // the player's clip, without playing
    void SetVideoSource(const std::string& url);         // the player's address, without playing
    engine::Sequence PlayVideo(engine::VideoClipPtr v);  // prepares and plays the player's clip, once
    void Play();       // starts the playback again with the current clip or file
    void PlayPause();  // the first time starts playback; then pauses and resumes in turn
    void Toggle() { PlayPause(); }

    engine::Ref<engine::RawImage> m_frameImage;      // the picture the video is drawn into, set on the scene
    engine::VideoClipPtr m_videoToPlay;              // clip to play
    std::string m_videoToPlayPath;                   // file to play when there is no clip
    engine::Ref<engine::VideoPlayer> m_videoPlayer;  // the one player of this component
    bool m_isPaused = false;                         // paused by PlayPause/Toggle
    bool m_firstRun = true;                          // no playback has started yet

private:
    void StartPlayback();  // the playback sequence, replacing one still running
    engine::Sequence Playback();
    // Prepares, shows the player's texture, plays (looping on when loopOn) and waits while it plays.
    engine::Sequence PrepareAndPlay(bool loopOn);

    engine::SequenceId m_playback = 0;
};

}  // namespace Tav
