#pragma once
// The cross-promotion's two pages in the game's look: the full-screen offer of one of the maker's games and
// the small banner that loops a game's video in a corner.

namespace engine {
class Transform;
}

void BuildCrossPromotionPage(engine::Transform* root);        // "UITavCrossPromotion"
void BuildCrossPromotionBannerPage(engine::Transform* root);  // "UITavCrossPromotionBanner"
