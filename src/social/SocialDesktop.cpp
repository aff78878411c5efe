/*
 * Serves the social calls on a desktop through web requests and the player's browser. Login
 * fetches a device code, then PumpLogin polls from the frame loop until a token arrives, which is
 * stored with its permissions; Graph, IsLoggedIn and GrantedPermissions read that record back on
 * each call. App events go to an outbox, from which an uploader posts them. Init must succeed
 * first: until then requests and dialogs fail through their callbacks and events are dropped.
 * Answers to web requests are ignored once the library object is gone.
 */
#include "social/SocialDesktop.h"

#include "data/TavSaver.h"
#include "services/TavAnalytics.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/device/Device.h>
#include <engine/net/WebClient.h>
#include <engine/render/ImageDecode.h>
#include <engine/storage/EventOutbox.h>
#include <engine/storage/PreferenceStore.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <utility>

namespace Tav {
namespace {

constexpr std::string_view TAG = "Social";

// The callback gets a pointer to a local result, valid only during the call, so a listener that
// needs it later must copy it.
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
    // Three characters per byte is the worst case, so the string does not have to grow while it is
    // filled.
    out.reserve(text.size() * 3);
    // The byte must be unsigned: as a signed char, one above 127 would be negative and the shift
    // below would index outside HEX.
    for (const unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // The high four bits give the first digit and the low four the second: '&' is 0x26 and
            // becomes %26.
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
    // Trailing slashes in the setting are cut so that exactly one stands before "dialog".
    std::string url = settings.SOCIAL_DIALOG_URL;
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += "/dialog/";
    url += dialog;
    url += "?app_id=" + Encode(settings.SOCIAL_APP_ID) + "&display=page";
    for (const engine::EventParameter& p : parameters) {
        // Only values are encoded, since the names are literals in this file. An empty value drops
        // the whole parameter, name included.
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

// A null client is allowed: Web() then takes the current one at each use.
SocialDesktop::SocialDesktop(engine::WebClient* web) : m_web(web) {
    // The tokens never reach the log, whatever a line quotes.
    engine::Log::AddSecret(SocialSettings::Get().SOCIAL_CLIENT_TOKEN);
}

// The frame hook's function holds this, so it has to be taken off before the object goes.
SocialDesktop::~SocialDesktop() { DetachLogin(); }

std::string SocialDesktop::ActivitiesUrl() {
    const SocialSettings& settings = SocialSettings::Get();
    if (!settings.IsConfigured()) return "";
    std::string url = settings.SOCIAL_GRAPH_URL;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/" + Encode(settings.SOCIAL_APP_ID) + "/activities";
}

// Each event becomes one flat object of its text parameters. _eventName and _logTime are written
// last, so a parameter of the same name cannot replace them.
std::string SocialDesktop::CustomEventsJson(const std::vector<engine::OutboxEvent>& events) {
    nlohmann::json list = nlohmann::json::array();
    for (const engine::OutboxEvent& event : events) {
        nlohmann::json object = nlohmann::json::object();
        // Parameters that do not parse give a discarded value; the event is then sent without them
        // instead of being lost.
        const nlohmann::json parameters = nlohmann::json::parse(event.parameters, nullptr, false);
        if (parameters.is_object()) {
            for (const auto& [name, value] : parameters.items()) {
                if (!value.is_string()) continue;
                if (name == VALUE_TO_SUM) {
                    char* end = nullptr;
                    const std::string text = value.get<std::string>();
                    const double number = std::strtod(text.c_str(), &end);
                    // The value travels through the outbox as text and counts only if strtod
                    // consumed all of it: "2.5" gives 2.5, while "12x" stops at the x and is left
                    // out. An empty text also ends at the terminator, hence the extra test.
                    if (end && *end == '\0' && !text.empty()) object["_valueToSum"] = number;
                } else {
                    object[name] = value;
                }
            }
        }
        object["_eventName"] = event.name;
        // Nanoseconds are cut to whole seconds: 1700000000900000000 becomes 1700000000.
        object["_logTime"] = event.timeUnixNano / 1000000000;
        list.push_back(std::move(object));
    }
    // Bytes that are not valid UTF-8 are replaced; the library's default handling would throw on
    // them.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SocialDesktop::DeliverEvents(engine::EventOutbox& outbox, engine::WebClient& web,
                                  engine::EventUploader::Config retry) {
    // Once an uploader exists, further calls change nothing, not even its settings.
    if (m_delivery) return;
    // outbox and web are held by reference until Init runs the stored call, so both must live at
    // least that long.
    if (!m_initialized) {
        // Not started yet: the delivery begins with a successful start-up.
        m_startDelivery = [this, &outbox, &web, retry] { DeliverEvents(outbox, web, retry); };
        return;
    }
    const SocialSettings& settings = SocialSettings::Get();
    // One anonymous id for this player, kept with the preferences, so the network can count players
    // without knowing them.
    std::string anonId = engine::Prefs::GetString(ANON_ID_KEY, "");
    // Made on the first delivery and read back afterwards, so later runs report the same id.
    if (anonId.empty()) {
        anonId = engine::EventOutbox::RandomId();
        engine::Prefs::SetString(ANON_ID_KEY, anonId);
    }
    // The caller's collector, channel, listenToOutbox and send are overwritten here; the other
    // settings in retry are passed on as given.
    retry.collector = ActivitiesUrl();
    retry.channel = TavAnalytics::SOCIAL;
    retry.listenToOutbox = false;  // LogAppEvent kicks it
    const std::string appToken = settings.SOCIAL_APP_ID + "|" + settings.SOCIAL_CLIENT_TOKEN;
    const int timeoutMs = retry.requestTimeoutMs;
    // Everything is captured by value because the function is kept by the uploader long after this
    // call has returned.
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
    // m_initialized is already true here, which DeliverEvents needs, or it would only store itself
    // again. The exchange empties the slot before the call, so a second Init does not start the
    // delivery again.
    if (m_initialized) {
        if (std::function<void()> start = std::exchange(m_startDelivery, nullptr)) start();
    }
    // Runs before Init returns, and after a failed start too; FacebookHandler then reads the
    // outcome from IsInitialized.
    if (onInitComplete) onInitComplete();
}

void SocialDesktop::ActivateApp() {
    if (m_initialized) LogAppEvent(ACTIVATE_APP_EVENT, std::nullopt, {});
}

void SocialDesktop::LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                                const std::vector<engine::EventParameter>& parameters) {
    // Events logged before a successful start-up are dropped, not held back for later.
    if (!m_initialized) return;
    std::vector<engine::EventParameter> stored = parameters;
    if (valueToSum) {
        char number[64];
        // Seventeen significant digits let strtod recover the exact double: 0.1 is written as
        // 0.10000000000000001.
        std::snprintf(number, sizeof number, "%.17g", *valueToSum);
        stored.push_back({VALUE_TO_SUM, number});
    }
    // The uploader does not listen to the outbox, so it is woken here, and only when Log returned
    // true and a delivery has begun.
    if (TavAnalytics::Log(TavAnalytics::SOCIAL, name, stored) && m_delivery) m_delivery->Kick();
}

namespace {

// The stored login: the token, its end (seconds since the epoch) and the granted permissions.
struct StoredLogin {
    std::string token;
    int64_t expires = 0;
    std::vector<std::string> permissions;
};

std::optional<StoredLogin> LoadLogin() {
    const std::optional<std::string> text = TavSaver::LoadText(SocialDesktop::TOKEN_RECORD);
    if (!text) return std::nullopt;
    const nlohmann::json record = nlohmann::json::parse(*text, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    StoredLogin login;
    // A field of the wrong type keeps its default. Without a usable "expires" the end stays 0,
    // which CurrentLogin treats as run out.
    if (const auto t = record.find("token"); t != record.end() && t->is_string()) login.token = t->get<std::string>();
    if (const auto e = record.find("expires"); e != record.end() && e->is_number_integer()) login.expires = e->get<int64_t>();
    if (const auto p = record.find("permissions"); p != record.end() && p->is_array())
        for (const nlohmann::json& item : *p)
            if (item.is_string()) login.permissions.push_back(item.get<std::string>());
    if (login.token.empty()) return std::nullopt;
    // Needed on loading as well, since a token from an earlier run has not been registered with
    // the log in this one.
    engine::Log::AddSecret(login.token);
    return login;
}

std::optional<StoredLogin> CurrentLogin() {
    std::optional<StoredLogin> login = LoadLogin();
    // Wall time is used because the record outlives the run. The end itself no longer counts: with
    // expires at 1000 the login holds at 999 but not at 1000.
    if (!login || login->expires <= static_cast<int64_t>(std::time(nullptr))) return std::nullopt;
    return login;
}

// Graph paths come from the game's own code; still, only plain segments and a plain query go out.
bool PlainGraphPath(std::string_view path) {
    // Refusing ".." keeps a path from climbing out of the base address, and refusing an empty one
    // lets Graph call front() on it.
    if (path.empty() || path.size() > 512 || path.find("..") != std::string_view::npos) return false;
    const size_t query = path.find('?');
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.' || c == '/';
        // Four more characters are allowed after the '?'. So "me/friends?fields=id,name" passes,
        // while "me/friends=1" fails at its '=' and a second '?' is refused.
        const bool inQuery = query != std::string_view::npos && i > query;
        if (!plain && !(inQuery && (c == '=' || c == '&' || c == ',' || c == '%')) && i != query) return false;
    }
    return true;
}

std::string GraphBase() {
    std::string url = SocialSettings::Get().SOCIAL_GRAPH_URL;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The result of a graph answer: its body, or its error object (or the transport's reason).
SocialResult FromAnswer(const engine::WebRequest& request) {
    SocialResult result;
    if (request.Succeeded()) {
        // A picture (the profile picture: the graph redirects to the image itself) comes decoded; its bytes
        // are no JSON to hand on.
        const std::string type = request.Header("Content-Type");
        if (type.rfind("image/", 0) == 0) {
            std::string why;
            result.texture = engine::DecodeImage(request.Body(), "social picture", why);
            if (!result.texture) result.error = "the picture could not be read: " + why;
            return result;
        }
        result.rawResult = request.Body();
        return result;
    }
    // The graph explains a refusal in its body, so that comes first; then the transport's reason,
    // then a bare "HTTP 404". A failed answer thus always has a non-empty error, which callers
    // test for.
    const nlohmann::json body = nlohmann::json::parse(request.Body(), nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_object())
        result.error = body["error"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else if (!request.Error().empty())
        result.error = request.Error();
    else
        result.error = "HTTP " + std::to_string(request.Status());
    return result;
}

// A value outside the range moves to the nearest bound, but a missing or non-integer one gives the
// fallback. For the poll interval (5, 1, 60) an answer of 0 gives 1, 600 gives 60 and the text "7"
// gives 5.
int64_t IntField(const nlohmann::json& object, const char* name, int64_t fallback, int64_t low, int64_t high) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return fallback;
    return std::clamp<int64_t>(it->get<int64_t>(), low, high);
}

// Text that is too long counts as missing instead of being cut, since a shortened code or token
// would not work.
std::string TextField(const nlohmann::json& object, const char* name, size_t maxSize = 2048) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return "";
    std::string text = it->get<std::string>();
    return text.size() <= maxSize ? text : "";
}

engine::WebRequestOptions GraphOptions(engine::WebClient& web) {
    // The client's defaults are copied, so the size limit and the 30 s limit apply to these
    // requests only.
    engine::WebRequestOptions options = web.GetConfig().defaults;
    options.maxBytes = SocialDesktop::MAX_ANSWER_BYTES;
    options.totalTimeoutMs = 30000;
    return options;
}

}  // namespace

// The one login under way; a null m_login means there is none. Times are in seconds on the clock
// of Now(). nextPoll starts negative because the request for the code is sent as soon as the flow
// is made.
struct SocialDesktop::LoginFlow {
    SocialCallback callback;
    std::string code;
    double interval = 5;
    double expiresAt = 0;
    double nextPoll = -1;  // negative: a request is on its way
    std::shared_ptr<engine::WebRequest> request;
};

engine::WebClient* SocialDesktop::Web() const { return m_web ? m_web : engine::WebClient::Current(); }

double SocialDesktop::Now() const {
    if (m_clock) return m_clock();
    // A steady clock, so a change of the system time neither expires a code early nor stalls the
    // polling.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The callback may run twice for one login: first with the state "code", so that the game can show
// the player the code and where to enter it, then with the outcome. If no code is obtained, only
// the outcome comes.
void SocialDesktop::Login(const std::vector<std::string>& permissions, SocialCallback callback) {
    if (!m_initialized) return Fail(callback, NOT_INITIALISED);
    engine::WebClient* web = Web();
    if (!web) return Fail(callback, "no web client");
    // A second flow would replace the first in m_login, and the first caller would never get its
    // answer.
    if (m_login) return Fail(callback, "a login is already under way");
    const SocialSettings& settings = SocialSettings::Get();
    std::string scope;
    for (const std::string& p : permissions) scope += (scope.empty() ? "" : ",") + p;
    engine::WebForm form;
    form.AddText("access_token", settings.SOCIAL_APP_ID + "|" + settings.SOCIAL_CLIENT_TOKEN);
    form.AddText("scope", scope);
    // The flow must exist before the handler is set below, because that handler does nothing
    // without it.
    m_login = std::make_unique<LoginFlow>();
    m_login->callback = std::move(callback);
    m_login->request = web->PostForm(GraphBase() + "/device/login", std::move(form), GraphOptions(*web));
    std::weak_ptr<bool> alive = m_alive;
    m_login->request->OnDone([this, alive](const engine::WebRequest& request) {
        // alive is tested first, since m_login may be read only while this object exists. An empty
        // m_login means the login was ended while the answer was on its way.
        if (alive.expired() || !m_login) return;
        m_login->request.reset();
        const SocialResult answer = FromAnswer(request);
        if (!answer.error.empty()) return EndLogin(&answer);
        const nlohmann::json body = nlohmann::json::parse(answer.rawResult, nullptr, false);
        const std::string code = body.is_object() ? TextField(body, "code") : "";
        const std::string userCode = body.is_object() ? TextField(body, "user_code", 64) : "";
        const std::string uri = body.is_object() ? TextField(body, "verification_uri", 512) : "";
        // All three are needed: code for polling, the other two for the player.
        if (code.empty() || userCode.empty() || uri.empty()) {
            SocialResult bad;
            bad.error = "the device login answer has no code";
            return EndLogin(&bad);
        }
        m_login->code = code;
        // The server sets the pace within limits. If it names neither time, the game asks every 5
        // s, first 5 s from now, and gives up after 420 s.
        m_login->interval = static_cast<double>(IntField(body, "interval", 5, 1, 60));
        m_login->expiresAt = Now() + static_cast<double>(IntField(body, "expires_in", 420, 1, 3600));
        m_login->nextPoll = Now() + m_login->interval;
        SocialResult shown;
        shown.rawResult = nlohmann::json{{"state", "code"}, {"user_code", userCode}, {"verification_uri", uri}}
                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (m_login->callback) m_login->callback(&shown);
        // Polling begins only now, when there is a code to ask about and the player has been shown
        // it.
        AttachLogin();
    });
}

void SocialDesktop::PumpLogin() {
    // A negative nextPoll means an answer is awaited, so there is neither a second poll nor an
    // expiry until its handler has decided.
    if (!m_login || m_login->nextPoll < 0) return;
    // Tested before the poll, so a code past its end is not sent again.
    if (Now() >= m_login->expiresAt) {
        SocialResult expired;
        expired.error = "the login code expired";
        return EndLogin(&expired);
    }
    if (Now() >= m_login->nextPoll) PollLogin();
}

void SocialDesktop::PollLogin() {
    engine::WebClient* web = Web();
    // nextPoll is left as it is, so the next frame tries again until the code expires.
    if (!web) return;
    const SocialSettings& settings = SocialSettings::Get();
    engine::WebForm form;
    form.AddText("access_token", settings.SOCIAL_APP_ID + "|" + settings.SOCIAL_CLIENT_TOKEN);
    form.AddText("code", m_login->code);
    // Keeps PumpLogin idle until the handler below sets a new time or ends the login.
    m_login->nextPoll = -1;
    m_login->request = web->PostForm(GraphBase() + "/device/login_status", std::move(form), GraphOptions(*web));
    std::weak_ptr<bool> alive = m_alive;
    m_login->request->OnDone([this, alive](const engine::WebRequest& request) {
        if (alive.expired() || !m_login) return;
        m_login->request.reset();
        const nlohmann::json body = nlohmann::json::parse(request.Body(), nullptr, false);
        if (request.Succeeded() && body.is_object()) {
            const std::string token = TextField(body, "access_token", 4096);
            if (!token.empty()) {
                // Registered with the log before the token goes into the address of the
                // permissions request.
                engine::Log::AddSecret(token);
                // Without a stated lifetime the login is taken to last 60 days, 60 * 24 * 3600 =
                // 5184000 s; a stated one is held between 1 s and 365 days.
                const int64_t lifetime = IntField(body, "expires_in", 60 * 24 * 3600, 1, 365ll * 24 * 3600);
                StoredLogin login{token, static_cast<int64_t>(std::time(nullptr)) + lifetime, {}};
                // The granted permissions, asked once with the new token.
                engine::WebClient* web = Web();
                if (web) {
                    m_login->request = web->Get(GraphBase() + "/me/permissions?access_token=" + Encode(token),
                                                GraphOptions(*web));
                    // login is a copy kept with the handler, and mutable lets the permissions be
                    // added to it when they arrive.
                    m_login->request->OnDone([this, alive, login](const engine::WebRequest& answer) mutable {
                        if (alive.expired() || !m_login) return;
                        m_login->request.reset();
                        const nlohmann::json granted = nlohmann::json::parse(answer.Body(), nullptr, false);
                        // A failed answer here does not fail the login: it is stored with an empty
                        // list, so HavePublishActions then gives false.
                        if (answer.Succeeded() && granted.is_object() && granted.contains("data") &&
                            granted["data"].is_array()) {
                            for (const nlohmann::json& item : granted["data"])
                                if (item.is_object() && TextField(item, "status") == "granted")
                                    login.permissions.push_back(TextField(item, "permission", 128));
                        }
                        // LoadLogin reads these same three names, so a change here must be made
                        // there too.
                        const nlohmann::json record{
                            {"token", login.token}, {"expires", login.expires}, {"permissions", login.permissions}};
                        // Stored before success is reported, because IsLoggedIn and Graph read the
                        // record, not this flow; a callback that makes a graph call at once then
                        // finds the token.
                        if (!TavSaver::SaveText(record.dump(), TOKEN_RECORD)) {
                            SocialResult failed;
                            failed.error = "the login could not be stored";
                            return EndLogin(&failed);
                        }
                        SocialResult done;
                        done.rawResult = nlohmann::json{{"state", "logged_in"}, {"permissions", login.permissions}}
                                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                        EndLogin(&done);
                    });
                    // The inner handler ends the login; going on would treat this good answer as
                    // an error.
                    return;
                }
            }
        }
        // Still waiting for the player (or asked to slow down): ask again after the interval; any other error
        // ends the login.
        int64_t subcode = 0;
        // An answer without a subcode leaves 0, which matches none of the cases below and so ends
        // the login.
        if (body.is_object() && body.contains("error") && body["error"].is_object())
            subcode = IntField(body["error"], "error_subcode", 0, 0, INT64_MAX);
        if (subcode == 1349174 || subcode == 1349172) {
            // Each request to slow down doubles the pause up to a minute: 5, 10, 20, 40, 60.
            if (subcode == 1349172) m_login->interval = std::min(m_login->interval * 2, 60.0);
            m_login->nextPoll = Now() + m_login->interval;
            return;
        }
        SocialResult failed = FromAnswer(request);
        if (subcode == 1349152) failed.error = "the login code expired";
        // A successful answer without a token has no error text yet, and an empty one would look
        // like success to the caller.
        if (failed.error.empty()) failed.error = "the device login answer has no token";
        EndLogin(&failed);
    });
}

void SocialDesktop::CancelLogin() {
    if (!m_login) return;
    if (m_login->request) m_login->request->Cancel();
    SocialResult cancelled;
    // Cancelling is not an error: error stays empty and only this flag is set, so a listener has
    // to look at both.
    cancelled.cancelled = true;
    EndLogin(&cancelled);
}

void SocialDesktop::EndLogin(const SocialResult* result) {
    DetachLogin();
    // The flow is moved out before its callback runs, so m_login is already empty and the callback
    // may start a new login without being refused.
    std::unique_ptr<LoginFlow> login = std::move(m_login);
    if (login && login->callback) login->callback(result);
}

void SocialDesktop::AttachLogin() {
    // The hook is attached only once a code is there, and EndLogin takes it off again, so no frame
    // work remains between logins.
    m_loginHook.Attach(engine::FrameStage::Network, [this](float) { PumpLogin(); });
}

void SocialDesktop::DetachLogin() { m_loginHook.Detach(); }

void SocialDesktop::Logout() {
    // A login under way is ended first, or its answer could store a new record after the deletion
    // below.
    CancelLogin();
    engine::Prefs::DeleteKey(TavSaver::StoreKey(TOKEN_RECORD));
}

// Judged afresh from the stored record on each call, so an expired login ends without a timer.
bool SocialDesktop::IsLoggedIn() const { return CurrentLogin().has_value(); }

std::vector<std::string> SocialDesktop::GrantedPermissions() const {
    const std::optional<StoredLogin> login = CurrentLogin();
    return login ? login->permissions : std::vector<std::string>{};
}

void SocialDesktop::Graph(const SocialGraphCall& call, SocialCallback callback) {
    if (!m_initialized) return Fail(callback, NOT_INITIALISED);
    const std::optional<StoredLogin> login = CurrentLogin();
    if (!login) return Fail(callback, "not logged in");
    if (!PlainGraphPath(call.path)) return Fail(callback, "refused graph path");
    engine::WebClient* web = Web();
    if (!web) return Fail(callback, "no web client");
    // Both "/me" and "me/photos" are accepted: a leading slash is cut so that exactly one follows
    // the base.
    std::string url = GraphBase() + "/" + std::string(call.path.front() == '/' ? call.path.substr(1) : call.path);
    std::shared_ptr<engine::WebRequest> request;
    if (call.method == "GET") {
        // A path with its own query is continued with '&': "me?fields=id" becomes
        // "me?fields=id&access_token=" and the token.
        url += (url.find('?') == std::string::npos ? "?" : "&");
        url += "access_token=" + Encode(login->token);
        for (const engine::EventParameter& f : call.fields) url += "&" + Encode(f.name) + "=" + Encode(f.value);
        request = web->Get(url, GraphOptions(*web));
    } else if (call.method == "POST" || call.method == "DELETE") {
        engine::WebForm form;
        form.AddText("access_token", login->token);
        // The graph takes a POST with method=delete as a DELETE, so both kinds go out as a form.
        if (call.method == "DELETE") form.AddText("method", "delete");
        for (const engine::EventParameter& f : call.fields) form.AddText(f.name, f.value);
        // A file goes out only with a form; the GET branch above ignores the file members.
        if (!call.fileField.empty()) form.AddFileData(call.fileField, call.fileBytes, call.fileName, call.fileType);
        request = web->PostForm(url, std::move(form), GraphOptions(*web));
    } else {
        return Fail(callback, "unknown method " + call.method);
    }
    std::weak_ptr<bool> alive = m_alive;
    // The handler uses neither this nor any shared request slot, so several graph calls can be
    // under way at once.
    request->OnDone([alive, callback](const engine::WebRequest& answer) {
        if (alive.expired() || !callback) return;
        const SocialResult result = FromAnswer(answer);
        callback(&result);
    });
}

void SocialDesktop::AppRequest(const SocialAppRequest& request, SocialCallback callback) {
    if (!m_initialized) return Fail(callback, NOT_INITIALISED);
    // No stored login is needed: the address carries the app id and these texts, but no token.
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
    // The dialogs name the same fields differently: the link is "link" in a feed and "href" in a
    // share, the title "name" and "title". The recipient, caption and media source reach only the
    // feed.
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

// Answers with an error in either state, before the call returns, so a caller is not left waiting
// for a link.
void SocialDesktop::GetAppLink(SocialCallback callback) {
    Fail(callback, m_initialized ? "app links do not exist on the desktop" : NOT_INITIALISED);
}

void SocialDesktop::FetchDeferredAppLinkData(SocialCallback callback) {
    Fail(callback, m_initialized ? "app links do not exist on the desktop" : NOT_INITIALISED);
}

}  // namespace Tav
