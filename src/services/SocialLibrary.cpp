/*
 * Holds the process-wide social settings and a social library that contacts no service. The
 * settings start from built-in addresses and can be replaced as a whole or overridden one by one
 * from the environment. The library records what it is asked; requests with a result wait in a
 * list until Answer delivers one, oldest first, so the caller decides when and how each ends.
 */
#include "services/SocialLibrary.h"

#include <cstdlib>
#include <utility>

namespace Tav {
namespace {

SocialSettings& Current() {
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static SocialSettings settings = SocialSettings::Defaults();
    return settings;
}

void Override(std::string& value, const char* variable) {
    const char* text = std::getenv(variable);
    // An unset or empty variable leaves the value as it was, so the environment can't blank a
    // setting.
    if (text && *text) value = text;
}

}  // namespace

SocialSettings SocialSettings::Defaults() {
    SocialSettings settings;
    settings.SOCIAL_GRAPH_URL = "https://graph.facebook.com";
    settings.SOCIAL_DIALOG_URL = "https://www.facebook.com";
    return settings;
}

const SocialSettings& SocialSettings::Get() { return Current(); }
// Replaces every field, including earlier environment overrides; call ApplyEnvironment afterwards
// to have them win. References from Get see the new values.
void SocialSettings::Set(SocialSettings settings) { Current() = std::move(settings); }

void SocialSettings::ApplyEnvironment() {
    SocialSettings& settings = Current();
    Override(settings.SOCIAL_APP_ID, "SNUBBLE_SOCIAL_APP_ID");
    Override(settings.SOCIAL_CLIENT_TOKEN, "SNUBBLE_SOCIAL_CLIENT_TOKEN");
    Override(settings.SOCIAL_GRAPH_URL, "SNUBBLE_SOCIAL_GRAPH_URL");
    Override(settings.SOCIAL_DIALOG_URL, "SNUBBLE_SOCIAL_DIALOG_URL");
}

void RecordingSocialLibrary::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) {
    ++initCalls;
    m_onInitComplete = std::move(onInitComplete);
    m_onHide = std::move(onHideGame);
    if (completeAtOnce) CompleteInit();
}

void RecordingSocialLibrary::CompleteInit() {
    // Set before the callback runs, so the callback can read the outcome. It is called after a
    // failed start too.
    m_initialized = initSucceeds;
    // The stored callback is emptied before it is called: a second CompleteInit does nothing more,
    // and the callback may itself start a new Init.
    if (std::function<void()> done = std::exchange(m_onInitComplete, nullptr)) done();
}

void RecordingSocialLibrary::LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                                         const std::vector<engine::EventParameter>& parameters) {
    events.push_back({std::string(name), valueToSum, parameters});
}

void RecordingSocialLibrary::Login(const std::vector<std::string>& granted, SocialCallback callback) {
    Call call;
    call.kind = "login";
    call.permissions = granted;
    call.callback = std::move(callback);
    calls.push_back(std::move(call));
}

// Takes effect at once and adds nothing to the list of calls, unlike Login, which leaves the login
// state alone and waits for an answer.
void RecordingSocialLibrary::Logout() {
    ++logouts;
    loggedIn = false;
    permissions.clear();
}

void RecordingSocialLibrary::Graph(const SocialGraphCall& graph, SocialCallback callback) {
    Call call;
    call.kind = "graph";
    call.graph = graph;
    call.callback = std::move(callback);
    calls.push_back(std::move(call));
}

void RecordingSocialLibrary::AppRequest(const SocialAppRequest& request, SocialCallback callback) {
    Call call;
    call.kind = "apprequest";
    call.request = request;
    call.callback = std::move(callback);
    calls.push_back(std::move(call));
}

void RecordingSocialLibrary::Share(const SocialShare& share, SocialCallback callback) {
    Call call;
    call.kind = "share";
    call.share = share;
    call.callback = std::move(callback);
    calls.push_back(std::move(call));
}

void RecordingSocialLibrary::GetAppLink(SocialCallback callback) {
    Call call;
    call.kind = "applink";
    call.callback = std::move(callback);
    calls.push_back(std::move(call));
}

void RecordingSocialLibrary::FetchDeferredAppLinkData(SocialCallback callback) {
    Call call;
    call.kind = "deferredapplink";
    call.callback = std::move(callback);
    calls.push_back(std::move(call));
}

// Returns false when no call is waiting. The result is passed on as given, null included, and the
// answered call stays in the list for inspection without its callback.
bool RecordingSocialLibrary::Answer(const SocialResult* result) {
    if (m_answered >= calls.size()) return false;
    // The callback may make new calls, which would move the list under it: take it out first.
    SocialCallback callback = std::move(calls[m_answered].callback);
    // Advanced before the callback runs, so an Answer made inside it goes to the next call, not to
    // this one again.
    ++m_answered;
    if (callback) callback(result);
    return true;
}

}  // namespace Tav
