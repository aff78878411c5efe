/*
 * Decides when an interstitial may appear and routes banner, interstitial and rewarded video calls
 * to the adapters in m_adsList. InitAd must run first, since it sets the flag that requests,
 * banner calls and show calls test before they reach an adapter. Interstitials are spaced by
 * m_lastAdsTime, which ResetTimer moves and ShouldShowInsterstitial compares with the game clock.
 * A rewarded video runs from ShowRewardBasedVideo through the adapter's OnTavVideoResult to the
 * two query methods, until ResetRewardedVideoFlags ends it.
 */
#include "services/TavAdsHandler.h"

#include "services/TavRemoteCfgs.h"

#include <engine/core/Log.h>
#include <engine/core/Time.h>

#include <cmath>
#include <string>

namespace Tav {

void TavAdsHandler::Awake() { InitAd(); }

void TavAdsHandler::Start() {
    RequestInterstitial();
    RequestRewaredVideo();
    ResetTimer(AD_EXTRA_DELAY);
    for (const auto& ads : m_adsList) ads->Start();
}

void TavAdsHandler::InitAd() {
    if (InitializedData()) return;
    m_isFirstPlay = true;
    SetInitializedData(true);
}

void TavAdsHandler::OnFirstPlay() {
    if (!m_isFirstPlay) return;
    m_isFirstPlay = false;
    ResetTimer(0);
}

// Asks the adapters in list order and stops at the first that accepts, so at most one is given the
// banner by a call.
void TavAdsHandler::ShowBanner() {
    if (!IsSetUp() || NoBanner) return;
    for (const auto& ads : m_adsList) {
        if (ads->ShowBanner()) return;
    }
}

void TavAdsHandler::HideBanner() {
    if (!IsSetUp() || NoBanner) return;
    for (const auto& ads : m_adsList) ads->HideBanner();
}

// The skip flag is used up by this call even if the timer would have refused anyway, and it
// outranks mustShow. mustShow bypasses only the timer: IsInterstitialLoaded still fails when
// interstitials are barred or set-up has not run.
bool TavAdsHandler::ShowInterstitial(bool bRequestNew, bool mustShow) {
    if (IgnoreInterstitial) {
        IgnoreInterstitial = false;
        return false;
    }
    if (ShouldShowInsterstitial() || mustShow) {
        TavAdsEntity* ads = IsInterstitialLoaded() ? GetIAvailable() : nullptr;
        if (ads) {
            // An adapter that declines leaves the timer and m_firstAdShown untouched, so the next
            // call may try again at once.
            if (!ads->ShowInterstitial(bRequestNew)) return false;
            m_firstAdShown = true;
            ResetTimer(AD_EXTRA_DELAY);
            return true;
        }
        if (bRequestNew) RequestInterstitial();
    }
    return false;
}

bool TavAdsHandler::ShouldShowInsterstitial() const {
    if (!IsSetUp() || NoInterstitial) return false;
    // The wait before the first interstitial of a run has its own setting. With a reset at second
    // 2, an extra delay of 5 and a wait of 30, m_lastAdsTime is 7 and the first allowed second is
    // 37.
    const int wait =
        m_firstAdShown ? TavRemoteCfgs::GetAdFequencySeconds() : TavRemoteCfgs::GetFirstAdSeconds();
    return ClockSeconds() - m_lastAdsTime >= wait;
}

bool TavAdsHandler::CanShowInterstitial() const {
    return ShouldShowInsterstitial() && IsInterstitialLoaded();
}

void TavAdsHandler::ResetTimer(int extraDelay) {
    m_lastAdsTime = ClockSeconds() + extraDelay;
    engine::Log::Info("TavAdsHandler", "ResetICount " +
                                           std::to_string(TavRemoteCfgs::GetAdFequencySeconds()) +
                                           std::to_string(extraDelay));
}

void TavAdsHandler::OnShowAd() {
    // Does the same bookkeeping as a successful ShowInterstitial, so the later wait applies and
    // the next interstitial is spaced from this one.
    m_firstAdShown = true;
    ResetTimer(AD_EXTRA_DELAY);
}

bool TavAdsHandler::IsInterstitialLoaded() const {
    if (!IsSetUp() || NoInterstitial) return false;
    for (const auto& ads : m_adsList) {
        if (ads->IsInterstitialLoaded()) return true;
    }
    return false;
}

bool TavAdsHandler::IsInterstitialShowing() const {
    for (const auto& ads : m_adsList) {
        if (ads->IsInterstitialShowing()) return true;
    }
    return false;
}

void TavAdsHandler::RequestInterstitial() {
    if (!IsSetUp() || NoInterstitial) return;
    for (const auto& ads : m_adsList) {
        if (!ads->IsInterstitialLoaded()) ads->RequestInterstitial();
    }
}

TavAdsEntity* TavAdsHandler::GetAds(Ads adsType) const {
    for (const auto& ads : m_adsList) {
        if (ads->m_adsType == adsType) return ads.get();
    }
    return nullptr;
}

TavAdsEntity* TavAdsHandler::GetIAvailable() const {
    // The preferred network wins only if its first adapter has an ad ready; otherwise list order
    // decides.
    if (TavAdsEntity* preferred = GetAds(SHOW_I_TYPE); preferred && preferred->IsInterstitialLoaded()) {
        return preferred;
    }
    for (const auto& ads : m_adsList) {
        if (ads->IsInterstitialLoaded()) return ads.get();
    }
    return nullptr;
}

TavAdsEntity* TavAdsHandler::GetRVAvailable() const {
    if (TavAdsEntity* preferred = GetAds(SHOW_RV_TYPE); preferred && preferred->IsRewardedVideoLoaded()) {
        return preferred;
    }
    for (const auto& ads : m_adsList) {
        if (ads->IsRewardedVideoLoaded()) return ads.get();
    }
    return nullptr;
}

bool TavAdsHandler::ShowRewardBasedVideo(bool bRequestNew) {
    if (!IsSetUp()) return false;
    TavAdsEntity* ads = GetRVAvailable();
    if (!ads || !ads->ShowRewardBasedVideo(bRequestNew)) return false;
    // The three fields change together, and only once an adapter has started, so a refused start
    // does not disturb the previous video's state.
    m_showVideoAddFinished = false;
    m_showingVideoAdd = true;
    m_videoResult = VIDEO_AD_STATUS::WAITTING;
    return true;
}

bool TavAdsHandler::IsRewardBasedVideoLoaded() const {
    if (!IsSetUp() || NoVideo) return false;
    for (const auto& ads : m_adsList) {
        if (ads->IsRewardedVideoLoaded()) return true;
    }
    return false;
}

void TavAdsHandler::RequestRewaredVideo() {
    if (!IsSetUp() || NoVideo) return;
    for (const auto& ads : m_adsList) {
        if (!ads->IsRewardedVideoLoaded()) ads->RequestRewardBasedVideo();
    }
}

void TavAdsHandler::OnTavVideoResult(bool success, bool finished) {
    // Networks may report several times; a success is never downgraded and a finish never undone.
    if (m_videoResult != VIDEO_AD_STATUS::SUCCESS) {
        m_videoResult = success ? VIDEO_AD_STATUS::SUCCESS : VIDEO_AD_STATUS::FAILED;
    }
    if (!m_showVideoAddFinished) m_showVideoAddFinished = finished;
}

bool TavAdsHandler::IsRewaredVideoShown() const { return m_videoResult == VIDEO_AD_STATUS::SUCCESS; }

// Requiring m_showingVideoAdd keeps a finish reported while no video is current from counting.
bool TavAdsHandler::IsRewaredVideoFinished() const { return m_showingVideoAdd && m_showVideoAddFinished; }

void TavAdsHandler::ResetRewardedVideoFlags() {
    m_showVideoAddFinished = false;
    m_showingVideoAdd = false;
    m_videoResult = VIDEO_AD_STATUS::INVALID;
}

void TavAdsHandler::OnApplicationPause(bool isPaused) {
    for (const auto& ads : m_adsList) ads->OnApplicationPause(isPaused);
}

int TavAdsHandler::ClockSeconds() { return static_cast<int>(std::trunc(engine::Time::GameTimePrecise())); }

}  // namespace Tav
