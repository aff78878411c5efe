#include "framework/TavPlatform.h"

#include <engine/core/SceneObject.h>

namespace Tav {

void TavPlatform::Awake() {
    // The game ships for Android: objects meant for iOS, or for a platform that does not exist, go dark.
    Object().SetActive(m_osType == OS::Invalid || m_osType == OS::Android);
}

}  // namespace Tav
