#include "social/SocialDesktop.h"

#include "services/TavAnalytics.h"

#include <engine/core/Log.h>
#include <engine/device/Device.h>
#include <engine/net/WebClient.h>
#include <engine/storage/EventOutbox.h>
#include <engine/storage/PreferenceStore.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <utility>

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

SocialDesktop::SocialDesktop(engine::WebClient* web) : m_web(web) {
    // The tokens never reach the log, whatever a line quotes.
    engine::Log::AddSecret(SocialSettings::Get().SOCIAL_CLIENT_TOKEN);
}

SocialDesktop::~SocialDesktop() = default;

std::string SocialDesktop::ActivitiesUrl() {
    const SocialSettings& settings = SocialSettings::Get();
    if (!settings.IsConfigured()) return "";
    std::string url = settings.SOCIAL_GRAPH_URL;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/" + Encode(settings.SOCIAL_APP_ID) + "/activities";
}

std::string SocialDesktop::CustomEventsJson(const std::vector<engine::OutboxEvent>& events) {
    nlohmann::json list = nlohmann::json::array();
    for (const engine::OutboxEvent& event : events) {
        nlohmann::json object = nlohmann::json::object();
        const nlohmann::json parameters = nlohmann::json::parse(event.parameters, nullptr, false);
        if (parameters.is_object()) {
            for (const auto& [name, value] : parameters.items()) {
                if (!value.is_string()) continue;
                if (name == VALUE_TO_SUM) {
                    char* end = nullptr;
                    const std::string text = value.get<std::string>();
                    const double number = std::strtod(text.c_str(), &end);
                    if (end && *end == '\0' && !text.empty()) object["_valueToSum"] = number;
                } else {
                    object[name] = value;
                }
            }
        }
        object["_eventName"] = event.name;
        object["_logTime"] = event.timeUnixNano / 1000000000;
        list.push_back(std::move(object));
    }
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SocialDesktop::DeliverEvents(engine::EventOutbox& outbox, engine::WebClient& web,
                                  engine::EventUploader::Config retry) {
    if (m_delivery) return;
    if (!m_initialized) {
        // Not started yet: the delivery begins with a successful start-up.
        m_startDelivery = [this, &outbox, &web, retry] { DeliverEvents(outbox, web, retry); };
        return;
    }
    const SocialSettings& settings = SocialSettings::Get();
    // One anonymous id for this player, kept with the preferences, so the network can count players
    // without knowing them.
    std::string anonId = engine::Prefs::GetString(ANON_ID_KEY, "");
    if (anonId.empty()) {
        anonId = engine::EventOutbox::RandomId();
        engine::Prefs::SetString(ANON_ID_KEY, anonId);
    }
    retry.collector = ActivitiesUrl();
    retry.channel = TavAnalytics::SOCIAL;
    retry.listenToOutbox = false;  // LogAppEvent kicks it
    const std::string appToken = settings.SOCIAL_APP_ID + "|" + settings.SOCIAL_CLIENT_TOKEN;
    const int timeoutMs = retry.requestTimeoutMs;
    retry.send = [url = retry.collector, appToken, anonId, timeoutMs](
                     engine::WebClient& client, const std::vector<engine::OutboxEvent>& events) {
        engine::WebForm form;
        form.AddText("event", "CUSTOM_APP_EVENTS");
        form.AddText("custom_events", CustomEventsJson(events));
        form.AddText("advertiser_tracking_enabled", "0");
        form.AddText("application_tracking_enabled", "0");
        form.AddText("anon_id", anonId);
        form.AddText("access_token", appToken);
        engine::WebRequestOptions options = client.GetConfig().defaults;
        options.totalTimeoutMs = timeoutMs;
        options.maxBytes = 64u << 10;  // the graph's answer is small
        return client.PostForm(url, std::move(form), options);
    };
    m_delivery = std::make_unique<engine::EventUploader>(outbox, web, std::move(retry));
}

void SocialDesktop::Init(std::function<void()> onInitComplete, std::function<void(bool)> /*onHideGame*/) {
    // The desktop library never hides the game: its login runs in the browser and the terminal.
    m_initialized = SocialSettings::Get().IsConfigured();
    if (m_initialized) {
        if (std::function<void()> start = std::exchange(m_startDelivery, nullptr)) start();
    }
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
    if (TavAnalytics::Log(TavAnalytics::SOCIAL, name, stored) && m_delivery) m_delivery->Kick();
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
