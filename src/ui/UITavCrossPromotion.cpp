/*
 * Offers other games on a full-screen page and on a banner, both fed by the cross-promotion
 * handler. Each page walks the handler's games with its own counter, keeps the chosen one in
 * m_showingApp, plays its video and opens its store link on a click. The full-screen page holds
 * back until enough requests have been made, while the banner opens on request and moves to
 * another game after a click. A marker component can steer the banner's video holder from frame to
 * frame.
 */
#include "ui/UITavCrossPromotion.h"

#include "audio/TavSoundManager.h"
#include "framework/TavHelper.h"
#include "framework/TavStreamVideo.h"

#include <engine/core/SceneObject.h>
#include <engine/device/Device.h>
#include <engine/render/Camera.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Label.h>
#include <engine/ui/RawImage.h>
#include <engine/ui/RectTransform.h>

#include <string_view>

namespace {

// Null means start-up has not installed the handler yet, so callers check the result before using
// it.
Tav::TavCrossPromotionHandler* Handler() {
    // Never creates the handler: a page asks only once start-up has made it.
    if (!Tav::TavCrossPromotionHandler::IsInstalled()) return nullptr;
    return Tav::TavCrossPromotionHandler::Instance();
}

// Shared by both pages with different effects: the full-screen offer closes, the banner moves on
// to the next game.
bool IsCloseName(const engine::Button* button) {
    return UIPage::IsName(button, "CancelButton") || UIPage::IsName(button, "DarkPanel") ||
           UIPage::IsName(button, "ExitButton");
}

}  // namespace

// --- the full-screen offer ---

void UITavCrossPromotion::Awake() {
    instance = this;
    m_nRemainning = static_cast<int>(Tav::CrossPromotionInfo::Get().CROSSPROMOTION_FIRST_OFFER);
    UIPage::Awake();
}

void UITavCrossPromotion::OnDestroy() {
    // Cleared only while it still points here, so destroying an older page does not unregister a
    // newer one.
    if (instance == this) instance = nullptr;
    UIPage::OnDestroy();
}

bool UITavCrossPromotion::IsHaveCrossPromotion() {
    const Tav::TavCrossPromotionHandler* handler = Handler();
    return handler && handler->IsAvailable();
}

bool UITavCrossPromotion::ShowCrossPromotion() {
    Tav::TavCrossPromotionHandler* handler = Handler();
    if (!handler || !handler->IsAvailable()) return false;
    // Counts requests made while an offer is available. Starting from 3, the first two return
    // false and the third goes on. If that one meets an installed game the count stays at 0, so
    // the following request passes this test as well.
    if (--m_nRemainning > 0) return false;
    Tav::AppInfo* game = handler->GetApp(m_nAppCounter);
    ++m_nAppCounter;
    if (!game || game->IsAppInstalled()) return false;  // the next request tries the next game at once
    // Kept for the click handler: m_nAppCounter has already moved past the game on show.
    m_showingApp = *game;
    m_nRemainning = handler->m_remainingCounter;
    if (m_nameText) m_nameText->SetText(game->m_name);
    Enable(true);  // active first: the video's playback runs on the page's objects
    UpdateSortingOrder();
    if (m_videoPlayer) {
        if (m_videoPlayer->m_frameImage) m_videoPlayer->m_frameImage->SetEnabled(true);
        m_videoPlayer->PlayVideo(game->m_videoPath, true);
    }
    return true;
}

void UITavCrossPromotion::OnButtonClicked(engine::Button* button) {
    // The base handler is not called, so each branch plays the click itself and a button with
    // another name does nothing.
    if (IsCloseName(button)) {
        Tav::TavSoundManager::Click();
        Enable(false);
    } else if (IsName(button, "CrossPromotion") || IsName(button, "DownloadButton")) {
        Tav::TavSoundManager::Click();
        if (m_showingApp) engine::Device::OpenURL(m_showingApp->GetStoreLink());
        // Hiding first makes the offer vanish at once, where the close buttons above let it fade.
        Show(false);
        Enable(false);
    }
}

bool UITavCrossPromotion::IsAppInstalled(const std::string& bundleID) {
    return Tav::TavCrossPromotionHandler::IsAppInstalledAndroid(bundleID);
}

// --- the banner ---

void UITavCrossPromotionBanner::Awake() {
    instance = this;
    UIPage::Awake();
}

void UITavCrossPromotionBanner::OnDestroy() {
    if (instance == this) instance = nullptr;
    UIPage::OnDestroy();
}

void UITavCrossPromotionBanner::SetUp(bool editor) {
    UIPage::SetUp(editor);
    // The first marker stands for all four: when it is set, the others are not looked up.
    if (editor || !m_plusMarkers[0]) {
        // UpdatePlusBTPos uses the POS value as an index into m_plusMarkers, so this order has to
        // match the order of the POS values.
        constexpr std::string_view names[] = {"TLMarker", "BLMarker", "BRMarker", "TRMarker"};
        for (size_t i = 0; i < m_plusMarkers.size(); ++i) {
            engine::RectTransform* marker =
                Tav::TavHelper::FindChildRecursive<engine::RectTransform>(&Object(), names[i]);
            m_plusMarkers[i] = marker ? marker->RefAs<engine::RectTransform>() : engine::Ref<engine::RectTransform>();
        }
    }
}

void UITavCrossPromotionBanner::UpdatePlusBTPos() {
    const engine::Ref<engine::RectTransform>& marker = m_plusMarkers[static_cast<size_t>(m_plusBTPos)];
    if (!m_videoHolder || !marker) return;
    engine::Transform& holder = m_videoHolder->GetTransform();
    holder.SetParent(&marker->GetTransform(), false);
    // Position and scale are reset after the change of parent, so the holder sits exactly on the
    // marker with nothing left over from its previous place.
    holder.SetLocalPosition({0, 0, 0});
    holder.SetLocalScale({1, 1, 1});
}

bool UITavCrossPromotionBanner::ShowCrossPromotion(POS pos, engine::Vector3 offset) {
    UITavCrossPromotionBanner* banner = instance;
    if (!banner) return false;
    banner->m_plusBTPos = pos;
    banner->UpdatePlusBTPos();
    // Replaces the zero position just set by UpdatePlusBTPos, so the offset is measured from the
    // chosen marker.
    if (banner->m_videoHolder) banner->m_videoHolder->GetTransform().SetLocalPosition(offset);

    Tav::TavCrossPromotionHandler* handler = Handler();
    Tav::AppInfo* game = nullptr;
    if (handler) {
        int tried = 0;
        // Skips installed games, starting where the last search stopped. When every game is
        // installed the loop does not run and game stays null; tried bounds the search otherwise.
        while (!handler->IsAllAppInstalled()) {
            game = handler->GetApp(banner->m_nAppCounter);
            ++banner->m_nAppCounter;
            if (!game || !game->IsAppInstalled()) break;
            if (++tried > handler->GetAppCount()) break;
        }
    }
    // Switching the object off and on again puts a banner that is already open through a fresh
    // activation.
    banner->Show(false);
    banner->Enable(true);
    if (handler && !handler->IsAllAppInstalled() && game) {
        banner->m_showingApp = *game;
    } else {
        banner->m_showingApp.reset();
    }
    banner->ShowPicture(banner->m_showingApp.has_value());
    // True means the banner is open, not that a game was found: without one the picture is off and
    // its button leads to MoreGames.
    return true;
}

bool UITavCrossPromotionBanner::ShowCrossPromotion(engine::Vector3 ppos) {
    if (!ShowCrossPromotion(POS::TL, {0, 0, 0})) return false;
    // Runs after the other overload, which would otherwise overwrite the position with the
    // marker's. Its success also guarantees that instance is set.
    if (instance->m_videoHolder) instance->m_videoHolder->GetTransform().SetPosition(ppos);
    return true;
}

void UITavCrossPromotionBanner::HideCrossPromotion() {
    if (!instance) return;
    instance->Enable(false);
    instance->Show(false);
}

void UITavCrossPromotionBanner::NextApp() {
    Tav::TavCrossPromotionHandler* handler = Handler();
    Tav::AppInfo* game = nullptr;
    if (handler) {
        // At most one lookup per game. With the counter at 4, that game installed and the next one
        // not, the game at 5 is taken and the counter ends at 6.
        for (int i = 0; i < handler->GetAppCount(); ++i) {
            game = handler->GetApp(m_nAppCounter);
            ++m_nAppCounter;
            if (game && !game->IsAppInstalled()) break;
        }
    }
    if (game) {
        m_showingApp = *game;
    } else {
        m_showingApp.reset();
    }
    ShowPicture(m_showingApp.has_value());
}

// With on true, m_showingApp must hold a game, as it is dereferenced unchecked; both callers pass
// has_value() for that reason.
void UITavCrossPromotionBanner::ShowPicture(bool on) {
    if (!m_videoPlayer) return;
    if (m_videoPlayer->m_frameImage) m_videoPlayer->m_frameImage->SetEnabled(on);
    if (on) m_videoPlayer->PlayVideo(m_showingApp->m_videoPath, true);
}

engine::Transform* UITavCrossPromotionBanner::GetVideoTransform() {
    if (!instance || !instance->m_videoHolder) return nullptr;
    return &instance->m_videoHolder->GetTransform();
}

bool UITavCrossPromotionBanner::IsHaveCrossPromotion() { return UITavCrossPromotion::IsHaveCrossPromotion(); }

void UITavCrossPromotionBanner::OnButtonClicked(engine::Button* button) {
    if (IsCloseName(button)) {
        Tav::TavSoundManager::Click();
        // Closing does not hide the banner, it only swaps the game; HideCrossPromotion takes it
        // off the screen.
        NextApp();
    } else if (button && button->Object().Name().find("CrossPomotionButton") != std::string::npos) {
        Tav::TavSoundManager::Click();
        if (m_showingApp) {
            engine::Device::OpenURL(m_showingApp->GetStoreLink());
        } else {
            Tav::TavHelper::MoreGames();
        }
        // Comes after the link is opened, because it replaces m_showingApp.
        NextApp();
    }
}

// --- the marker ---

void TavCPVideoMarker::Update() {
    // Copies the marker's pose to the video holder every frame, so a live marker overrides the
    // place chosen by ShowCrossPromotion.
    const engine::Vector3 own = GetTransform().Position();
    engine::Transform* holder = UITavCrossPromotionBanner::GetVideoTransform();
    if (!holder) return;
    engine::Vector3 place{own.x, own.y, 0};
    // With a world camera on the canvas the marker's x and y are turned into a screen point;
    // otherwise they are used unchanged with z at 0.
    if (m_canvas && m_canvas->WorldCamera()) place = m_canvas->WorldCamera()->WorldToScreenPoint({own.x, own.y, 0});
    holder->SetPosition(place);
    holder->SetEulerAngles(GetTransform().EulerAngles());
    holder->SetLocalScale(GetTransform().LocalScale());
}
