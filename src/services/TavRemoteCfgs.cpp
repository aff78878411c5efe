/*
 * Passes each value straight through to the preference store, so no copy is held here and the next
 * getter call sees what a setter stored. The only state is a pointer to the remote service, to
 * which AddToFirebase and UpdateFromFirebase forward; both do nothing until SetService has been
 * given one.
 */
#include "services/TavRemoteCfgs.h"

#include "services/RemoteConfigService.h"

#include <engine/storage/PreferenceStore.h>

namespace Tav {
namespace {

// The pointer is used without a lifetime check, so the service must outlive it or first be taken
// out with SetService(nullptr).
RemoteConfigService* s_service = nullptr;

}  // namespace

// The default is passed on each read: with nothing stored this gives 0, and after SetDefaultAd(3)
// it gives 3.
int TavRemoteCfgs::GetDefaultAd() { return engine::Prefs::GetInt(remoteDefault_ad, default_ad); }
void TavRemoteCfgs::SetDefaultAd(int v) { engine::Prefs::SetInt(remoteDefault_ad, v); }

int TavRemoteCfgs::GetFirstAdSeconds() {
    return engine::Prefs::GetInt(remoteFirst_ad_seconds, first_ad_seconds);
}
void TavRemoteCfgs::SetFirstAdSeconds(int v) { engine::Prefs::SetInt(remoteFirst_ad_seconds, v); }

int TavRemoteCfgs::GetAdFequencySeconds() {
    return engine::Prefs::GetInt(remoteAd_frequency_seconds, ad_frequency_seconds);
}
void TavRemoteCfgs::SetAdFequencySeconds(int v) { engine::Prefs::SetInt(remoteAd_frequency_seconds, v); }

int TavRemoteCfgs::GetFirstAdLevel() { return engine::Prefs::GetInt(remoteFirst_ad_level, first_ad_level); }
void TavRemoteCfgs::SetFirstAdLevel(int v) { engine::Prefs::SetInt(remoteFirst_ad_level, v); }

int TavRemoteCfgs::GetAdFequencyLevels() {
    return engine::Prefs::GetInt(remoteAd_frequency_levels, ad_frequency_levels);
}
void TavRemoteCfgs::SetAdFequencyLevels(int v) { engine::Prefs::SetInt(remoteAd_frequency_levels, v); }

int TavRemoteCfgs::GetRatingPopUp() { return engine::Prefs::GetInt(remote_rating_pop_up, rating_pop_up); }
void TavRemoteCfgs::SetRatingPopUp(int v) { engine::Prefs::SetInt(remote_rating_pop_up, v); }

int TavRemoteCfgs::GetPleaseRatePopUp() {
    return engine::Prefs::GetInt(remote_please_rate_pop_up, please_rate_pop_up);
}
void TavRemoteCfgs::SetPleaseRatePopUp(int v) { engine::Prefs::SetInt(remote_please_rate_pop_up, v); }

void TavRemoteCfgs::AddToFirebase() {
    if (s_service) s_service->AddDefaults();
}

void TavRemoteCfgs::UpdateFromFirebase() {
    if (s_service) s_service->Update();
}

void TavRemoteCfgs::SetService(RemoteConfigService* service) { s_service = service; }
RemoteConfigService* TavRemoteCfgs::Service() { return s_service; }

}  // namespace Tav
