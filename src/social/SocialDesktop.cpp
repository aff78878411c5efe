#include "social/SocialDesktop.h"

#include "services/TavAnalytics.h"

#include <engine/core/Log.h>
#include <engine/device/Device.h>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace Tav {
namespace {

constexpr std::string_view TAG = "Social";

void Fail(const SocialCallback& callback, std::string error) {
    if (!callback) return;
    SocialResult result;
    result.error = std::move(error);
    callback(&result);
}

// Every byte but the unreserved ones as %XX, so any text (with '&', '#', spaces, any script) survives as
// one query value.
std::string Encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += ',';
        out += item;
    }
    return out;
}

// The dialog's address: the dialog base, "/dialog/<name>", the app id and each non-empty parameter.
std::string DialogUrl(std::string_view dialog, const std::vector<engine::EventParameter>& parameters) {
    const SocialSettings& settings = SocialSettings::Get();
    std::string url = settings.SOCIAL_DIALOG_URL;
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += "/dialog/";
    url += dialog;
    url += "?app_id=" + Encode(settings.SOCIAL_APP_ID) + "&display=page";
    for (const engine::EventParameter& p : parameters) {
        if (!p.value.empty()) url += "&" + p.name + "=" + Encode(p.value);
    }
    return url;
}

// A dialog runs in the browser, which tells the game nothing back: the result says it was opened and that
// its outcome is not known.
void OpenDialog(std::string_view dialog, const std::vector<engine::EventParameter>& parameters,
                const SocialCallback& callback) {
    const std::string url = DialogUrl(dialog, parameters);
    if (!engine::Device::OpenURL(url)) {
        Fail(callback, "the browser could not be opened for the " + std::string(dialog) + " dialog");
        return;
    }
    engine::Log::Info(TAG, "opened the " + std::string(dialog) + " dialog in the browser");
    if (!callback) return;
    SocialResult result;
    result.rawResult =
        nlohmann::json{{"dialog", dialog}, {"opened", true}, {"outcome", "unknown"}, {"url", url}}.dump();
    callback(&result);
}

}  // namespace

std::string SocialDialogEncode(std::string_view text) { return Encode(text); }

void SocialDesktop::Init(std::function<void()> onInitComplete, std::function<void(bool)> /*onHideGame*/) {
    // The desktop library never hides the game: its login runs in the browser and the terminal.
    m_initialized = SocialSettings::Get().IsConfigured();
    if (onInitComplete) onInitComplete();
}

void SocialDesktop::ActivateApp() {
    if (m_initialized) LogAppEvent(ACTIVATE_APP_EVENT, std::nullopt, {});
}

void SocialDesktop::LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                                const std::vector<engine::EventParameter>& parameters) {
    if (!m_initialized) return;
    std::vector<engine::EventParameter> stored = parameters;
    if (valueToSum) {
        char number[64];
        std::snprintf(number, sizeof number, "%.17g", *valueToSum);
        stored.push_back({VALUE_TO_SUM, number});
    }
    TavAnalytics::Log(TavAnalytics::SOCIAL, name, stored);
}

void SocialDesktop::Login(const std::vector<std::string>& /*permissions*/, SocialCallback callback) {
    Fail(callback, m_initialized ? "the login is not available on the desktop yet" : NOT_INITIALISED);
}

void SocialDesktop::Logout() {}

bool SocialDesktop::IsLoggedIn() const { return false; }

std::vector<std::string> SocialDesktop::GrantedPermissions() const { return {}; }

void SocialDesktop::Graph(const SocialGraphCall& /*call*/, SocialCallback callback) {
    Fail(callback, m_initialized ? "not logged in" : NOT_INITIALISED);
}

void SocialDesktop::AppRequest(const SocialAppRequest& request, SocialCallback callback) {
    if (!m_initialized) return Fail(callback, NOT_INITIALISED);
    OpenDialog("apprequests",
               {{"message", request.message},
                {"to", Join(request.to)},
                {"filters", Join(request.filters)},
                {"max_recipients", request.maxRecipients ? std::to_string(*request.maxRecipients) : ""},
                {"data", request.data},
                {"title", request.title}},
               callback);
}

void SocialDesktop::Share(const SocialShare& share, SocialCallback callback) {
    if (!m_initialized) return Fail(callback, NOT_INITIALISED);
    if (share.feed) {
        OpenDialog("feed",
                   {{"to", share.to},
                    {"link", share.link},
                    {"name", share.title},
                    {"caption", share.caption},
                    {"description", share.description},
                    {"picture", share.picture},
                    {"source", share.mediaSource}},
                   callback);
    } else {
        OpenDialog("share",
                   {{"href", share.link},
                    {"title", share.title},
                    {"description", share.description},
                    {"picture", share.picture}},
                   callback);
    }
}

void SocialDesktop::GetAppLink(SocialCallback callback) {
    Fail(callback, m_initialized ? "app links do not exist on the desktop" : NOT_INITIALISED);
}

void SocialDesktop::FetchDeferredAppLinkData(SocialCallback callback) {
    Fail(callback, m_initialized ? "app links do not exist on the desktop" : NOT_INITIALISED);
}

}  // namespace Tav
