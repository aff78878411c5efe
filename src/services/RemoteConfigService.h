#pragma once
// A remote-configuration service: delivers tuning values through the setters of the remote settings.
// None ships with the game, which then runs on the stored values or their defaults.

namespace Tav {

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    virtual void AddDefaults() = 0;  // hands the service the built-in values before it fetches
    virtual void Update() = 0;       // stores the values it fetched last, through the setters
};

}  // namespace Tav
