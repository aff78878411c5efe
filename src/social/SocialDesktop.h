#pragma once
// The social network on a desktop, where its vendor library does not exist: the same operations over the
// network's public HTTP interfaces. Start-up needs no network: with an app id configured the library is
// initialised at once, without one it reports "not initialised" and nothing is ever sent. App events go
// into the event outbox's "social" channel (the social uploader delivers them while the library is
// configured).

#include "services/SocialLibrary.h"

#include <engine/core/StageHookSlot.h>
#include <engine/net/EventUploader.h>

#include <cstdint>
#include <memory>

namespace engine {
class EventOutbox;
class WebClient;
}

namespace Tav {

// Every byte of text but the unreserved ones as %XX: one query value, whatever it holds.
std::string SocialDialogEncode(std::string_view text);

class SocialDesktop : public SocialLibrary {
public:
    static constexpr const char* ACTIVATE_APP_EVENT = "fb_mobile_activate_app";
    static constexpr const char* NOT_INITIALISED = "the social network is not initialised";
    static constexpr const char* TOKEN_RECORD = "_social";  // the enciphered login record's extension
    static constexpr uint64_t MAX_ANSWER_BYTES = 1u << 20;   // a longer graph answer fails
    static constexpr const char* ANON_ID_KEY = "SOCIAL_ANON_ID";  // the player's anonymous id, in the preferences
    static constexpr const char* VALUE_TO_SUM = "_valueToSum";  // the parameter that carries an event's number

    // web: the client graph requests go through; nullptr: the run's installed client, asked per request.
    explicit SocialDesktop(engine::WebClient* web = nullptr);
    ~SocialDesktop() override;

    // Delivers the outbox's social channel to the graph's app-events endpoint of the app, in batches with
    // the outbox's retry rules (retry: the waits and the clock; its addresses are not used). It starts
    // with the library's successful start-up; without one nothing is ever sent. The outbox and the client outlive it.
    void DeliverEvents(engine::EventOutbox& outbox, engine::WebClient& web, engine::EventUploader::Config retry = {});
    engine::EventUploader* Delivery() const { return m_delivery.get(); }  // none before the start-up
    // The graph's app-events address of the configured app: "<graph>/<app id>/activities".
    static std::string ActivitiesUrl();
    // The custom_events field of a batch: one object per event with its name, time, number and parameters.
    static std::string CustomEventsJson(const std::vector<engine::OutboxEvent>& events);

    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    bool IsInitialized() const override { return m_initialized; }
    void ActivateApp() override;
    void LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                     const std::vector<engine::EventParameter>& parameters) override;

    // The device login: the callback hears first the short code and the address the player enters it at
    // ({"state":"code","user_code":…,"verification_uri":…}), then the end: logged in ({"state":"logged_in",
    // "permissions":[…]}; the token itself is only stored, enciphered), the code expired or the server's
    // error, or cancelled. In between the server is asked at the interval it gives.
    void Login(const std::vector<std::string>& permissions, SocialCallback callback) override;
    void CancelLogin();
    bool LoginRunning() const { return m_login != nullptr; }
    void PumpLogin();  // what a frame does while a login waits (also the terminal's loop)
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }  // tests: seconds
    void Logout() override;
    bool IsLoggedIn() const override;
    std::vector<std::string> GrantedPermissions() const override;

    void Graph(const SocialGraphCall& call, SocialCallback callback) override;
    void AppRequest(const SocialAppRequest& request, SocialCallback callback) override;
    void Share(const SocialShare& share, SocialCallback callback) override;
    void GetAppLink(SocialCallback callback) override;
    void FetchDeferredAppLinkData(SocialCallback callback) override;

private:
    struct LoginFlow;
    engine::WebClient* Web() const;
    double Now() const;
    void PollLogin();
    void EndLogin(const SocialResult* result);
    void AttachLogin();
    void DetachLogin();

    bool m_initialized = false;
    engine::WebClient* m_web;
    std::function<double()> m_clock;
    std::unique_ptr<LoginFlow> m_login;
    engine::StageHookSlot m_loginHook;  // polls the login in the network step while one runs
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<engine::EventUploader> m_delivery;
    std::function<void()> m_startDelivery;
};

}  // namespace Tav
