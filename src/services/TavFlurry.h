#pragma once
// The analytics service: started once per run by the game's loader, and told of every won level. Its library
// is the event outbox: the start-up configuration is one "start" event on the analytics channel.

#include <string>

class TavFlurry {
public:
    static inline bool IsInitialized = false;
    static constexpr int LOG_LEVEL_VERBOSE = 2;

    static std::string FLURRY_API_KEY();  // the setting in force

    // Does nothing when started. Crash reporting on, logging on, log level verbose, messaging on, then the
    // start with the key; a key that is not 20 upper-case letters and digits is refused with one log line and
    // the service stays unstarted.
    static void Initialize();
    // One analytics event named levelID, without parameters; whether the service was started is not asked.
    static void LogLevel(const std::string& levelID);
};
