#include "scenes/EndPagesBuild.h"

#include "art/InterfaceArt.h"
#include "effects/CombineEffect.h"
#include "gameplay/ToolUnlockTable.h"
#include "scenes/InterfaceBuild.h"
#include "scenes/SceneBuilding.h"
#include "text/LocalizerTags.h"
#include "ui/CoinText.h"
#include "ui/TavScaleOnEnable.h"
#include "ui/UIBonus.h"
#include "ui/UIGiveCoinHandler.h"
#include "ui/UIHandler.h"
#include "ui/UIMovHelper.h"
#include "ui/UIResultPages.h"
#include "ui/UIShowUnlockTool.h"
#include "ui/UITournamentProgressNew.h"
#include "ui/UIWinNew.h"

#include <engine/core/Engine.h>
#include <engine/core/Listener.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>
#include <engine/ui/Image.h>
#include <engine/ui/Label.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>
#include <engine/ui/Sprite.h>

#include <string>
#include <typeindex>

namespace {

using engine::Vector2;
using engine::Vector3;

constexpr engine::Color COIN_COLOR{1, 0.82f, 0.32f, 1};             // the coin effect, as warm as the coin
constexpr engine::Color METER_COLOR{0.42f, 0.86f, 0.74f, 1};        // meters: mint over the fill's grey
constexpr engine::Color MAP_BACK_COLOR{0.2f, 0.46f, 0.48f, 0.96f};  // the map's teal card, hiding the face
constexpr engine::Color TRACK_COLOR{0.5f, 0.55f, 0.6f, 0.95f};      // a meter's slate track behind the mint
constexpr Vector2 BUTTON_SIZE{560, 170};
constexpr Vector2 SHARE_BUTTON_SIZE{300, 110};
constexpr Vector2 SHARE_BUTTON_POS{0, -835};
constexpr Vector2 TITLE_SIZE{1000, 160};
constexpr float TITLE_FONT = 96;
constexpr Vector2 NODE_SIZE{56, 56};
constexpr Vector2 TOOL_SPRITE_SIZE{320, 320};               // the next tool's icon and outline pictures
constexpr int MAP_BACKGROUNDS = Art::MAP_BACKGROUND_COUNT;  // map pictures the preview cycles through
constexpr Vector3 MAP_SLIDE_OFFSET{0, 900, 0};              // the map drops in from above
constexpr float MAP_MARGIN = 25;         // the card's edge to the bar, and to the preview on the right
constexpr float MAP_PREVIEW_SIZE = 140;  // the next map's picture, inside the card's right end
constexpr Vector2 METER_SIZE{600, 50};   // the win page's meter toward the next tool
constexpr Vector2 TRACK_EXTRA{16, 16};   // the track shows as a rim around the full meter
constexpr float MAP_SLIDE_TIME = 0.25f;  // smoothing time of the map's slide-in
constexpr Vector2 LOSE_MAP_POS{0, -490};     // the lose page's map, between the mouth and the button
constexpr Vector2 LOSE_BUTTON_POS{0, -720};  // the lose page's replay button

engine::RectTransform* MakeRect(engine::Transform* parent, const std::string& name, Vector2 pos,
                                Vector2 size) {
    engine::RectTransform* rect = engine::RectTransform::Create(name, parent);
    rect->SetAnchoredPosition(pos);
    rect->SetSizeDelta(size);
    return rect;
}

engine::RichLabel* MakeRichLabel(engine::Transform* parent, const std::string& name, Vector2 pos,
                                 Vector2 size, float fontSize) {
    engine::RectTransform* rect = MakeRect(parent, name, pos, size);
    auto* label = rect->Object().AddComponent<engine::RichLabel>();
    label->SetFontSize(fontSize);
    label->SetRaycastTarget(false);
    return label;
}

// An image showing one of the interface's pictures, nine-sliced when the picture has a border.
engine::Image* MakeSpriteImage(engine::Transform* parent, const std::string& name, Vector2 pos, Vector2 size,
                               std::string_view sprite, engine::Color color = engine::Color::White()) {
    engine::Image* image = InterfaceBuild::MakeImage(parent, name, pos, size, color);
    image->SetSprite(Art::GetSprite(sprite));
    if (image->GetSprite() && image->GetSprite()->HasBorder()) image->SetType(engine::Image::Type::Sliced);
    return image;
}

// Gives an image made elsewhere one of the interface's pictures, sliced when it has a border.
void Dress(engine::Image* image, std::string_view sprite, engine::Color color) {
    image->SetSprite(Art::GetSprite(sprite));
    image->SetColor(color);
    if (image->GetSprite() && image->GetSprite()->HasBorder()) image->SetType(engine::Image::Type::Sliced);
}

// A filled meter that grows from the left.
engine::Image* MakeMeter(engine::Transform* parent, const std::string& name, Vector2 pos, Vector2 size) {
    engine::Image* meter = InterfaceBuild::MakeImage(parent, name, pos, size, METER_COLOR);
    meter->SetSprite(Art::GetSprite(Art::BAR_FILL));
    meter->SetType(engine::Image::Type::Filled);
    meter->SetFillMethod(engine::Image::FillMethod::Horizontal);
    meter->SetFillOrigin(0);
    meter->SetFillAmount(0);
    return meter;
}

void AddTitle(engine::SceneObject& page, std::string_view tag) {
    InterfaceBuild::MakeLabel(&page.GetTransform(), "TitleText", {0, 640}, TITLE_SIZE, std::string(tag),
                              TITLE_FONT);
}

engine::SceneObject* MakeButtonObject(engine::SceneObject& parent, const std::string& name, Vector2 pos,
                                      std::string_view tag) {
    return &InterfaceBuild::MakeButton(&parent.GetTransform(), name, pos, BUTTON_SIZE, std::string(tag))
                ->Object();
}

// One map node: the locked look underneath, the three other looks and the level icon over it.
engine::SceneObject* MakeMapNode(engine::SpritePtr bonusIcon, engine::SpritePtr bossIcon) {
    engine::RectTransform* rect = engine::RectTransform::Create("MapNode");
    rect->SetAnchors({0, 0.5f}, {0, 0.5f});
    rect->SetSizeDelta(NODE_SIZE);
    engine::Image* locked = rect->Object().AddComponent<engine::Image>();
    locked->SetSprite(Art::GetSprite(Art::MAP_NODE));
    locked->SetRaycastTarget(false);
    engine::Transform* t = &rect->GetTransform();
    auto look = [t](const char* name, Vector2 size, std::string_view sprite) {
        engine::SceneObject& object = MakeSpriteImage(t, name, {0, 0}, size, sprite)->Object();
        object.SetActive(false);
        return &object;
    };
    engine::SceneObject* win = look("WinHolder", NODE_SIZE, Art::MAP_NODE_FINISHED);
    win->AddComponent<TavScaleOnEnable>();
    engine::SceneObject* lose = look("LoseHolder", NODE_SIZE, Art::MAP_NODE_LOST);
    engine::SceneObject* current = look("CurrHolder", NODE_SIZE * 1.3f, Art::MAP_NODE_CURRENT);
    engine::SceneObject* icon = look("LevelIcon", NODE_SIZE * 0.7f, "");  // the bonus or boss icon, when any

    auto* node = rect->Object().AddComponent<UITournamentNode>();
    node->m_winHolder = win->SelfRef();
    node->m_loseHolder = lose->SelfRef();
    node->m_currHolder = current->SelfRef();
    node->m_levelIcon = icon->GetComponent<engine::Image>()->RefAs<engine::Image>();
    node->m_bonusIcon = std::move(bonusIcon);
    node->m_bossIcon = std::move(bossIcon);
    return &rect->Object();
}

// One coin icon of the coin flight: a plain object the flight moves freely, its picture below it.
engine::SceneObject* MakeCoinIcon() {
    engine::SceneObject* icon = engine::CreateObject("CoinIcon");
    icon->AddComponent<UIDiamond>();
    MakeSpriteImage(&icon->GetTransform(), "Picture", {0, 0}, {64, 64}, Art::COIN);
    return icon;
}

}  // namespace

UITournamentProgressNew* BuildTournamentMap(engine::Transform* parent, Vector2 pos) {
    // A plain object, so that its slide-in moves it freely; the bars below carry the layout.
    engine::SceneObject* widget = engine::CreateObject("LevelMap", parent);
    widget->GetTransform().SetLocalPosition({pos.x, pos.y, 0});
    engine::Transform* w = &widget->GetTransform();

    // One card carries the bar and, at its right end, the next map's picture; the widget sizes the card
    // and the bar with the number of levels, and both ends follow the card's edges.
    engine::RectTransform* bg = MakeRect(w, "BgBar", {0, 0}, {600, 200});
    engine::Image* bgImage = bg->Object().AddComponent<engine::Image>();
    Dress(bgImage, Art::PANEL, MAP_BACK_COLOR);
    bgImage->SetRaycastTarget(false);
    engine::Transform* b = &bg->GetTransform();

    engine::RectTransform* mainBar = MakeRect(b, "MainBar", {MAP_MARGIN, 0}, {380, 70});
    mainBar->SetAnchors({0, 0.5f}, {0, 0.5f});
    mainBar->SetPivot({0, 0.5f});
    engine::Image* mainImage = mainBar->Object().AddComponent<engine::Image>();
    Dress(mainImage, Art::BAR_BACKGROUND, engine::Color::White());
    mainImage->SetRaycastTarget(false);
    engine::Transform* m = &mainBar->GetTransform();

    // The span of the nodes follows the main bar: its width less the bar's extra width.
    engine::Image* meter = MakeMeter(m, "MeterBar", {0, 0}, {0, 20});
    engine::RectTransform* meterRect = meter->GetRectTransform();
    meterRect->SetAnchors({0, 0.5f}, {1, 0.5f});
    meterRect->SetPivot({0, 0.5f});
    meterRect->SetSizeDelta({-UITournamentProgressNew::MAIN_BAR_EXTRA, 20});
    meterRect->SetAnchoredPosition({UITournamentProgressNew::FIRST_NODE_X, 0});

    engine::RectTransform* holder = MakeRect(m, "NodeHolder", {0, 0}, {0, 0});
    holder->SetAnchors({0, 0.5f}, {0, 0.5f});
    engine::Image* indicator = MakeSpriteImage(m, "Indicator", {0, 60}, {40, 40}, Art::MAP_POINTER);
    indicator->GetRectTransform()->SetAnchors({0, 0.5f}, {0, 0.5f});
    indicator->Object().AddComponent<TavScaleOnEnable>();

    engine::Image* preview = MakeSpriteImage(b, "NextMapPreview", {-MAP_MARGIN, 0},
                                             {MAP_PREVIEW_SIZE, MAP_PREVIEW_SIZE}, Art::MapBackgroundName(0));
    preview->GetRectTransform()->SetAnchors({1, 0.5f}, {1, 0.5f});
    preview->GetRectTransform()->SetPivot({1, 0.5f});

    auto* slide = widget->AddComponent<TavMovOnEnable>();
    slide->m_offsetOut = MAP_SLIDE_OFFSET;
    slide->m_speedFactor = MAP_SLIDE_TIME;
    auto* map = widget->AddComponent<UITournamentProgressNew>();
    map->m_bgBar = bg->RefAs<engine::RectTransform>();
    map->m_mainBar = mainBar->RefAs<engine::RectTransform>();
    map->m_meterBar = meterRect->RefAs<engine::RectTransform>();
    map->m_meter = meter->RefAs<engine::Image>();
    map->m_indicator = indicator->Object().SelfRef();
    map->m_nodeHolder = holder->Object().SelfRef();
    map->m_nextBGImage = preview->RefAs<engine::Image>();
    for (int i = 0; i < MAP_BACKGROUNDS; ++i) {
        map->m_bgSprs.push_back(Art::GetSprite(Art::MapBackgroundName(i)));
    }
    engine::SpritePtr bonusIcon = Art::GetSprite(Art::BONUS_ICON);
    engine::SpritePtr bossIcon = Art::GetSprite(Art::BOSS_ICON);
    map->m_nodePrefab = {"MapNode", [bonusIcon, bossIcon] { return MakeMapNode(bonusIcon, bossIcon); }};
    return map;
}

void BuildWinNewPage(engine::Transform* root) {
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UIWinNew", true);
    engine::Transform* p = &page->GetTransform();
    AddTitle(*page, LocalizerTags::LEVEL_COMPLETE);
    MakeRichLabel(p, "DayText", {0, 480}, {800, 120}, 72);

    engine::RectTransform* unlock = MakeRect(p, "UnlockHolder", {0, 0}, {800, 700});
    engine::Transform* u = &unlock->GetTransform();
    InterfaceBuild::MakeLabel(u, "NextToolText", {0, 300}, {800, 100}, std::string(LocalizerTags::NEXT_TOOL),
                              56);
    InterfaceBuild::MakeImage(u, "OutlineImage", {0, 40}, TOOL_SPRITE_SIZE, {1, 1, 1, 0.5f});
    MakeSpriteImage(u, "MeterTrack", {0, -200}, METER_SIZE + TRACK_EXTRA, Art::BAR_BACKGROUND, TRACK_COLOR);
    MakeMeter(u, "Meter", {0, -200}, METER_SIZE);
    InterfaceBuild::MakeImage(u, "IconImage", {0, 40}, TOOL_SPRITE_SIZE);
    engine::RichLabel* percentage = MakeRichLabel(u, "PercentageText", {0, -290}, {400, 100}, 64);
    percentage->Object().AddComponent<TavScaleOnEnable>();

    // After an unlock the page comes back with the new tool where the meter was.
    engine::RectTransform* unlocked = MakeRect(p, "UnlockedHolder", {0, 0}, {800, 700});
    InterfaceBuild::MakeLabel(&unlocked->GetTransform(), "NewToolText", {0, 300}, {800, 100},
                              std::string(LocalizerTags::NEW_TOOL), 64);
    InterfaceBuild::MakeImage(&unlocked->GetTransform(), "UnlockedImage", {0, 0}, TOOL_SPRITE_SIZE);
    unlocked->Object().SetActive(false);

    MakeButtonObject(*page, "ContinueButton", {0, -650}, LocalizerTags::CONTINUE);
    // Small, under the continue button, so that it never covers the nose it shares.
    InterfaceBuild::MakeButton(p, "ShareButton", SHARE_BUTTON_POS, SHARE_BUTTON_SIZE,
                               std::string(LocalizerTags::SHARE));

    auto* win = page->AddComponent<UIWinNew>();
    // A name the art does not draw still gets a picture of the right size, shown as a flat colour.
    auto picture = [](const std::string& name) {
        engine::SpritePtr sprite = Art::GetSprite(name);
        return sprite ? sprite : engine::Sprite::CreateBlank(name, TOOL_SPRITE_SIZE);
    };
    for (const ToolEntity::ToolUnlock& row : MakeToolUnlockTable()) {
        win->m_toolSprites[row.m_outLineSprite] = picture(row.m_outLineSprite);
        win->m_toolSprites[row.m_icon] = picture(row.m_icon);
    }
}

void BuildWinPage(engine::Transform* root) {
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UIWin", true);
    AddTitle(*page, LocalizerTags::COMPLETED);
    BuildTournamentMap(&page->GetTransform(), {0, 200});
    MakeButtonObject(*page, "ContinueButton", {0, -650}, LocalizerTags::CONTINUE);
    page->AddComponent<UIWin>();
}

void BuildWinBonusPage(engine::Transform* root) {
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UIWinBonus", true);
    AddTitle(*page, LocalizerTags::BONUS_COMPLETE);
    InterfaceBuild::MakeLabel(&page->GetTransform(), "WellDoneText", {0, 200}, {900, 120},
                              std::string(LocalizerTags::WELL_DONE), 64);
    MakeButtonObject(*page, "NextButton", {0, -650}, LocalizerTags::NEXT);
    page->AddComponent<UIWinBonus>();
}

void BuildLosePage(engine::Transform* root) {
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UILose", true);
    AddTitle(*page, LocalizerTags::LEVEL_FAILED);
    // The map lies on the patient's chin, under the mouth, so that the face and the targets still left on
    // the nose show; the replay button sits a little lower than the win page's to make room for it.
    BuildTournamentMap(&page->GetTransform(), LOSE_MAP_POS);
    MakeButtonObject(*page, "ReplayButton", LOSE_BUTTON_POS, LocalizerTags::REPLAY);
    page->AddComponent<UILose>();
}

void BuildBonusPage(engine::Transform* root) {
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UIBonus", true);
    engine::Transform* p = &page->GetTransform();
    AddTitle(*page, LocalizerTags::YOU_EARNED);

    // The balance in the top corner, where the coin icons land.
    engine::RectTransform* balance = MakeRect(p, "CoinBalance", {300, 820}, {360, 100});
    engine::RectTransform* bump = MakeRect(&balance->GetTransform(), "CoinBump", {0, 0}, {360, 100});
    auto* balanceLabel = bump->Object().AddComponent<engine::RichLabel>();
    balanceLabel->SetFontSize(56);
    balanceLabel->SetRaycastTarget(false);
    auto* coinText = bump->Object().AddComponent<CoinText>();
    coinText->m_text = balanceLabel->RefAs<engine::RichLabel>();
    coinText->m_holder = bump->Object().SelfRef();
    engine::RectTransform* marker = MakeRect(&balance->GetTransform(), "CoinMarker", {-140, 0}, {0, 0});

    engine::RectTransform* earned = MakeRect(p, "EarnedBlock", {0, 0}, {900, 800});
    engine::Transform* e = &earned->GetTransform();
    engine::RichLabel* earnedText = MakeRichLabel(e, "EarnedCoinsText", {0, 250}, {800, 160}, 110);
    earnedText->Object().AddComponent<TavScaleOnEnable>();
    engine::SceneObject* claim =
        MakeButtonObject(earned->Object(), "ClaimWithAdButton", {0, -50}, LocalizerTags::CLAIM_X3);
    auto* wobble = claim->AddComponent<BuyButtonBehavior>();
    wobble->SetEnabled(false);
    engine::SceneObject* noThanks =
        MakeButtonObject(earned->Object(), "NoThanksButton", {0, -280}, LocalizerTags::NO_THANKS);
    auto* block = earned->Object().AddComponent<YouEarnedText>();
    block->m_earnedCoinsText = earnedText->RefAs<engine::RichLabel>();
    block->m_videoButtonBehavior = wobble->RefAs<BuyButtonBehavior>();
    block->m_claimX3Button = claim->SelfRef();
    block->m_noThanksButton = noThanks->SelfRef();

    engine::SceneObject* continueButton =
        MakeButtonObject(*page, "ContinueButton", {0, -650}, LocalizerTags::CONTINUE);

    engine::SceneObject* flightObject = engine::CreateObject("CoinFlight", p);
    auto* flight = flightObject->AddComponent<UIGiveCoinHandler>();
    flight->m_diamondWorldMarker = marker->Object().SelfRef();
    flight->m_uiDimondPrefab = {"CoinIcon", MakeCoinIcon};
    flight->m_effect =
        SceneBuilding::MakeEffect("CoinEffect", &marker->GetTransform(), Vector3{0}, COIN_COLOR, 0.4f)
            ->RefAs<CombineEffect>();

    auto* bonus = page->AddComponent<UIBonus>();
    bonus->m_youEarnedText = block->RefAs<YouEarnedText>();
    bonus->m_coinHandler = flight->RefAs<UIGiveCoinHandler>();
    bonus->m_continueButton = continueButton->SelfRef();
}

void ConnectWinToUnlockPage(UIWinNew& win, UIShowUnlockTool& unlock, const UIHandler& handler) {
    engine::Listen(unlock.Object(), win.m_unlockFlow.unlockDue,
                   [&unlock](ToolEntity::Tool tool) { unlock.ShowUnlock(tool); });
    engine::Listen(unlock.Object(), win.m_unlockFlow.isUnlockPageEnabled, [&handler](bool& enabled) {
        enabled = handler.IsMenuEnabled(std::type_index(typeid(UIShowUnlockTool)));
    });
}
