#pragma once
// The game's one wrapper over the social network's library: it starts the library, logs the player in,
// sends and reads app requests (invitations between players), shares links and screenshots, asks the graph
// for the player's profile and logs app events. The start-up calls Init and every level's end calls
// LogLevelEvent; the rest is offered to menus. One handler object lives for the whole run.

#include "services/SocialLibrary.h"

#include <engine/core/Component.h>
#include <engine/core/Sequence.h>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Texture;
}

namespace Facebook {

// One app request of the player's listing.
struct RequestMessage {
    std::string fromName;
    std::string fromID;
    std::string id;
    std::string message;
    std::string func;  // the request's data

    // From one element of "/me/apprequests"' "data": "id", "from.id", "from.name", "message", "data"; none
    // for an element that is not an object or has no id. Fields of the wrong type are left empty.
    static std::optional<RequestMessage> GetRequestData(const nlohmann::json& element);
    // The same request sent twice: same sender, message and data under different ids.
    bool IsDuplicate(const RequestMessage& other) const;
    void ShowLog() const;
};

}  // namespace Facebook

class IFacebookCallback {
public:
    virtual ~IFacebookCallback() = default;
    virtual void ShareCallback(const Tav::SocialResult* result) = 0;
    virtual void AppRequestCallback(const Tav::SocialResult* result) = 0;
    virtual void GraphResultCallback(const Tav::SocialResult* result) = 0;
};

class FacebookHandler : public engine::Component {
public:
    using ResultListener = std::function<void(const Tav::SocialResult*)>;

    static constexpr const char* OBJECT_NAME = "FacebookHandler";
    static constexpr float FETCH_DATA_TIMER = 300;  // seconds of game clock between request fetches
    static constexpr const char* LEVEL_EVENT = "fb_mobile_level_achieved";
    static constexpr const char* HINT_EVENT = "HintClicked";
    static constexpr size_t MAX_LISTING_BYTES = 1u << 20;  // a longer request listing is not read
    static constexpr int MAX_LISTING_DEPTH = 32;           // nor one nested deeper

    static inline FacebookHandler* I = nullptr;

    // Makes the handler object when there is none (its creation starts the library); else starts the
    // library again when it is not started. library: the library to use from now on (none: keep the one
    // set; with none ever set the start-up fails).
    static void Init(Tav::SocialLibrary* library = nullptr);
    static Tav::SocialLibrary* Library() { return s_library; }
    static void SetLibrary(Tav::SocialLibrary* library) { s_library = library; }  // tests: none again

    void InitFB();
    void OnInitComplete();
    void OnHideGame(bool isGameShown);
    bool IsInitialing() const { return m_isInitialing; }
    bool IsInitialized() const { return m_isInitialized; }

    // Login.
    void FBLogin();
    void FBLoginForPublish();
    void FBLogout();
    static bool IsLoggedIn();
    static bool HavePublishActions();
    void LoginResult(const Tav::SocialResult* result);

    // Graph requests.
    void API_ME();
    void API_ProfilePhoto();
    void API(const std::string& apiRequest, const std::string& mod);  // sends apiQuery, not the argument
    void GetRequest();
    void FBAPI(const std::string& query, const std::string& method, ResultListener callBack = nullptr);
    void DeleteAppRequest(const std::string& requestId);
    void PostPhoto(const std::string& pngBytes, const std::string& message);
    // The whole screen at the end of this frame (24-bit RGB, PNG) posted with the game's store link.
    void TakeAndUploadPhoto();

    // App requests.
    void AppInviteRequest(const std::string& title);
    void AppRequestMessage(const std::string& message, bool app_users);
    void SendRequest(const std::string& message);
    void SendMessageToFriends(const std::string& title, const std::string& mess, const std::string& data,
                              const std::string& toUser, const Facebook::RequestMessage* rq);
    void AppRequestCallback(const Tav::SocialResult* result);

    // Shares and links.
    void ShareLink(const std::string& url);
    void ShareLink(const std::string& url, const std::string& title, const std::string& desc,
                   const std::string& urlImage);
    void ShareLinkPhoto(const std::string& url, const std::string& title, const std::string& desc,
                        const std::string& urlImage);
    void ShareFeed(const std::string& feedTo, const std::string& feedLink, const std::string& feedTitle,
                   const std::string& feedCaption, const std::string& feedDescription,
                   const std::string& feedImage, const std::string& feedMediaSource);
    void GetAppLink();
    void FetchDeferredAppLinkData();

    // Pending requests.
    void FetchData();
    void OnUpdate();  // for an owner to call every frame: a fetch every FETCH_DATA_TIMER s while logged in
    void GraphResultCallback(const Tav::SocialResult* result);
    // The messages of a "/me/apprequests" answer in order (none for an element without an id); nothing for a
    // text that is too long, too deeply nested, not JSON or has no "data" array.
    static std::vector<std::optional<Facebook::RequestMessage>> ParseRequestListing(const std::string& raw);
    void AddPendingRequestMessage(const std::optional<Facebook::RequestMessage>& reMessage);
    const Facebook::RequestMessage* GetRequestMessageByRequestID(const std::string& reID) const;
    void RemovePendingRequestMessage(const std::string& reID);
    const std::vector<Facebook::RequestMessage>& GetPendingRequestMessage() const { return m_pendingRequest; }
    void DeletePendingRequestMessage(const Facebook::RequestMessage& reMessage);
    const Facebook::RequestMessage* GetRequestByUserIDAndMessageType(const std::string& userID,
                                                                     const std::string& message) const;

    // Results.
    void HandleResult(const Tav::SocialResult* result);
    static bool IsSuccessed(const Tav::SocialResult* result);

    // App events; nothing is logged before the library is started.
    static void LogLevelEvent(const std::string& id, bool finished);
    static void LogHintEvent();

    ResultListener m_HandleResult;
    ResultListener m_LoginResult;
    ResultListener m_appRequestCallback;
    IFacebookCallback* m_callback = nullptr;
    std::function<void(bool)> m_hideListener;
    std::string apiQuery;
    std::shared_ptr<engine::Texture> profilePic;

protected:
    void Awake() override;  // the first becomes I, survives scene loads and starts the library
    void OnDestroy() override;

private:
    void ProfilePhotoCallback(const Tav::SocialResult* result);
    void DeleteAppRequestCallback(const Tav::SocialResult* result);
    void Graph(Tav::SocialGraphCall call, ResultListener callback);
    engine::Sequence CaptureAndPost();
    // A callback into this handler that does nothing once the handler is gone (a late answer).
    ResultListener Bind(void (FacebookHandler::*method)(const Tav::SocialResult*));
    ResultListener Bind(ResultListener listener);

    static inline Tav::SocialLibrary* s_library = nullptr;
    std::vector<Facebook::RequestMessage> m_pendingRequest;
    bool m_isInitialing = false;
    bool m_isInitialized = false;
    double m_timeSinceLastFetchData = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
