/*
 * Sends a start event carrying the configuration and key, at most once while the flag stays set,
 * and plain events named by the caller, which go out whether or not the start happened.
 */
#include "services/TavFlurry.h"

#include "services/TavAnalytics.h"

#include <engine/core/Log.h>

std::string TavFlurry::FLURRY_API_KEY() { return Tav::AnalyticsSettings::Get().FLURRY_API_KEY; }

void TavFlurry::Initialize() {
    if (IsInitialized) return;
    const std::string key = FLURRY_API_KEY();
    // A refused key leaves IsInitialized false, so a later call reads the setting again and either
    // starts or warns once more.
    if (!Tav::AnalyticsSettings::IsAnalyticsKey(key)) {
        engine::Log::Warning("Flurry", "the analytics API key is not 20 upper-case letters and digits; the "
                                       "analytics service is not started");
        return;
    }
    Tav::TavAnalytics::Log(Tav::TavAnalytics::ANALYTICS, "start",
                           {{"crashReporting", "1"},
                            {"logging", "1"},
                            {"logLevel", std::to_string(LOG_LEVEL_VERBOSE)},
                            {"messaging", "1"},
                            {"apiKey", key}});
    IsInitialized = true;
}

void TavFlurry::LogLevel(const std::string& levelID) {
    Tav::TavAnalytics::Log(Tav::TavAnalytics::ANALYTICS, levelID);
}
