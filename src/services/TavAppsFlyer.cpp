#include "services/TavAppsFlyer.h"

#include "framework/TavInfo.h"
#include "services/TavAnalytics.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>

void TavAppsFlyer::Initialize() {
    if (IsInitialized) return;
    const std::string& key = Tav::AnalyticsSettings::Get().APPSFLYER_DEV_KEY;
    if (!Tav::AnalyticsSettings::IsAttributionKey(key)) {
        engine::Log::Warning("AppsFlyer", "the attribution developer key is not 22 letters and digits; the "
                                          "attribution service is not started");
        return;
    }
    // The object the library's answers go to, for the whole run.
    if (engine::Engine::Current() && !engine::FindObjectOfType<AppsFlyerTrackerCallbacks>(true)) {
        engine::SceneObject* callbacks = engine::CreateObject(CALLBACK_OBJECT);
        callbacks->AddComponent<AppsFlyerTrackerCallbacks>();
        engine::DontDestroyOnLoad(callbacks);
    }
    // Developer key, then app identifier, then the start with the key and the callback object.
    Tav::TavAnalytics::Log(Tav::TavAnalytics::ATTRIBUTION, "start",
                           {{"devKey", key},
                            {"appId", Tav::TavInfo::Get().GAME_PACKAGE_ID},
                            {"callbackObject", CALLBACK_OBJECT}});
    IsInitialized = true;
}
