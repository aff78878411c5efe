#include "scenes/GameInterface.h"

#include "art/InterfaceArt.h"
#include "art/Sounds.h"
#include "audio/TavAudioManager.h"
#include "framework/TavHelper.h"
#include "gameplay/LevelEvents.h"
#include "scenes/EndPagesBuild.h"
#include "scenes/HomePagesBuild.h"
#include "scenes/InterfaceBuild.h"
#include "scenes/PromoPagesBuild.h"
#include "services/OrvGameManager.h"
#include "services/TavAdsHandler.h"
#include "services/TavAppsFlyer.h"
#include "services/TavFlurry.h"
#include "services/TavCrossPromotionHandler.h"
#include "social/FacebookHandler.h"
#include "social/TavNativeShare.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/UIBonus.h"
#include "ui/UIHandler.h"
#include "ui/UIHome.h"
#include "ui/UIResultPages.h"
#include "ui/UIShowUnlockTool.h"
#include "ui/UITavCrossPromotion.h"
#include "ui/UITavMessageBox.h"
#include "ui/UITavRatePopup.h"
#include "ui/UITextPopupMenu.h"
#include "ui/UIWinNew.h"

#include <engine/core/Engine.h>
#include <engine/core/Listener.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>

namespace {

// The coin sprite of every rich label goes with the interface that set it.
class SharedSpritesKeeper : public engine::Component {
protected:
    void OnDestroy() override { engine::RichLabel::SetSharedSprites({}); }
};

template <class T> T& PageOf(const engine::SceneObject& root) {
    return *root.GetComponentInChildren<T>(true);
}

// The level's events reach the page stack, the win page and the rating prompt. Each connection is kept
// by the object that listens, so a page that is gone hears nothing.
void ConnectLevelToPages(engine::SceneObject& root, LevelEvents& level) {
    UIHandler& handler = *root.GetComponent<UIHandler>();
    UIWinNew& win = PageOf<UIWinNew>(root);
    UITavRatePopup& rating = PageOf<UITavRatePopup>(root);

    // At level start the win page captures the unlock progress before the win can move it; the page
    // stack shows home, and every page steps aside once play starts.
    engine::Listen(win.Object(), level.setUp, [&win](const LevelStarted&) { win.SetUp(); });
    engine::Listen(root, level.setUp, [&handler](const LevelStarted&) {
        handler.HideAllMenus();
        handler.GotoMenu<UIHome>(false, false);
    });
    engine::Listen(root, level.started, [&handler](const LevelStarted&) { handler.HideAllMenus(); });

    // The end pages: the lose page, or the win page with the rating prompt in front of it when its
    // counters say it is time to ask.
    engine::Listen(root, level.endPageDue, [&handler](const EndPageDue& due) {
        if (!due.isWin) handler.GotoMenu<UILose>(false, false);
    });
    engine::Listen(win.Object(), level.endPageDue, [&win](const EndPageDue& due) {
        if (due.isWin) win.ShowUnlockProgress();
    });
    engine::Listen(rating.Object(), level.endPageDue, [](const EndPageDue& due) {
        if (due.isWin) UITavRatePopup::ShowRatePopup();
    });
}

// The bonus page's rewarded video comes from the ad facade through the game's video manager, which tells
// the player in the text popup when there is none.
void ConnectPagesToAds(engine::SceneObject& root, OrvGameManager& videos) {
    UIBonus& bonus = PageOf<UIBonus>(root);
    UITextPopupMenu& popup = PageOf<UITextPopupMenu>(root);
    engine::SceneObject& services = videos.Object();
    engine::Listen(services, bonus.m_ads.isRewardedVideoLoaded,
                   [](bool& loaded) { loaded = Tav::TavAdsHandler::Instance()->IsRewardBasedVideoLoaded(); });
    engine::Listen(services, bonus.m_ads.showVideoAds, [&videos](UIBonus::VideoRequest& request) {
        request.started = videos.ShowVideoAds(request.place, request.extraData, request.callback);
    });
    engine::Listen(popup.Object(), videos.m_noVideoNotice,
                   [&popup](const std::string& text, const std::string& button) {
                       popup.ShowText(text, button, nullptr);
                   });
}

// The win page's share button shares the screen it shows, the cleaned nose, with a line of text and the
// game's store page, through the run's share object.
void ConnectWinToShare(UIWinNew& win) {
    engine::Listen(win.Object(), win.m_shareFlow.shareDue, [] {
        TavNativeShare* share = TavNativeShare::I;
        const theLocalizer* localizer = theLocalizer::I();
        if (!share || !localizer) return;
        const std::string name = UITavRatePopup::GAME_NAME;
        share->ShareScreenshotWithText(Tav::Format(localizer->GetText(LocalizerTags::SHARE_TEXT), name), name,
                                       Tav::TavHelper::GetAppLink());
    });
}

// The maker's other games, only while the cross-promotion's addresses are set: each continue on the win page
// asks the full-screen offer (it shows at the tenth win, then every fifth), and the banner plays a game's
// video in the bottom left corner of the win and lose pages once the catalogue has a game, going with them.
void ConnectCrossPromotion(engine::SceneObject& root, LevelEvents& level) {
    if (!Tav::CrossPromotionInfo::Get().IsOn()) return;
    UIWinNew& win = PageOf<UIWinNew>(root);
    UITavCrossPromotion& offer = PageOf<UITavCrossPromotion>(root);
    UITavCrossPromotionBanner& banner = PageOf<UITavCrossPromotionBanner>(root);
    engine::Listen(offer.Object(), win.m_offerFlow.offerDue, [&offer](bool& shows) {
        shows = offer.ShowCrossPromotion();
        if (shows) UITavCrossPromotionBanner::HideCrossPromotion();
    });
    engine::Listen(offer.Object(), win.m_offerFlow.isOfferShowing,
                   [&offer](bool& showing) { showing = showing || offer.IsEnabled(); });
    engine::Listen(banner.Object(), level.endPageDue, [&banner](const EndPageDue&) {
        if (!UITavCrossPromotionBanner::IsHaveCrossPromotion()) return;
        UITavCrossPromotionBanner::ShowCrossPromotion(UITavCrossPromotionBanner::POS::BL, {0, 0, 0});
        banner.UpdateSortingOrder();
    });
}

}  // namespace

engine::Connection ConnectCrossPromotionService(TavGameLoader::Services& services) {
    return services.crossPromotionInit.Connect([] {
        if (Tav::TavCrossPromotionHandler* handler = Tav::TavCrossPromotionHandler::Instance())
            handler->StartIfConfigured();
    });
}

engine::Connection ConnectShareService(TavGameLoader::Services& services, engine::ShareSheet& sheet) {
    return services.nativeShareInit.Connect([&sheet] { TavNativeShare::Initialize(&sheet); });
}

engine::Connection ConnectSocialService(TavGameLoader::Services& services, Tav::SocialLibrary& library) {
    return services.facebookInit.Connect([&library] { FacebookHandler::Init(&library); });
}

std::vector<engine::Connection> ConnectAnalyticsServices(TavGameLoader::Services& services) {
    std::vector<engine::Connection> connections;
    connections.push_back(services.appsFlyerInit.Connect([] { TavAppsFlyer::Initialize(); }));
    connections.push_back(services.flurryInit.Connect([] { TavFlurry::Initialize(); }));
    return connections;
}

engine::SceneObject* BuildGameInterface(LevelEvents& level, engine::SpritePtr gameIcon) {
    // "<sprite=0>" in any label is the coin.
    engine::RichLabel::SetSharedSprites({Art::GetInlineSprite(Art::COIN_SPRITE_INDEX)});
    engine::SceneObject* root = InterfaceBuild::BuildInterfaceRoot({
        BuildHomePage,
        BuildWinNewPage,
        BuildWinPage,
        BuildWinBonusPage,
        BuildBonusPage,
        BuildLosePage,
        BuildSettingsPage,
        BuildUnlockToolsPage,
        BuildShowUnlockToolPage,
        BuildMessageBoxPage,
        BuildRateMenuPage,
        BuildRatePopupPage,
        BuildTextPopupPage,
        BuildCrossPromotionPage,
        BuildCrossPromotionBannerPage,
    });
    root->AddComponent<SharedSpritesKeeper>();
    PageOf<UITavRatePopup>(*root).m_gameIcon = std::move(gameIcon);
    // The services that live as long as the interface: the named sounds and the rewarded-video manager.
    engine::SceneObject* services = engine::CreateObject("Services", &root->GetTransform());
    services->AddComponent<Tav::TavAudioManager>()->sounds = Tav::GameSounds();
    OrvGameManager* videos = services->AddComponent<OrvGameManager>();
    Tav::TavAudioManager::HookSoundSwitch();
    // A won level's analytics event, connected first of the level's listeners so it is logged before the
    // social network's level event.
    engine::Listen(*services, level.ended, [](const LevelEnded& ended) {
        if (ended.isWin) TavFlurry::LogLevel(ended.levelID);
    });
    // Then the social network's level event, won or lost (nothing while its library is not started).
    engine::Listen(*services, level.ended, [](const LevelEnded& ended) {
        FacebookHandler::LogLevelEvent(ended.fbLevelID, ended.isWin);
    });

    // Every listener of the interface, connected here once for the whole run.
    ConnectWinToUnlockPage(PageOf<UIWinNew>(*root), PageOf<UIShowUnlockTool>(*root),
                           *root->GetComponent<UIHandler>());
    ConnectLevelToPages(*root, level);
    ConnectPagesToAds(*root, *videos);
    ConnectWinToShare(PageOf<UIWinNew>(*root));
    ConnectCrossPromotion(*root, level);
    return root;
}

void BuildLoadingScreen() {
    engine::SceneObject* screen = InterfaceBuild::MakePageObject(nullptr, "LoadingScreen", false);
    // The loading scene's camera clears to the background colour; the screen adds only its text.
    InterfaceBuild::MakeLabel(&screen->GetTransform(), "LoadingText", {0, -600}, {800, 120},
                              std::string(LocalizerTags::LOADING), 64);
}

bool ShowSaveProblem() {
    UITavMessageBox* box = UITavMessageBox::Instance();
    const theLocalizer* localizer = theLocalizer::I();
    if (!box || !localizer) return false;
    box->ShowMessage(localizer->GetText(LocalizerTags::SAVE_FAILED_TITLE), localizer->GetText(LocalizerTags::SAVE_FAILED),
                     MB::OK, MB::INVALID, MB::INVALID, nullptr, "");
    return true;
}
