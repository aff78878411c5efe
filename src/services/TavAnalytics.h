#pragma once
// The game's side of the event outbox: what the analytics, attribution and social services report goes
// through here, and only while the player allows it. The player's "analytics" switch (on unless switched
// off, stored with the progress) and SNUBBLE_ANALYTICS=0 (off for the run, whatever the switch says) decide;
// switching off empties the outbox, so nothing logged before is sent either.
//
// The keys and the collector address are settings with built-in defaults, each overridable by a
// SNUBBLE_<NAME> environment variable at start-up.

#include <engine/storage/EventOutbox.h>

#include <string>
#include <string_view>
#include <vector>

namespace Tav {

struct AnalyticsSettings {
    std::string FLURRY_API_KEY;      // the analytics service's key: 20 upper-case letters and digits
    std::string APPSFLYER_DEV_KEY;   // the attribution service's developer key: 22 letters and digits
    std::string EVENTS_URL;          // the collector's base address; empty: events stay in the outbox
    size_t EVENTS_MAX = 10000;       // the outbox's bound in events ...
    uint64_t EVENTS_MAX_BYTES = 5u << 20;  // ... and in bytes
    bool ANALYTICS_ALLOWED = true;   // false: SNUBBLE_ANALYTICS=0, off for the run

    static AnalyticsSettings Defaults();
    static const AnalyticsSettings& Get();
    static void Set(AnalyticsSettings settings);  // start-up, tests
    static void ApplyEnvironment();               // SNUBBLE_FLURRY_API_KEY, SNUBBLE_APPSFLYER_DEV_KEY,
                                                  // SNUBBLE_EVENTS_URL, SNUBBLE_EVENTS_MAX,
                                                  // SNUBBLE_EVENTS_MAX_BYTES, SNUBBLE_ANALYTICS
    static bool IsAnalyticsKey(std::string_view key);    // 20 of A-Z and 0-9
    static bool IsAttributionKey(std::string_view key);  // 22 of a-z, A-Z and 0-9
};

class TavAnalytics {
public:
    static constexpr const char* ANALYTICS = "analytics";      // the analytics service's channel
    static constexpr const char* ATTRIBUTION = "attribution";  // the attribution service's channel
    static constexpr const char* SOCIAL = "social";            // the social network's app events
    static constexpr const char* SWITCH_KEY = "ANALYTICS_ON";  // the player's switch: 0 off, else on

    static bool IsOn();          // the switch is on and the run allows it
    static bool IsSwitchOn();    // the player's own choice
    static void SetSwitch(bool on);  // off empties the outbox
    static void ToggleSwitch();
    // One event into the run's outbox; false when analytics is off or no outbox is installed.
    static bool Log(std::string_view channel, std::string_view name,
                    const std::vector<engine::EventParameter>& parameters = {});
};

}  // namespace Tav
