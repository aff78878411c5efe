#include "scenes/GameInterface.h"

#include "art/InterfaceArt.h"
#include "art/Sounds.h"
#include "audio/TavAudioManager.h"
#include "gameplay/LevelManager.h"
#include "scenes/EndPagesBuild.h"
#include "scenes/HomePagesBuild.h"
#include "scenes/InterfaceBuild.h"
#include "services/OrvGameManager.h"
#include "services/TavAdsHandler.h"
#include "startup/TavGameLoader.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/UIBonus.h"
#include "ui/UIHandler.h"
#include "ui/UIHome.h"
#include "ui/UIResultPages.h"
#include "ui/UITavMessageBox.h"
#include "ui/UITavRatePopup.h"
#include "ui/UITextPopupMenu.h"
#include "ui/UIWinNew.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>

namespace {

// The level controller's calls into the pages; each finds its page when it is made, so a level played
// without the interface (tests, tools) finds none and the call does nothing.
void ConnectLevelToPages() {
    LevelManager::Hooks& hooks = LevelManager::s_hooks;
    hooks.hideAllMenus = [] {
        if (UIHandler* handler = UIHandler::I()) handler->HideAllMenus();
    };
    hooks.gotoMenu = [](LevelManager::Menu menu) {
        UIHandler* handler = UIHandler::I();
        if (!handler) return;
        if (menu == LevelManager::Menu::Home)
            handler->GotoMenu<UIHome>(false, false);
        else
            handler->GotoMenu<UILose>(false, false);
    };
    hooks.winSetUp = [] {
        if (UIWinNew* win = UIWinNew::I) win->SetUp();
    };
    hooks.winShowUnlockProgress = [] {
        if (UIWinNew* win = UIWinNew::I) win->ShowUnlockProgress();
        // The rating prompt asks after a win, when its counters say it is time; it opens in front.
        UITavRatePopup::ShowRatePopup();
    };
}

void ConnectPagesToServices() {
    UIBonus::s_hooks.isRewardedVideoLoaded = [] {
        return Tav::TavAdsHandler::Instance()->IsRewardBasedVideoLoaded();
    };
    UIBonus::s_hooks.showVideoAds = [](int place, int extraData, std::function<void(bool)> callback) {
        OrvGameManager* manager = OrvGameManager::I;
        return manager && manager->ShowVideoAds(place, extraData, std::move(callback));
    };
    OrvGameManager::s_hooks.showText = [](const std::string& text, const std::string& button) {
        if (UITextPopupMenu* popup = UITextPopupMenu::Instance()) popup->ShowText(text, button, nullptr);
    };
    UITavRatePopup::s_gameIcon = [] { return TavGameLoader::GameIcon(); };
}

}  // namespace

engine::SceneObject* BuildGameInterface() {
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
    });
    // The services that live as long as the interface: the named sounds and the rewarded-video manager.
    engine::SceneObject* services = engine::CreateObject("Services", &root->GetTransform());
    services->AddComponent<Tav::TavAudioManager>()->sounds = Tav::GameSounds();
    services->AddComponent<OrvGameManager>();
    Tav::TavAudioManager::HookSoundSwitch();
    ConnectWinToUnlockPage();
    ConnectLevelToPages();
    ConnectPagesToServices();
    return root;
}

void DisconnectGameInterface() {
    LevelManager::s_hooks = {};
    UIBonus::s_hooks = {};
    OrvGameManager::s_hooks = {};
    UIWinNew::s_hooks = {};
    UITavRatePopup::s_gameIcon = nullptr;
    engine::RichLabel::SetSharedSprites({});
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
