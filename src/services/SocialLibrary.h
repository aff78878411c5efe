#pragma once
// The social network's library as the game's social wrapper sees it: start-up and activation, app events,
// login, graph requests and the dialogs (app requests, link and feed shares). Two backends: the desktop one
// (SocialDesktop.h), which speaks to the network's public graph over HTTP, and a recording one for tests
// and headless runs. Main thread only; every result comes back on the main thread.
//
// The network is only ever contacted when the game's maker configured an app id: with none (the shipped
// default) the library never initialises and nothing is sent.

#include <engine/storage/EventOutbox.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Texture;
}

namespace Tav {

// The social network's settings: built-in defaults, each overridable by a SNUBBLE_<NAME> environment
// variable at start-up.
struct SocialSettings {
    std::string SOCIAL_APP_ID;        // the app's id at the network; empty (the default): never initialised
    std::string SOCIAL_CLIENT_TOKEN;  // the app's client token, for the device login and the app events
    std::string SOCIAL_GRAPH_URL;     // the graph's base address
    std::string SOCIAL_DIALOG_URL;    // the web dialogs' base address

    bool IsConfigured() const { return !SOCIAL_APP_ID.empty(); }

    static SocialSettings Defaults();
    static const SocialSettings& Get();
    static void Set(SocialSettings settings);  // start-up, tests
    static void ApplyEnvironment();  // SNUBBLE_SOCIAL_APP_ID, SNUBBLE_SOCIAL_CLIENT_TOKEN,
                                     // SNUBBLE_SOCIAL_GRAPH_URL, SNUBBLE_SOCIAL_DIALOG_URL
};

// What one operation of the library answered.
struct SocialResult {
    std::string rawResult;  // the server's JSON text, as it came
    std::string error;      // the graph's error object or the transport's reason; empty: none
    bool cancelled = false;  // the player cancelled
    std::shared_ptr<engine::Texture> texture;  // a picture request's picture, decoded
};
// Called with the result; nullptr means there was no result at all.
using SocialCallback = std::function<void(const SocialResult*)>;

struct SocialGraphCall {
    std::string path;            // "/me", "me/photos", a request's id, …
    std::string method = "GET";  // GET, POST or DELETE
    std::vector<engine::EventParameter> fields;  // a POST's text fields
    std::string fileField;       // a POST's file field ("image"), empty for none
    std::string fileName;
    std::string fileBytes;
    std::string fileType;
};

struct SocialAppRequest {
    std::string message;
    std::vector<std::string> to;       // recipients' ids; empty: the player chooses
    std::vector<std::string> filters;  // "app_users", "app_non_users"
    std::optional<int> maxRecipients;
    std::string data;
    std::string title;
};

struct SocialShare {
    bool feed = false;  // a feed share (with its own fields) rather than a link share
    std::string link;
    std::string title;
    std::string description;
    std::string picture;  // an address; empty: none
    std::string to;       // a feed share's recipient
    std::string caption;
    std::string mediaSource;
};

class SocialLibrary {
public:
    virtual ~SocialLibrary() = default;

    // Starts the library without waiting for the network; onInitComplete follows (at once or later),
    // after which IsInitialized tells the outcome. onHideGame is told when the library hides the game.
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;  // the network's standard activation app event
    // One app event; valueToSum is the event's number to sum, none for an event without one.
    virtual void LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                             const std::vector<engine::EventParameter>& parameters) = 0;

    virtual void Login(const std::vector<std::string>& permissions, SocialCallback callback) = 0;
    virtual void Logout() = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::vector<std::string> GrantedPermissions() const = 0;

    virtual void Graph(const SocialGraphCall& call, SocialCallback callback) = 0;
    virtual void AppRequest(const SocialAppRequest& request, SocialCallback callback) = 0;
    virtual void Share(const SocialShare& share, SocialCallback callback) = 0;
    virtual void GetAppLink(SocialCallback callback) = 0;
    virtual void FetchDeferredAppLinkData(SocialCallback callback) = 0;
};

// The recording backend: it sends nothing and remembers every call; a test decides whether start-up
// succeeds, answers the calls it kept, and sets the logged-in state.
class RecordingSocialLibrary : public SocialLibrary {
public:
    struct Event {
        std::string name;
        std::optional<double> valueToSum;
        std::vector<engine::EventParameter> parameters;
    };
    struct Call {
        std::string kind;  // "login", "graph", "apprequest", "share", "applink", "deferredapplink"
        std::vector<std::string> permissions;
        SocialGraphCall graph;
        SocialAppRequest request;
        SocialShare share;
        SocialCallback callback;
    };

    bool initSucceeds = true;       // what the next start-up reports
    bool completeAtOnce = true;     // false: the start-up stays under way until CompleteInit
    bool loggedIn = false;
    std::vector<std::string> permissions;

    int initCalls = 0;
    int activations = 0;
    int logouts = 0;
    std::vector<Event> events;
    std::vector<Call> calls;

    void CompleteInit();  // finishes a start-up left under way
    void HideGame(bool isGameShown) const { if (m_onHide) m_onHide(isGameShown); }
    // Answers the oldest call still waiting (nullptr: no result); false when none waits.
    bool Answer(const SocialResult* result);

    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    bool IsInitialized() const override { return m_initialized; }
    void ActivateApp() override { ++activations; }
    void LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                     const std::vector<engine::EventParameter>& parameters) override;
    void Login(const std::vector<std::string>& permissions, SocialCallback callback) override;
    void Logout() override;
    bool IsLoggedIn() const override { return loggedIn; }
    std::vector<std::string> GrantedPermissions() const override { return permissions; }
    void Graph(const SocialGraphCall& call, SocialCallback callback) override;
    void AppRequest(const SocialAppRequest& request, SocialCallback callback) override;
    void Share(const SocialShare& share, SocialCallback callback) override;
    void GetAppLink(SocialCallback callback) override;
    void FetchDeferredAppLinkData(SocialCallback callback) override;

private:
    bool m_initialized = false;
    size_t m_answered = 0;
    std::function<void()> m_onInitComplete;
    std::function<void(bool)> m_onHide;
};

}  // namespace Tav
