/*
 * Puts the placement name where the ads handler reads it before passing a request to the base
 * manager, and emits a notice when the base reports failure.
 */
#include "services/OrvGameManager.h"

#include "services/TavAdsHandler.h"

#include <utility>

void OrvGameManager::Awake() {
    TavGameManager::Awake();
    I = this;
}

void OrvGameManager::OnDestroy() {
    if (I == this) I = nullptr;
    TavGameManager::OnDestroy();
}

std::string OrvGameManager::VideoPlaceName(int p) {
    switch (static_cast<VideoPlace>(p)) {
    case VideoPlace::FreeSkin: return "FreeSkin";
    case VideoPlace::Earnedx3Coins: return "Earnedx3Coins";
    }
    return std::to_string(p);
}

bool OrvGameManager::ShowVideoAds(int p, int extraData, OnRewaredCallBack callBack) {
    // With -1 the name set by ShowPPVideoAds is kept.
    if (p != -1) Tav::TavAdsHandler::RewardedVideoName = VideoPlaceName(p);
    const bool ok = TavGameManager::ShowVideoAds(p, extraData, std::move(callBack));
    if (!ok) m_noVideoNotice.Emit(ADS_NOT_AVAILABLE_TEXT, OK_TEXT);
    return ok;
}

bool OrvGameManager::ShowPPVideoAds(const std::string& eventName, OnRewaredCallBack callBack) {
    Tav::TavAdsHandler::RewardedVideoName = eventName;
    return ShowVideoAds(-1, -1, std::move(callBack));
}
