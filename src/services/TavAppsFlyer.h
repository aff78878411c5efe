#pragma once
// The attribution service: started once per run by the game's loader. Its library is the event outbox:
// the configuration it is started with (developer key, app identifier, the callback object's name) is
// recorded as one "start" event on the attribution channel.

#include <engine/core/Component.h>

class TavAppsFlyer {
public:
    static constexpr const char* CALLBACK_OBJECT = "AppsFlyerTrackerCallbacks";

    static inline bool IsInitialized = false;

    // Does nothing when started. A developer key that is not 22 letters and digits is refused with one log
    // line and the service stays unstarted.
    static void Initialize();
};

// The scene object named "AppsFlyerTrackerCallbacks" receives the attribution library's answers; the game
// gives it no behaviour of its own.
class AppsFlyerTrackerCallbacks : public engine::Component {};
