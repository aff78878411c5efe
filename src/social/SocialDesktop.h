#pragma once
// The social network on a desktop, where its vendor library does not exist: the same operations over the
// network's public HTTP interfaces. Start-up needs no network: with an app id configured the library is
// initialised at once, without one it reports "not initialised" and nothing is ever sent. App events go
// into the event outbox's "social" channel (the social uploader delivers them while the library is
// configured).

#include "services/SocialLibrary.h"

namespace engine {
class WebClient;
}

namespace Tav {

// Every byte of text but the unreserved ones as %XX: one query value, whatever it holds.
std::string SocialDialogEncode(std::string_view text);

class SocialDesktop : public SocialLibrary {
public:
    static constexpr const char* ACTIVATE_APP_EVENT = "fb_mobile_activate_app";
    static constexpr const char* NOT_INITIALISED = "the social network is not initialised";
    static constexpr const char* VALUE_TO_SUM = "_valueToSum";  // the parameter that carries an event's number

    // web: the client graph requests go through; nullptr: the run's installed client, asked per request.
    explicit SocialDesktop(engine::WebClient* web = nullptr) : m_web(web) {}

    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    bool IsInitialized() const override { return m_initialized; }
    void ActivateApp() override;
    void LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                     const std::vector<engine::EventParameter>& parameters) override;

    void Login(const std::vector<std::string>& permissions, SocialCallback callback) override;
    void Logout() override;
    bool IsLoggedIn() const override;
    std::vector<std::string> GrantedPermissions() const override;

    void Graph(const SocialGraphCall& call, SocialCallback callback) override;
    void AppRequest(const SocialAppRequest& request, SocialCallback callback) override;
    void Share(const SocialShare& share, SocialCallback callback) override;
    void GetAppLink(SocialCallback callback) override;
    void FetchDeferredAppLinkData(SocialCallback callback) override;

private:
    bool m_initialized = false;
    engine::WebClient* m_web;
};

}  // namespace Tav
