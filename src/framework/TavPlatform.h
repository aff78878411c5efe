#pragma once
// Keeps its object only on the platforms it is meant for: active for Android (and when no platform is
// chosen), inactive for iOS, decided when the component wakes.

#include <engine/core/Component.h>

namespace Tav {

class TavPlatform : public engine::Component {
public:
    enum class OS { Invalid = 0, iOS = 1, Android = 2 };  // the platform an object is meant for

    TavPlatform() = default;
    explicit TavPlatform(OS osType) : m_osType(osType) {}  // given here so that Awake already sees it

    OS m_osType = OS::Invalid;  // the platform this object is meant for

protected:
    void Awake() override;
};

}  // namespace Tav
