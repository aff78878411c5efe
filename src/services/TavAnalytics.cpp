/*
 * Holds the analytics settings and gates every event logged through TavAnalytics before it reaches
 * the outbox. Settings live in one object that starts from the defaults and can be replaced or
 * overridden from the environment. An event passes only if an outbox exists, the run allows
 * analytics and the player's stored switch is on.
 */
#include "services/TavAnalytics.h"

#include <engine/storage/PreferenceStore.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Tav {
namespace {

AnalyticsSettings& Current() {
    static AnalyticsSettings settings = AnalyticsSettings::Defaults();
    return settings;
}

// An empty variable counts as unset, so the environment can't blank a setting.
const char* Env(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value ? value : nullptr;
}

template <class T> void OverrideNumber(T& value, const char* variable) {
    if (const char* text = Env(variable)) {
        char* end = nullptr;
        const unsigned long long parsed = std::strtoull(text, &end, 10);
        // The whole text must be a number above zero: "500" is taken, while "500kb" stops at the k
        // and "0" fails the test, so both leave the old value.
        if (end && *end == '\0' && parsed > 0) value = static_cast<T>(parsed);
    }
}

}  // namespace

AnalyticsSettings AnalyticsSettings::Defaults() {
    AnalyticsSettings settings;
    settings.FLURRY_API_KEY = "SNOOZFL7GWRIXHW34PPL";
    settings.APPSFLYER_DEV_KEY = "SnubbleVelmoraDevKey22";
    return settings;
}

const AnalyticsSettings& AnalyticsSettings::Get() { return Current(); }
void AnalyticsSettings::Set(AnalyticsSettings settings) { Current() = std::move(settings); }

void AnalyticsSettings::ApplyEnvironment() {
    AnalyticsSettings& settings = Current();
    if (const char* key = Env("SNUBBLE_FLURRY_API_KEY")) settings.FLURRY_API_KEY = key;
    if (const char* key = Env("SNUBBLE_APPSFLYER_DEV_KEY")) settings.APPSFLYER_DEV_KEY = key;
    if (const char* url = Env("SNUBBLE_EVENTS_URL")) settings.EVENTS_URL = url;
    OverrideNumber(settings.EVENTS_MAX, "SNUBBLE_EVENTS_MAX");
    OverrideNumber(settings.EVENTS_MAX_BYTES, "SNUBBLE_EVENTS_MAX_BYTES");
    // Only the exact text "0" turns analytics off; another non-empty value, even "false", turns it
    // on.
    if (const char* allowed = Env("SNUBBLE_ANALYTICS")) settings.ANALYTICS_ALLOWED = std::string(allowed) != "0";
}

bool AnalyticsSettings::IsAnalyticsKey(std::string_view key) {
    return key.size() == 20 && std::all_of(key.begin(), key.end(), [](unsigned char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

bool AnalyticsSettings::IsAttributionKey(std::string_view key) {
    return key.size() == 22 && std::all_of(key.begin(), key.end(), [](unsigned char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

// With nothing stored the default of 1 applies, so the switch starts on.
bool TavAnalytics::IsSwitchOn() { return engine::Prefs::GetInt(SWITCH_KEY, 1) != 0; }

bool TavAnalytics::IsOn() { return AnalyticsSettings::Get().ANALYTICS_ALLOWED && IsSwitchOn(); }

void TavAnalytics::SetSwitch(bool on) {
    engine::Prefs::SetInt(SWITCH_KEY, on ? 1 : 0);
    if (!on) {
        if (engine::EventOutbox* outbox = engine::EventOutbox::Current()) outbox->Clear();
    }
}

void TavAnalytics::ToggleSwitch() { SetSwitch(!IsSwitchOn()); }

bool TavAnalytics::Log(std::string_view channel, std::string_view name,
                       const std::vector<engine::EventParameter>& parameters) {
    engine::EventOutbox* outbox = engine::EventOutbox::Current();
    if (!outbox || !IsOn()) return false;
    return outbox->Log(channel, name, parameters);
}

}  // namespace Tav
