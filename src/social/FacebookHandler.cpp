/*
 * Wraps a SocialLibrary behind one scene object that survives scene loads. Init creates that
 * object or retries its start-up; Awake claims the static I, and InitFB drives the library until
 * OnInitComplete. Listeners handed to the library are wrapped by Bind, so an answer that comes
 * after OnDestroy is dropped. Request listings flow from GetRequest through GraphResultCallback
 * and ParseRequestListing into m_pendingRequest, from which answered requests are removed both
 * here and on the server.
 */
#include "social/FacebookHandler.h"

#include "framework/TavHelper.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Input.h>
#include <engine/core/Time.h>
#include <engine/render/gl/Screenshot.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

constexpr std::string_view TAG = "FacebookHandler";

void Write(const std::string& line) { engine::Log::Info(TAG, line); }

// A missing field and one of another type both give an empty string, so a malformed answer needs
// no special case in the caller.
std::string TextField(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Deeper nesting than a listing ever has is refused before the parser recurses into it.
bool NestingWithin(std::string_view text, int limit) {
    // Counts open brackets outside string literals only, so brackets inside a message text add
    // nothing. With a limit of 2, [[1]] peaks at 2 and passes, while [[[1]]] fails at its third
    // bracket.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and the brackets after it still count as text.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            // Surplus closing brackets can take this below zero; the parser rejects such text
            // itself, so only the depth is judged here.
            --depth;
        }
    }
    return true;
}

// Empty text gives no parts, but an empty item between commas is kept: "12,,34" gives "12", "" and
// "34".
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // For the last part comma is npos, and npos minus start is still no less than the
        // remaining length, so substr takes everything to the end.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

Tav::SocialGraphCall Call(std::string path, std::string method = "GET") {
    Tav::SocialGraphCall call;
    call.path = std::move(path);
    call.method = std::move(method);
    return call;
}

}  // namespace

namespace Facebook {

std::optional<RequestMessage> RequestMessage::GetRequestData(const nlohmann::json& element) {
    if (!element.is_object()) return std::nullopt;
    RequestMessage message;
    message.id = TextField(element, "id");
    // The id is what a request is found and deleted by, so an element without one is of no use to
    // the pending list.
    if (message.id.empty()) return std::nullopt;
    // The sender is optional: without a "from" object the message is still returned, with fromID
    // and fromName empty.
    if (const auto from = element.find("from"); from != element.end() && from->is_object()) {
        message.fromID = TextField(*from, "id");
        message.fromName = TextField(*from, "name");
    }
    message.message = TextField(element, "message");
    message.func = TextField(element, "data");
    return message;
}

// Requiring different ids keeps AddPendingRequestMessage from deleting a request as a duplicate of
// itself.
bool RequestMessage::IsDuplicate(const RequestMessage& other) const {
    return id != other.id && fromID == other.fromID && message == other.message && func == other.func;
}

void RequestMessage::ShowLog() const {
    Write("Request " + id + " from " + fromName + " (" + fromID + "): " + message + " [" + func + "]");
}

}  // namespace Facebook

void FacebookHandler::Init(Tav::SocialLibrary* library) {
    if (library) s_library = library;
    // With a handler present only the start-up is retried, and InitFB returns at once when it is
    // running or done.
    if (I) {
        I->InitFB();
        return;
    }
    engine::CreateObject(OBJECT_NAME)->AddComponent<FacebookHandler>();
}

void FacebookHandler::Awake() {
    // A second handler removes its own object and returns before touching I, so the library is not
    // started twice.
    if (I && I != this) {
        engine::Destroy(&Object());
        return;
    }
    I = this;
    engine::DontDestroyOnLoad(&Object());
    InitFB();
}

void FacebookHandler::OnDestroy() {
    *m_alive = false;
    if (I == this) I = nullptr;
}

// The flag is tested before this is used: lock() fails once the handler's memory is gone, and the
// flag is false from OnDestroy until then, so both phases drop the answer.
FacebookHandler::ResultListener FacebookHandler::Bind(void (FacebookHandler::*method)(const Tav::SocialResult*)) {
    return [this, method, alive = std::weak_ptr<bool>(m_alive)](const Tav::SocialResult* result) {
        if (const std::shared_ptr<bool> live = alive.lock(); live && *live) (this->*method)(result);
    };
}

// An empty listener is accepted and the answer then dropped, so callers need not check for one.
FacebookHandler::ResultListener FacebookHandler::Bind(ResultListener listener) {
    return [listener = std::move(listener), alive = std::weak_ptr<bool>(m_alive)](const Tav::SocialResult* result) {
        if (const std::shared_ptr<bool> live = alive.lock(); live && *live && listener) listener(result);
    };
}

void FacebookHandler::InitFB() {
    // After a failed start both flags are false again, which is what lets a later Init try once
    // more.
    if (m_isInitialing || m_isInitialized) return;
    if (!s_library || !s_library->IsInitialized()) {
        // Set before the library is called, since it may complete at once, as SocialDesktop does.
        // Set afterwards, the flag would stay true for good and block each later start.
        m_isInitialing = true;
        Write("Initializing the Facebook SDK");
        if (!s_library) {
            OnInitComplete();  // no library at all: the start-up fails at once
            return;
        }
        std::weak_ptr<bool> alive = m_alive;
        s_library->Init(
            [this, alive] {
                if (const std::shared_ptr<bool> live = alive.lock(); live && *live) OnInitComplete();
            },
            [this, alive](bool isGameShown) {
                if (const std::shared_ptr<bool> live = alive.lock(); live && *live) OnHideGame(isGameShown);
            });
    } else {
        s_library->ActivateApp();
        Write("ActivateApp the Facebook SDK");
        m_isInitialized = true;
    }
}

void FacebookHandler::OnInitComplete() {
    m_isInitialing = false;
    // The completion callback carries no result, so success is read from the library itself.
    if (!s_library || !s_library->IsInitialized()) {
        Write("Failed to Initialize the Facebook SDK");
        return;
    }
    s_library->ActivateApp();
    m_isInitialized = true;
    Write("Completed to Initialize the Facebook SDK");
}

void FacebookHandler::OnHideGame(bool isGameShown) {
    Write(std::string("Is game shown: ") + (isGameShown ? "true" : "false"));
    if (m_hideListener) m_hideListener(isGameShown);
}

// Login.

void FacebookHandler::FBLogin() {
    // LoginResult may run more than once for one login: the desktop library first reports a code
    // to show the player and later the outcome.
    if (s_library) s_library->Login({"public_profile", "email"}, Bind(&FacebookHandler::LoginResult));
}

void FacebookHandler::FBLoginForPublish() {
    if (s_library) s_library->Login({"publish_actions"}, Bind(&FacebookHandler::LoginResult));
}

void FacebookHandler::FBLogout() {
    if (s_library) s_library->Logout();
}

bool FacebookHandler::IsLoggedIn() { return s_library && s_library->IsLoggedIn(); }

bool FacebookHandler::HavePublishActions() {
    // A true IsLoggedIn also means that s_library is not null, which the next line relies on.
    if (!IsLoggedIn()) return false;
    const std::vector<std::string> granted = s_library->GrantedPermissions();
    return std::find(granted.begin(), granted.end(), "publish_actions") != granted.end();
}

// The general listener hears the answer before the login listener, and both are given a null
// result too.
void FacebookHandler::LoginResult(const Tav::SocialResult* result) {
    HandleResult(result);
    if (m_LoginResult) m_LoginResult(result);
}

// Graph requests.

void FacebookHandler::Graph(Tav::SocialGraphCall call, ResultListener callback) {
    // Without a library the callback still runs, with nullptr and before this call returns, so the
    // caller learns that nothing was sent.
    if (!s_library) {
        if (callback) callback(nullptr);
        return;
    }
    s_library->Graph(call, Bind(std::move(callback)));
}

// Capturing this is covered by Graph, which wraps the listener with Bind before the library gets
// it.
void FacebookHandler::API_ME() { Graph(Call("/me"), [this](const Tav::SocialResult* r) { HandleResult(r); }); }

void FacebookHandler::API_ProfilePhoto() {
    Graph(Call("/me/picture"), [this](const Tav::SocialResult* r) { ProfilePhotoCallback(r); });
}

void FacebookHandler::ProfilePhotoCallback(const Tav::SocialResult* result) {
    // The earlier picture stays when the answer failed or held no image.
    if (result && result->error.empty() && result->texture) profilePic = result->texture;
    HandleResult(result);
}

void FacebookHandler::API(const std::string& /*apiRequest*/, const std::string& mod) {
    Graph(Call(apiQuery, mod), [this](const Tav::SocialResult* r) { HandleResult(r); });
}

void FacebookHandler::GetRequest() {
    Graph(Call("/me/apprequests"), [this](const Tav::SocialResult* r) { GraphResultCallback(r); });
}

void FacebookHandler::FBAPI(const std::string& query, const std::string& method, ResultListener callBack) {
    // An empty query is dropped without calling callBack.
    if (query.empty()) return;
    // With no listener the answer is read as a request listing, as for GetRequest, so a query of
    // another kind needs its own listener.
    if (!callBack) callBack = [this](const Tav::SocialResult* r) { GraphResultCallback(r); };
    Graph(Call(query, method), std::move(callBack));
}

void FacebookHandler::DeleteAppRequest(const std::string& requestId) {
    if (requestId.empty()) return;
    // The request's id is itself the graph path; SocialDesktop accepts a path with or without a
    // leading slash.
    Graph(Call(requestId, "DELETE"), [this](const Tav::SocialResult* r) { DeleteAppRequestCallback(r); });
}

void FacebookHandler::DeleteAppRequestCallback(const Tav::SocialResult* result) {
    if (result && result->error.empty()) Write("Delete Request success");
}

// The bytes must already be an encoded PNG, since the part is labelled image/png whatever it
// holds.
void FacebookHandler::PostPhoto(const std::string& pngBytes, const std::string& message) {
    Tav::SocialGraphCall call = Call("me/photos", "POST");
    call.fields = {{"message", message}};
    call.fileField = "image";
    call.fileName = "InteractiveConsole.png";
    call.fileBytes = pngBytes;
    call.fileType = "image/png";
    Graph(std::move(call), [this](const Tav::SocialResult* r) { HandleResult(r); });
}

void FacebookHandler::TakeAndUploadPhoto() { StartSequence(CaptureAndPost()); }

engine::Sequence FacebookHandler::CaptureAndPost() {
    // The pixels are read only when the frame is complete; earlier, whatever is drawn later in the
    // frame would be missing from the photo.
    co_await engine::EndOfFrame();
    engine::PixelBuffer pixels;
    std::string error;
    if (!engine::ReadScreenRect({0, 0, engine::Screen::Width(), engine::Screen::Height()}, engine::PixelFormat::Rgb24,
                                pixels, &error)) {
        engine::Log::Warning(TAG, "no photo to post: " + error);
        co_return;
    }
    const std::vector<uint8_t> png = engine::EncodePng(pixels);
    if (png.empty()) co_return;
    PostPhoto(std::string(png.begin(), png.end()), Tav::TavHelper::GetAppLink());
    // Logged once the post is handed over; the network's answer comes later, through HandleResult.
    Write("Shareeee");
}

// App requests.

void FacebookHandler::AppInviteRequest(const std::string& title) {
    Write("SendRequest");
    if (!s_library) return;
    Tav::SocialAppRequest request;
    request.message = "Play with me!. Download at " + Tav::TavHelper::GetAppLink();
    request.title = title;
    s_library->AppRequest(request, Bind(&FacebookHandler::AppRequestCallback));
}

void FacebookHandler::AppRequestMessage(const std::string& message, bool app_users) {
    if (!s_library) return;
    Tav::SocialAppRequest request;
    request.message = message;
    request.filters = {app_users ? "app_users" : "app_non_users"};
    // Setting 0 differs from leaving the field unset: the desktop dialog then carries
    // max_recipients=0, where an unset value is left out of the address.
    request.maxRecipients = 0;
    s_library->AppRequest(request, Bind(&FacebookHandler::HandleResult));
}

void FacebookHandler::SendRequest(const std::string& message) {
    if (!s_library) return;
    Tav::SocialAppRequest request;
    request.message = message;
    request.filters = {"app_users"};
    s_library->AppRequest(request, Bind(&FacebookHandler::AppRequestCallback));
}

void FacebookHandler::SendMessageToFriends(const std::string& title, const std::string& mess,
                                           const std::string& data, const std::string& toUser,
                                           const Facebook::RequestMessage* rq) {
    // A player who is not logged in is sent to the login and the message is not kept, so the
    // caller has to send it again afterwards. Past this check s_library is not null.
    if (!IsLoggedIn()) {
        FBLogin();
        return;
    }
    Tav::SocialAppRequest request;
    request.message = mess;
    // toUser is a comma list, so "12,34" gives two recipients; when it is empty the app_users
    // filter is sent instead.
    request.to = SplitAtCommas(toUser);
    if (toUser.empty()) request.filters = {"app_users"};
    request.data = data;
    request.title = title;
    std::optional<Facebook::RequestMessage> answered;
    if (rq) answered = *rq;  // a copy: the pending list may change before the answer comes
    // An answer without an error takes the answered request off the pending list and the server;
    // after an error it stays and can be answered again.
    s_library->AppRequest(request, Bind([this, answered](const Tav::SocialResult* result) {
        if (result && result->error.empty() && answered) DeletePendingRequestMessage(*answered);
    }));
}

// Both listeners hear failed and null answers as well, so they must check the result themselves.
void FacebookHandler::AppRequestCallback(const Tav::SocialResult* result) {
    if (result && result->error.empty()) Write("App request callback success");
    if (m_callback) m_callback->AppRequestCallback(result);
    if (m_appRequestCallback) m_appRequestCallback(result);
}

// Shares and links.

void FacebookHandler::ShareLink(const std::string& url) { ShareLink(url, "", "", ""); }

void FacebookHandler::ShareLink(const std::string& url, const std::string& title, const std::string& desc,
                                const std::string& urlImage) {
    if (!s_library) return;
    Tav::SocialShare share;
    share.link = url;
    share.title = title;
    share.description = desc;
    share.picture = urlImage;
    s_library->Share(share, Bind(&FacebookHandler::HandleResult));
}

void FacebookHandler::ShareLinkPhoto(const std::string& url, const std::string& title, const std::string& desc,
                                     const std::string& urlImage) {
    ShareLink(url, title, desc, urlImage);
}

void FacebookHandler::ShareFeed(const std::string& feedTo, const std::string& feedLink,
                                const std::string& feedTitle, const std::string& feedCaption,
                                const std::string& feedDescription, const std::string& feedImage,
                                const std::string& feedMediaSource) {
    if (!s_library) return;
    Tav::SocialShare share;
    // Selects the feed dialog, in which the desktop library also uses to, caption and mediaSource;
    // its share dialog leaves them out.
    share.feed = true;
    share.to = feedTo;
    share.link = feedLink;
    share.title = feedTitle;
    share.caption = feedCaption;
    share.description = feedDescription;
    share.picture = feedImage;
    share.mediaSource = feedMediaSource;
    s_library->Share(share, Bind(&FacebookHandler::HandleResult));
}

void FacebookHandler::GetAppLink() {
    if (s_library) s_library->GetAppLink(Bind(&FacebookHandler::HandleResult));
}

void FacebookHandler::FetchDeferredAppLinkData() {
    if (s_library) s_library->FetchDeferredAppLinkData(Bind(&FacebookHandler::HandleResult));
}

// Pending requests.

void FacebookHandler::FetchData() {
    if (!IsLoggedIn()) return;
    // Set before the request goes out, so a failing fetch is not repeated by the next OnUpdate but
    // waits out the full interval.
    m_timeSinceLastFetchData = engine::Time::GameTimePrecise();
    GetRequest();
}

void FacebookHandler::OnUpdate() {
    // The member holds the time of the last fetch, not a span: after a fetch at 100 the next comes
    // once the clock is beyond 400. It starts at 0, so the first automatic fetch needs a clock
    // beyond 300.
    if (IsLoggedIn() && engine::Time::GameTimePrecise() - m_timeSinceLastFetchData > FETCH_DATA_TIMER) FetchData();
}

void FacebookHandler::GraphResultCallback(const Tav::SocialResult* result) {
    // The outside callback sees the raw answer before the pending list changes.
    if (m_callback) m_callback->GraphResultCallback(result);
    if (!result) {
        Write("No request pending!");
        return;
    }
    for (const std::optional<Facebook::RequestMessage>& message : ParseRequestListing(result->rawResult))
        AddPendingRequestMessage(message);
}

std::vector<std::optional<Facebook::RequestMessage>> FacebookHandler::ParseRequestListing(const std::string& raw) {
    std::vector<std::optional<Facebook::RequestMessage>> messages;
    // Both limits are applied to the raw text before the parser builds anything from it. A listing
    // of exactly 1048576 bytes is still read.
    if (raw.size() > MAX_LISTING_BYTES || !NestingWithin(raw, MAX_LISTING_DEPTH)) return messages;
    // With exceptions off, bad JSON gives a discarded value, for which is_object() is false, so
    // the next check covers both cases.
    const nlohmann::json listing = nlohmann::json::parse(raw, nullptr, /*allow_exceptions=*/false);
    if (!listing.is_object()) return messages;
    const auto data = listing.find("data");
    if (data == listing.end() || !data->is_array()) return messages;
    for (const nlohmann::json& element : *data) messages.push_back(Facebook::RequestMessage::GetRequestData(element));
    return messages;
}

void FacebookHandler::AddPendingRequestMessage(const std::optional<Facebook::RequestMessage>& reMessage) {
    if (!reMessage) return;
    for (const Facebook::RequestMessage& pending : m_pendingRequest) {
        if (pending.IsDuplicate(*reMessage)) {
            // The earlier request is kept and the newcomer deleted on the server; it was never in
            // the list, so DeletePendingRequestMessage would not find it.
            DeleteAppRequest(reMessage->id);
            return;
        }
    }
    m_pendingRequest.push_back(*reMessage);
    reMessage->ShowLog();
}

// The pointer leads into m_pendingRequest and may dangle after the next change to the list, so
// copy what must last, as SendMessageToFriends does.
const Facebook::RequestMessage* FacebookHandler::GetRequestMessageByRequestID(const std::string& reID) const {
    for (const Facebook::RequestMessage& pending : m_pendingRequest)
        if (pending.id == reID) return &pending;
    return nullptr;
}

// Changes the local list only; DeletePendingRequestMessage also deletes the request on the server.
void FacebookHandler::RemovePendingRequestMessage(const std::string& reID) {
    const auto it = std::find_if(m_pendingRequest.begin(), m_pendingRequest.end(),
                                 [&](const Facebook::RequestMessage& m) { return m.id == reID; });
    if (it != m_pendingRequest.end()) m_pendingRequest.erase(it);
}

void FacebookHandler::DeletePendingRequestMessage(const Facebook::RequestMessage& reMessage) {
    const auto it = std::find_if(m_pendingRequest.begin(), m_pendingRequest.end(),
                                 [&](const Facebook::RequestMessage& m) { return m.id == reMessage.id; });
    if (it == m_pendingRequest.end()) return;
    // reMessage may refer to the very element being erased, so the id is copied out first.
    const std::string id = it->id;
    m_pendingRequest.erase(it);
    DeleteAppRequest(id);
}

// The text must match exactly, and the first match in list order wins.
const Facebook::RequestMessage* FacebookHandler::GetRequestByUserIDAndMessageType(const std::string& userID,
                                                                                  const std::string& message) const {
    for (const Facebook::RequestMessage& pending : m_pendingRequest)
        if (pending.fromID == userID && pending.message == message) return &pending;
    return nullptr;
}

// Results.

void FacebookHandler::HandleResult(const Tav::SocialResult* result) {
    if (m_HandleResult) m_HandleResult(result);
    if (!result) {
        Write("Null Response");
        return;
    }
    // The order matters: a cancelled desktop login has an empty rawResult, and testing for
    // emptiness first would log it as an empty response.
    if (!result->error.empty()) Write("Error Response:\n" + result->error);
    else if (result->cancelled) Write("Cancelled Response:\n" + result->rawResult);
    else if (result->rawResult.empty()) Write("Empty Response\n");
    else Write("Success Response:\n" + result->rawResult);
}

// Stricter than a test for no error: a picture answer from the desktop library has a texture but
// an empty rawResult, so it does not count as a success here.
bool FacebookHandler::IsSuccessed(const Tav::SocialResult* result) {
    return result && result->error.empty() && !result->cancelled && !result->rawResult.empty();
}

// App events.

void FacebookHandler::LogLevelEvent(const std::string& id, bool finished) {
    // The library is asked as well as the handler's flag, because SetLibrary can change the
    // library after the start-up.
    if (!I || !I->m_isInitialized || !s_library || !s_library->IsInitialized()) return;
    // Finishing level 12 gives fb_level "12" and fb_success "1"; an unfinished level is logged
    // with "0". The 0.0 is sent as a value, while LogHintEvent's nullopt adds none.
    s_library->LogAppEvent(LEVEL_EVENT, 0.0, {{"fb_level", id}, {"fb_success", finished ? "1" : "0"}});
}

void FacebookHandler::LogHintEvent() {
    if (!I || !I->m_isInitialized || !s_library || !s_library->IsInitialized()) return;
    s_library->LogAppEvent(HINT_EVENT, std::nullopt, {});
}
