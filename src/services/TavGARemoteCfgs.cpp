/*
 * Keeps three ad values in the preference store and forwards them to the interstitial timer's
 * settings and the ad facade. Setters store first, then pass on what is in force; Init forwards
 * the stored values or their defaults in one go.
 */
#include "services/TavGARemoteCfgs.h"

#include "services/RemoteConfigService.h"
#include "services/TavAdsHandler.h"
#include "services/TavRemoteCfgs.h"

#include <engine/storage/PreferenceStore.h>

namespace Tav {
namespace {

RemoteConfigService* s_service = nullptr;

}  // namespace

int TavGARemoteCfgs::GetFirstAd() { return engine::Prefs::GetInt(remote_first_ad, first_ad); }

void TavGARemoteCfgs::SetFirstAd(int v) {
    engine::Prefs::SetInt(remote_first_ad, v);
    TavRemoteCfgs::SetFirstAdSeconds(GetFirstAd());
}

int TavGARemoteCfgs::GetFreqAd() { return engine::Prefs::GetInt(remote_freq_ad, freq_ad); }

void TavGARemoteCfgs::SetFreqAd(int v) {
    engine::Prefs::SetInt(remote_freq_ad, v);
    TavRemoteCfgs::SetAdFequencySeconds(GetFreqAd());
}

bool TavGARemoteCfgs::IsAdOn() { return engine::Prefs::GetInt(remote_ad_on, ad_on) == 1; }

void TavGARemoteCfgs::SetAdOn(bool isOn) {
    engine::Prefs::SetInt(remote_ad_on, isOn ? 1 : 0);
    TavAdsHandler* handler = TavAdsHandler::Instance();
    // With no handler yet only the stored value changes; the bars follow when SetAdOn or Init runs
    // with one present.
    if (!handler) return;
    handler->NoBanner = !isOn;
    handler->NoInterstitial = !isOn;
    // The handler's own HideBanner is barred by now, so the adapters are told directly.
    if (!isOn) {
        for (const auto& ads : handler->m_adsList) ads->HideBanner();
    }
}

void TavGARemoteCfgs::Init() {
    TavRemoteCfgs::SetFirstAdLevel(LEVELS_OUT_OF_REACH);
    TavRemoteCfgs::SetAdFequencyLevels(LEVELS_OUT_OF_REACH);
    TavRemoteCfgs::SetFirstAdSeconds(GetFirstAd());
    TavRemoteCfgs::SetAdFequencySeconds(GetFreqAd());
    // Also rewrites the stored value as 1 or 0: a stored 5 reads as off and becomes 0, and an
    // unset key takes the default 0, barring banners and interstitials.
    SetAdOn(IsAdOn());
}

void TavGARemoteCfgs::UpdateConfigs() {
    if (s_service) s_service->Update();
}

void TavGARemoteCfgs::SetService(RemoteConfigService* service) { s_service = service; }
RemoteConfigService* TavGARemoteCfgs::Service() { return s_service; }

}  // namespace Tav
