/*
 * Builds two promotion pages under the interface root by stacking images, labels, buttons and a
 * video, each later piece over the earlier ones. The small local helpers make the dressed panels,
 * the close cross and the video picture, and both builders share them. Each builder adds its page
 * component last and gives it references to the parts that it must drive, while the buttons and
 * corner markers are not handed over and can be reached only through the hierarchy. Object names
 * are therefore part of the contract with those components.
 */
#include "scenes/PromoPagesBuild.h"

#include "art/InterfaceArt.h"
#include "framework/TavStreamVideo.h"
#include "scenes/InterfaceBuild.h"
#include "text/LocalizerTags.h"
#include "ui/UITavCrossPromotion.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>
#include <engine/ui/Image.h>
#include <engine/ui/Label.h>
#include <engine/ui/RawImage.h>
#include <engine/ui/RectTransform.h>

#include <string>

namespace {

using engine::Color;
using engine::Vector2;

constexpr Color CARD_COLOR{0.2f, 0.46f, 0.48f, 1};     // the teal card of the game's end pages
constexpr Color FRAME_COLOR{1.0f, 0.95f, 0.9f, 1};      // cream rim around a video
constexpr Color BADGE_COLOR{1, 0.82f, 0.32f, 1};        // the warm coin yellow of the "FREE" badge
constexpr Color CROSS_COLOR{0.93f, 0.42f, 0.42f, 1};    // a close cross: the patient's blush red
constexpr Color NAME_COLOR{1, 1, 1, 1};
constexpr Color BADGE_TEXT_COLOR{0.35f, 0.2f, 0.1f, 1};
constexpr Vector2 OFFER_VIDEO_SIZE{630, 1120};  // the offered game's video, portrait 9:16
constexpr Vector2 BANNER_VIDEO_SIZE{180, 320};  // the banner's video, portrait 9:16
// Added on each side of the video: 180 × 320 becomes a 200 × 340 button, whose uncovered edge is
// the visible rim.
constexpr float BANNER_RIM = 10;
// The banner's centre from its screen corner: in the bottom left, it stays clear of the end pages' buttons.
constexpr Vector2 BANNER_CORNER_OFFSET{120, 200};

// Makes an image and gives it the named sprite. A sprite with a border is drawn sliced, so that
// its corners keep their shape when one panel picture serves sizes from 130 × 50 to 900 × 1700;
// the others keep the type MakeImage gave them.
engine::Image* Dressed(engine::Transform* parent, const std::string& name, Vector2 pos, Vector2 size,
                       const char* sprite, Color color, bool raycastTarget = false) {
    engine::Image* image = InterfaceBuild::MakeImage(parent, name, pos, size, color, raycastTarget);
    image->SetSprite(Art::GetSprite(sprite));
    if (image->GetSprite() && image->GetSprite()->HasBorder()) image->SetType(engine::Image::Type::Sliced);
    return image;
}

// A round red button with a white cross on it.
engine::Button* MakeCloseCross(engine::Transform* parent, const std::string& name, Vector2 pos, float size) {
    engine::Button* button = InterfaceBuild::MakeButton(parent, name, pos, {size, size}, "");
    if (auto* image = button->Object().GetComponent<engine::Image>()) {
        image->SetSprite(Art::GetSprite(Art::CIRCLE));
        // Set outright, whatever type MakeButton left: the circle has to scale as a whole to the
        // square button.
        image->SetType(engine::Image::Type::Simple);
        image->SetColor(CROSS_COLOR);
    }
    // The glyph scales with the button: at size 110 the font is 68.2 and sits 4.4 units above the
    // centre, at size 60 it is 37.2 and 2.4.
    engine::Label* cross = InterfaceBuild::MakeLabel(&button->GetTransform(), "Cross", {0, size * 0.04f},
                                                     {size, size}, "", size * 0.62f, "X");
    cross->SetColor(NAME_COLOR);
    return button;
}

// A raw image playing videos through its own stream player.
Tav::TavStreamVideo* MakeVideoPicture(engine::Transform* parent, const std::string& name, Vector2 pos,
                                      Vector2 size) {
    engine::RectTransform* rect = engine::RectTransform::Create(name, parent);
    rect->SetAnchoredPosition(pos);
    rect->SetSizeDelta(size);
    auto* picture = rect->Object().AddComponent<engine::RawImage>();
    // The picture takes no touches, so in the banner a tap on the video reaches the button that
    // lies behind it.
    picture->SetRaycastTarget(false);
    auto* player = rect->Object().AddComponent<Tav::TavStreamVideo>();
    // The player draws into the raw image on its own object, so each video picture is
    // self-contained and several can exist at once.
    player->m_frameImage = picture->RefAs<engine::RawImage>();
    return player;
}

}  // namespace

void BuildCrossPromotionPage(engine::Transform* root) {
    // Lives until the function returns, so the batch spans both the creation of the objects and
    // the field assignments that follow AddComponent.
    engine::CreationBatch batch;
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UITavCrossPromotion", true);
    engine::Transform* at = &page->GetTransform();
    Dressed(at, "Card", {0, -40}, {900, 1700}, Art::PANEL, CARD_COLOR);
    // With neither tag nor text the label starts out empty; the page component fills it through
    // m_nameText.
    engine::Label* name = InterfaceBuild::MakeLabel(at, "GameName", {0, 740}, {820, 120}, "", 84);
    name->SetColor(NAME_COLOR);
    // The frame shares the video's centre and is 24 units larger both ways, which leaves a rim of
    // 12 on every side. It must be made before the video or it would cover it.
    Dressed(at, "VideoFrame", {0, 40}, OFFER_VIDEO_SIZE + Vector2{24, 24}, Art::PANEL, FRAME_COLOR);
    Tav::TavStreamVideo* video = MakeVideoPicture(at, "Video", {0, 40}, OFFER_VIDEO_SIZE);
    // The price badge leans on the video's top right corner.
    engine::Image* badge = Dressed(at, "FreeBadge", {250, 560}, {220, 100}, Art::PANEL, BADGE_COLOR);
    badge->GetTransform().SetLocalEulerAngles({0, 0, 12});
    engine::Label* free = InterfaceBuild::MakeLabel(&badge->GetTransform(), "FreeText", {0, 0}, {200, 90},
                                                    std::string(LocalizerTags::FREE), 56);
    free->SetColor(BADGE_TEXT_COLOR);
    InterfaceBuild::MakeButton(at, "DownloadButton", {0, -700}, {560, 170}, std::string(LocalizerTags::DOWNLOAD));
    // The card's top right corner is at (450, 810). The cross reaches (455, 825), so it overhangs
    // that corner slightly; move it along when the card's size changes.
    MakeCloseCross(at, "ExitButton", {400, 770}, 110);

    auto* offer = page->AddComponent<UITavCrossPromotion>();
    offer->m_videoPlayer = video->RefAs<Tav::TavStreamVideo>();
    offer->m_nameText = name->RefAs<engine::Label>();
}

void BuildCrossPromotionBannerPage(engine::Transform* root) {
    engine::CreationBatch batch;
    // Not modal: the page under it keeps its touches everywhere but on the banner.
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UITavCrossPromotionBanner", false);
    engine::Transform* at = &page->GetTransform();
    // Four empty points, each anchored to one screen corner and moved inward, so they follow the
    // corners on any aspect ratio. With offset (120, 200) and a banner half size of (100, 170),
    // the rim stays 20 units from the side and 30 from the top or bottom. The signs flip per
    // corner because the offset must point into the screen.
    const struct {
        const char* name;
        Vector2 anchor;
        Vector2 offset;
    } corners[] = {
        {"TLMarker", {0, 1}, {BANNER_CORNER_OFFSET.x, -BANNER_CORNER_OFFSET.y}},
        {"BLMarker", {0, 0}, {BANNER_CORNER_OFFSET.x, BANNER_CORNER_OFFSET.y}},
        {"BRMarker", {1, 0}, {-BANNER_CORNER_OFFSET.x, BANNER_CORNER_OFFSET.y}},
        {"TRMarker", {1, 1}, {-BANNER_CORNER_OFFSET.x, -BANNER_CORNER_OFFSET.y}},
    };
    for (const auto& corner : corners) {
        engine::RectTransform* marker = engine::RectTransform::Create(corner.name, at);
        marker->SetAnchors(corner.anchor, corner.anchor);
        marker->SetAnchoredPosition(corner.offset);
        marker->SetSizeDelta({0, 0});
    }
    // Carries the whole banner, so moving this one object moves the video, rim, badge and cross
    // together. No position is set here; the banner component receives the holder for that.
    engine::RectTransform* holder = engine::RectTransform::Create("VideoHolder", at);
    holder->SetSizeDelta(BANNER_VIDEO_SIZE);
    engine::Transform* h = &holder->GetTransform();
    // The whole picture is the button to the game's store page.
    engine::Button* promote =
        InterfaceBuild::MakeButton(h, "CrossPomotionButton", {0, 0}, BANNER_VIDEO_SIZE + Vector2{BANNER_RIM * 2, BANNER_RIM * 2}, "");
    if (auto* rim = promote->Object().GetComponent<engine::Image>()) {
        rim->SetSprite(Art::GetSprite(Art::PANEL));
        if (rim->GetSprite() && rim->GetSprite()->HasBorder()) rim->SetType(engine::Image::Type::Sliced);
        rim->SetColor(FRAME_COLOR);
    }
    Tav::TavStreamVideo* video = MakeVideoPicture(h, "Video", {0, 0}, BANNER_VIDEO_SIZE);
    engine::Image* badge =
        Dressed(h, "FreeBadge", {0, -BANNER_VIDEO_SIZE.y / 2 + 10}, {130, 50}, Art::PANEL, BADGE_COLOR);
    engine::Label* free = InterfaceBuild::MakeLabel(&badge->GetTransform(), "FreeText", {0, 0}, {120, 46},
                                                    std::string(LocalizerTags::FREE), 30);
    free->SetColor(BADGE_TEXT_COLOR);
    // The centre is (86, 156) and the half size 30, so the cross reaches (116, 186) from the
    // holder's centre. That is still inside the corner offset of (120, 200), with 4 units to spare
    // at the side; a larger cross would leave the screen in the right-hand corners.
    MakeCloseCross(h, "CancelButton", {BANNER_VIDEO_SIZE.x / 2 - 4, BANNER_VIDEO_SIZE.y / 2 - 4}, 60);

    auto* banner = page->AddComponent<UITavCrossPromotionBanner>();
    banner->m_videoHolder = holder->RefAs<engine::RectTransform>();
    banner->m_videoPlayer = video->RefAs<Tav::TavStreamVideo>();
}
