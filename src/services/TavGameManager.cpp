#include "services/TavGameManager.h"

#include "services/TavAdsHandler.h"

#include <engine/core/Time.h>

#include <utility>

namespace Tav {

void TavGameManager::Awake() {
    I = this;
    m_rewaredCallBack = nullptr;
}

void TavGameManager::OnDestroy() {
    if (I == this) I = nullptr;
}

bool TavGameManager::ShowVideoAds(int p, int extraData, OnRewaredCallBack callBack) {
    m_rewaredCallBack = std::move(callBack);
    m_timeSinceFinished = 0;
    m_videoAdsPosition = -1;
    m_videoAdsExtraData = -1;
    TavAdsHandler* handler = TavAdsHandler::Instance();
    if (!handler || !handler->IsRewardBasedVideoLoaded()) return false;
    m_waittingForVideo = true;
    m_videoAdsPosition = p;
    m_videoAdsExtraData = extraData;
    // A loaded video that does not start would leave the caller waiting for a result that never comes, so
    // nothing stays pending unless some video is actually on screen.
    if (!handler->ShowRewardBasedVideo(false) && !handler->m_showingVideoAdd) {
        m_waittingForVideo = false;
        m_videoAdsPosition = -1;
        m_videoAdsExtraData = -1;
        return false;
    }
    return true;
}

void TavGameManager::Update() {
    if (!m_waittingForVideo) return;
    TavAdsHandler* handler = TavAdsHandler::Instance();
    if (!handler) return;
    if (handler->IsRewaredVideoFinished()) {
        // Networks may send their success just after the finish, so the result is read a moment later.
        if (m_timeSinceFinished >= RESULT_DELAY) {
            OnRewared(handler->IsRewaredVideoShown());
            return;
        }
        m_timeSinceFinished += engine::Time::DeltaTime();
    } else {
        m_timeSinceFinished = 0;
    }
}

void TavGameManager::OnRewared(bool success) {
    m_waittingForVideo = false;
    m_videoAdsPosition = -1;
    m_videoAdsExtraData = -1;
    if (TavAdsHandler* handler = TavAdsHandler::Instance()) {
        handler->ResetRewardedVideoFlags();
        handler->RequestRewaredVideo();
        handler->ResetTimer(0);
    }
    // Taken out before the call, so a caller that asks for the next video from its callback keeps it.
    OnRewaredCallBack callBack = std::exchange(m_rewaredCallBack, nullptr);
    if (callBack) callBack(success);
}

}  // namespace Tav
