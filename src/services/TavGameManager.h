#pragma once
// The scene component that menus ask for a rewarded video: it polls the ad facade every frame until the
// video is over and then tells the caller whether the reward was earned.

#include <engine/core/Component.h>

#include <functional>

namespace Tav {

class TavGameManager : public engine::Component {
public:
    using OnRewaredCallBack = std::function<void(bool success)>;  // told whether the reward was earned

    static constexpr float RESULT_DELAY =
        0.1f;  // frame time gathered after the finish before reading the result

    static inline TavGameManager* I = nullptr;  // the active manager; null when none

    // Starts a rewarded video for placement p; false when none is available (the callback is then not
    // called).
    virtual bool ShowVideoAds(int p, int extraData, OnRewaredCallBack callBack);
    virtual void OnRewared(bool success);  // the video is over: resets the facade and tells the caller
    bool IsShowingAds() const { return m_waittingForVideo; }  // a rewarded video is pending

    int m_videoAdsPosition = -1;          // placement of the pending video
    int m_videoAdsExtraData = -1;         // caller's extra value of the pending video
    bool m_waittingForVideo = false;      // a rewarded video is pending
    float m_timeSinceFinished = 0;        // frame time since the facade first reported the video finished
    OnRewaredCallBack m_rewaredCallBack;  // the caller to tell; empty when none

protected:
    void Awake() override;
    void Update() override;  // the poll; subclasses that override it call it
    void OnDestroy() override;
};

}  // namespace Tav
