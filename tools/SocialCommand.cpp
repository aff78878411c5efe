// snubble-tool social: the desktop social library from a terminal, so a maker can try it against a real app
// id (SNUBBLE_SOCIAL_APP_ID and SNUBBLE_SOCIAL_CLIENT_TOKEN).
//   login   starts the device login, prints the code and the address to enter it at, waits for the token
//   status  whether an app id is configured and whether the player is logged in, with the permissions
//   me      the player's profile as the graph's JSON
//   logout  deletes the stored login
// The token is stored enciphered with the game's progress and is never printed.

#include "ToolCommon.h"

#include "services/SocialLibrary.h"
#include "social/SocialDesktop.h"

#include <engine/net/WebClient.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr std::string_view EXPECTED = "expected login, status, me or logout";
constexpr auto LONGEST_WAIT = std::chrono::minutes(30);

// Hands back the client's answers and drives the login's polls until done says so (or the wait is too long).
bool Drive(engine::WebClient& web, Tav::SocialDesktop& desktop, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + LONGEST_WAIT;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        web.Poll();
        desktop.PumpLogin();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

int RunSocialCommand(ToolContext& context) {
    if (context.args.size() != 1) return BadInput(context, "social: " + std::string(EXPECTED));
    const std::string& action = context.args[0];
    if (action != "login" && action != "status" && action != "me" && action != "logout")
        return BadInput(context, "social: unknown action " + QuoteText(action) + "; " + std::string(EXPECTED));
    Tav::SocialSettings::ApplyEnvironment();
    const Tav::SocialSettings& settings = Tav::SocialSettings::Get();
    const bool edit = action == "login" || action == "logout";
    std::unique_ptr<engine::PreferenceStore> store =
        OpenDataStore(context, edit ? StoreAccess::Edit : StoreAccess::Inspect);
    if (!store) return TOOL_BAD_INPUT;
    QuietLog quiet;

    engine::WebClient::Config webConfig;
    webConfig.userAgent = "snubble-tool";
    webConfig.attachToEngine = false;
    engine::WebClient web(webConfig);
    Tav::SocialDesktop desktop(&web);
    desktop.Init(nullptr, nullptr);

    if (action == "status") {
        context.out << "app id: " << (settings.IsConfigured() ? settings.SOCIAL_APP_ID : "none (SNUBBLE_SOCIAL_APP_ID)")
                    << "\n";
        const bool loggedIn = desktop.IsLoggedIn();
        context.out << "logged in: " << (loggedIn ? "yes" : "no") << "\n";
        if (loggedIn) {
            std::string permissions;
            for (const std::string& p : desktop.GrantedPermissions()) permissions += (permissions.empty() ? "" : ",") + p;
            context.out << "permissions: ";
            WriteValue(context, permissions);
        }
        return TOOL_OK;
    }
    if (action == "logout") {
        desktop.Logout();
        context.out << "logged out\n";
        return TOOL_OK;
    }
    if (!desktop.IsInitialized())
        return BadInput(context, "social: no app id is configured (set SNUBBLE_SOCIAL_APP_ID and SNUBBLE_SOCIAL_CLIENT_TOKEN)");

    std::optional<Tav::SocialResult> end;
    if (action == "login") {
        desktop.Login({"public_profile", "email"}, [&](const Tav::SocialResult* result) {
            if (result && result->error.empty() && !result->cancelled && result->rawResult.find("\"code\"") != std::string::npos &&
                !end && desktop.LoginRunning()) {
                context.out << "enter the code shown below at the address below (waiting for it)\n";
                WriteValue(context, result->rawResult);
                context.out.flush();
                return;
            }
            end = result ? *result : Tav::SocialResult{"", "no result", false, nullptr};
        });
    } else {
        Tav::SocialGraphCall call;
        call.path = "/me";
        desktop.Graph(call, [&](const Tav::SocialResult* result) {
            end = result ? *result : Tav::SocialResult{"", "no result", false, nullptr};
        });
    }
    if (!Drive(web, desktop, [&] { return end.has_value(); })) {
        desktop.CancelLogin();
        context.err << "snubble-tool: social " << action << ": no answer in time\n";
        return TOOL_FAILED;
    }
    if (!end->error.empty() || end->cancelled) {
        context.err << "snubble-tool: social " << action << ": "
                    << EscapeControls(end->cancelled ? "cancelled" : engine::Log::Redact(end->error)) << "\n";
        return TOOL_FAILED;
    }
    WriteValue(context, end->rawResult);
    return TOOL_OK;
}
