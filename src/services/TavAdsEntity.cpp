#include "services/TavAdsEntity.h"

#include "services/TavAdsHandler.h"

namespace Tav {

void TavAdsEntity::OnInterstitialEnd() {
    // Only a handler that already exists is told; closing an ad must not create one while the game quits.
    if (!TavAdsHandler::IsInstalled()) return;
    if (TavAdsHandler* handler = TavAdsHandler::Instance()) handler->ResetTimer(0);
}

}  // namespace Tav
