// The desktop library's device login and graph requests against a fake graph: the code shown, polling at
// the server's interval until the token comes, an expired code, cancelling; the token kept enciphered and
// never in the log; graph requests with the token, the graph's error object, a 500; a request listing with
// the same request twice, whose copy is deleted on the server.

#include "social/FacebookHandler.h"
#include "social/FakeGraph.h"
#include "social/SocialDesktop.h"

#include "data/TavSaver.h"
#include "services/SocialLibrary.h"
#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"

#include <engine/net/WebClient.h>
#include <engine/storage/EventOutbox.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <thread>

using testsupport::FakeGraph;

namespace {

// Makes a graph call that has only its path set; the other members keep their defaults.
Tav::SocialGraphCall Path(std::string path) {
    Tav::SocialGraphCall call;
    call.path = std::move(path);
    return call;
}

// A text that occurs nowhere else, so finding it in the store or the log can only mean that the
// token leaked.
constexpr const char* TOKEN = "SECRETTOKEN99xyz";

// Sets up a started SocialDesktop that talks to the fake graph and tells the time by m_now.
// Polling intervals and expiry therefore pass only when a test moves the clock, and web work moves
// on only inside Settle.
class SocialLoginTest : public testsupport::EngineTest {
protected:
    SocialLoginTest() {
        m_store = engine::PreferenceStore::Open(m_dir.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        engine::WebClient::Config web;
        web.isOnline = [] { return true; };
        web.attachToEngine = false;
        m_web = std::make_unique<engine::WebClient>(web);
        Tav::SocialSettings settings = Tav::SocialSettings::Defaults();
        settings.SOCIAL_APP_ID = "1234";
        settings.SOCIAL_CLIENT_TOKEN = "clienttoken42";
        settings.SOCIAL_GRAPH_URL = m_graph.Base() + "/v19.0";
        // The settings are global and hold the graph's address, so they are in place before the
        // desktop object is made and started.
        Tav::SocialSettings::Set(settings);
        m_desktop = std::make_unique<Tav::SocialDesktop>(m_web.get());
        // The clock is replaced before Init, so no time is ever taken from the real one.
        m_desktop->SetClock([this] { return m_now; });
        m_desktop->Init(nullptr, nullptr);
    }
    // The order matters: the handler uses the library, so it is destroyed first, and the frame
    // lets the engine carry that out. Only then is the library withdrawn and deleted, and last of
    // all the preferences.
    ~SocialLoginTest() override {
        if (FacebookHandler::I) engine::Destroy(&FacebookHandler::I->Object());
        Frames(1);
        FacebookHandler::SetLibrary(nullptr);
        m_desktop.reset();
        Tav::SocialSettings::Set(Tav::SocialSettings::Defaults());
        engine::Prefs::Install(nullptr);
    }
    // Hands finished requests back and advances the login until the condition holds or limitMs of
    // real time is over. m_now stays as it is, so a poll that is not yet due is not sent however
    // long this runs.
    bool Settle(const std::function<bool()>& done, int limitMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            m_web->Poll();
            m_desktop->PumpLogin();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Queues the answer that starts a login. Both times are in seconds of the fake clock: by
    // default a poll every 5 s and a code that lasts 300 s.
    void QueueCode(int interval = 5, int expiresIn = 300) {
        m_graph.Queue("/v19.0/device/login",
                      {200, nlohmann::json{{"code", "C1"}, {"user_code", "AB12CD"},
                                           {"verification_uri", "https://example.org/device"},
                                           {"expires_in", expiresIn}, {"interval", interval}}.dump()});
    }
    // The graph reports a login that is still open as a 400 with an error object, so the status
    // alone must not end the login.
    static FakeGraph::Answer Pending() {
        return {400, R"({"error":{"message":"pending","code":31,"error_subcode":1349174}})"};
    }
    // Compares the whole path, so asking for "/v19.0/device/login" does not also return the polls
    // to "/v19.0/device/login_status".
    std::vector<FakeGraph::Seen> Seen(const std::string& path) const {
        std::vector<FakeGraph::Seen> out;
        for (const FakeGraph::Seen& s : m_graph.SeenRequests())
            if (s.path == path) out.push_back(s);
        return out;
    }
    // Logs in through a pending answer and a granted one.
    std::vector<std::string> LogIn() {
        QueueCode();
        m_graph.Queue("/v19.0/device/login_status", Pending());
        m_graph.Queue("/v19.0/device/login_status", {200, nlohmann::json{{"access_token", TOKEN}, {"expires_in", 3600}}.dump()});
        // One permission is granted and one declined, so the test can tell whether the answer is
        // filtered.
        m_graph.Queue("/v19.0/me/permissions",
                      {200, R"({"data":[{"permission":"public_profile","status":"granted"},
                                         {"permission":"publish_actions","status":"declined"}]})"});
        std::vector<std::string> heard;
        // The callback runs more than once for a login: first with the code to show, then with the
        // outcome. Each call is turned into text, so tests can compare the calls in order.
        m_desktop->Login({"public_profile", "email"}, [&heard](const Tav::SocialResult* r) {
            heard.push_back(!r ? "none" : !r->error.empty() ? "error " + r->error : r->cancelled ? "cancelled" : r->rawResult);
        });
        EXPECT_TRUE(Settle([&] { return heard.size() == 1; }));
        // The code came at 100.0 with an interval of 5 s. At 104.9 no poll may go out, at 105.1
        // the first one does and is told to wait, and at 110.2 the second brings the token.
        m_now += 4.9;
        m_desktop->PumpLogin();
        EXPECT_TRUE(Seen("/v19.0/device/login_status").empty()) << "not before the server's interval";
        m_now += 0.2;
        // The pending answer handed back: the next poll waits for the interval again.
        EXPECT_TRUE(Settle([&] { return Seen("/v19.0/device/login_status").size() == 1 && m_web->InFlight() == 0; }));
        // The pending answer has been handled by now, and the login must still be open.
        EXPECT_TRUE(m_desktop->LoginRunning());
        m_now += 5.1;
        EXPECT_TRUE(Settle([&] { return heard.size() == 2; }));
        return heard;
    }

    // The order of the members decides the clean-up: the web client goes before the graph it talks
    // to, and the store before its directory.
    testsupport::TempDir m_dir;
    testsupport::LogCapture m_log{engine::LogLevel::Debug};
    FakeGraph m_graph;
    std::unique_ptr<engine::PreferenceStore> m_store;
    std::unique_ptr<engine::WebClient> m_web;
    std::unique_ptr<Tav::SocialDesktop> m_desktop;
    double m_now = 100.0;
};

}  // namespace

TEST_F(SocialLoginTest, TheDeviceLoginShowsTheCodePollsUntilGrantedAndStoresTheTokenEnciphered) {
    const std::vector<std::string> heard = LogIn();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(heard[0]),
              (nlohmann::json{{"state", "code"}, {"user_code", "AB12CD"}, {"verification_uri", "https://example.org/device"}}));
    // Only the granted permission is reported; the declined one is left out, and so is "email",
    // which was asked for but is missing from the graph's answer.
    EXPECT_EQ(nlohmann::json::parse(heard[1]),
              (nlohmann::json{{"state", "logged_in"}, {"permissions", {"public_profile"}}}));
    const std::vector<FakeGraph::Seen> start = Seen("/v19.0/device/login");
    ASSERT_EQ(start.size(), 1u);
    // Before anyone is logged in, the app identifies itself with its id and client token joined by
    // a bar.
    EXPECT_EQ(start[0].fields.at("access_token"), "1234|clienttoken42");
    EXPECT_EQ(start[0].fields.at("scope"), "public_profile,email");
    // Each poll names the device code "C1"; "AB12CD" is only for the player to type in.
    for (const FakeGraph::Seen& poll : Seen("/v19.0/device/login_status")) EXPECT_EQ(poll.fields.at("code"), "C1");

    EXPECT_TRUE(m_desktop->IsLoggedIn());
    EXPECT_EQ(m_desktop->GrantedPermissions(), std::vector<std::string>{"public_profile"});
    // Stored, but never in clear: neither in the preferences nor in the log.
    bool stored = false;
    for (const engine::PreferenceStore::Entry& entry : m_store->Entries()) {
        // Looks through all the entries, not just the token's own, so a copy under another key
        // would be noticed too.
        EXPECT_EQ(entry.stringValue.find(TOKEN), std::string::npos) << entry.key;
        stored = stored || entry.key == TavSaver::StoreKey(Tav::SocialDesktop::TOKEN_RECORD);
    }
    EXPECT_TRUE(stored);
    for (const std::string& line : m_log.Lines()) EXPECT_EQ(line.find(TOKEN), std::string::npos) << line;
    // The test logs the token on purpose: the log itself must hide it, whoever writes the line.
    engine::Log::Info("test", std::string("quoting ") + TOKEN);
    EXPECT_FALSE(m_log.Contains(TOKEN)) << "the token is a secret of the log";

    // A graph request carries the token; logout deletes it.
    std::vector<Tav::SocialResult> results;
    m_graph.Queue("/v19.0/me", {200, R"({"id":"7","name":"Ann"})"});
    m_desktop->Graph(Path("/me"), [&](const Tav::SocialResult* r) { results.push_back(*r); });
    ASSERT_TRUE(Settle([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0].rawResult, R"({"id":"7","name":"Ann"})");
    // From here on the player's token is sent in place of the app's.
    EXPECT_EQ(Seen("/v19.0/me").at(0).fields.at("access_token"), TOKEN);
    m_desktop->Logout();
    EXPECT_FALSE(m_desktop->IsLoggedIn());
    // Logging out must also remove the stored record, or the token would outlive the logout.
    EXPECT_FALSE(m_store->HasKey(TavSaver::StoreKey(Tav::SocialDesktop::TOKEN_RECORD)));
}

TEST_F(SocialLoginTest, AnExpiredCodeACancelAndAServerErrorEachEndTheLoginWithoutAToken) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string expected;
    };
    // Each case starts from a code that has been shown. Its action then brings about one ending,
    // and the text is what the callback must hear. Moving the clock by 6 passes the 5 s interval,
    // so a poll is due; 301 passes the code's life of 300 s.
    const Case cases[] = {
        {"the server says the code expired",
         [&] { m_graph.Queue("/v19.0/device/login_status",
                             {400, R"({"error":{"message":"expired","error_subcode":1349152}})"}); m_now += 6; },
         "error the login code expired"},
        {"the code's time ran out", [&] { m_now += 301; }, "error the login code expired"},
        {"the player cancelled", [&] { m_desktop->CancelLogin(); }, "cancelled"},
        {"a 500", [&] { m_graph.Queue("/v19.0/device/login_status", {500, "oops"}); m_now += 6; }, "error the server answered HTTP 500"},
    };
    // All the cases use the same desktop object, so every ending must also leave it ready for a
    // new login.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QueueCode();
        std::vector<std::string> heard;
        m_desktop->Login({"public_profile"}, [&heard](const Tav::SocialResult* r) {
            heard.push_back(!r->error.empty() ? "error " + r->error : r->cancelled ? "cancelled" : "code");
        });
        ASSERT_TRUE(Settle([&] { return heard.size() == 1; }));
        c.act();
        // Exactly one further call is expected, and it carries the outcome.
        ASSERT_TRUE(Settle([&] { return heard.size() == 2; }));
        EXPECT_EQ(heard[1], c.expected);
        EXPECT_FALSE(m_desktop->LoginRunning());
        EXPECT_FALSE(m_desktop->IsLoggedIn());
    }
}

TEST_F(SocialLoginTest, GraphErrorsCarryTheGraphsErrorObjectOrTheStatusAndOddPathsAreRefused) {
    std::vector<Tav::SocialResult> results;
    const auto record = [&](const Tav::SocialResult* r) { results.push_back(*r); };
    m_desktop->Graph(Path("/me"), record);
    // Without a token the callback runs inside the call itself, so there is nothing to wait for
    // and no request to make.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].error, "not logged in");
    LogIn();
    // Clears the early refusal, so the counts below cover only the calls made after the login.
    results.clear();
    m_graph.Queue("/v19.0/me", {400, R"({"error":{"message":"Invalid token","code":190}})"});
    m_graph.Queue("/v19.0/me", {500, "<html>down</html>"});
    m_desktop->Graph(Path("/me"), record);
    m_desktop->Graph(Path("/me"), record);
    // Paths that climb up, carry a fragment, a space or a line break, or name another host. Each
    // must be refused before it becomes part of an address.
    for (const char* odd : {"../admin", "me#x", "me photos", "http://evil/", "me\n"}) m_desktop->Graph(Path(odd), record);
    // Two answers from the graph and five refusals make seven.
    ASSERT_TRUE(Settle([&] { return results.size() == 7; }));
    // The two requests are in flight together and may finish in either order, so the results are
    // counted by kind rather than checked by position.
    int refused = 0, objects = 0, statuses = 0;
    for (const Tav::SocialResult& r : results) {
        refused += r.error == "refused graph path";
        statuses += r.error.find("HTTP 500") != std::string::npos;
        if (r.error.find("Invalid token") != std::string::npos) {
            ++objects;
            // For an error object the text is the graph's own JSON, which lets a caller read the
            // code from it.
            EXPECT_EQ(nlohmann::json::parse(r.error)["code"], 190);
        }
    }
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(objects, 1);
    EXPECT_EQ(statuses, 1);
}

TEST_F(SocialLoginTest, AListingWithTheSameRequestTwiceKeepsOneAndDeletesTheOtherOnTheServer) {
    LogIn();
    // The handler is given the logged-in library, so its requests carry the token.
    FacebookHandler::Init(m_desktop.get());
    FacebookHandler& handler = *FacebookHandler::I;
    ASSERT_TRUE(handler.IsInitialized());
    // The two entries differ only in their id, so sameness has to be judged by sender, message and
    // data.
    m_graph.Queue("/v19.0/me/apprequests", {200, R"({"data":[
        {"id":"111_7","from":{"id":"7","name":"Ann"},"message":"a life","data":"heart"},
        {"id":"222_7","from":{"id":"7","name":"Ann"},"message":"a life","data":"heart"}]})"});
    handler.FetchData();
    // Waits for both effects: the list shrinks to one locally, while the deletion reaches the
    // server as a request of its own.
    ASSERT_TRUE(Settle([&] { return handler.GetPendingRequestMessage().size() == 1 && !Seen("/v19.0/222_7").empty(); }));
    EXPECT_EQ(handler.GetPendingRequestMessage()[0].id, "111_7");
    const FakeGraph::Seen deleted = Seen("/v19.0/222_7").at(0);
    // The deletion travels as a POST with a "method" field, not as an HTTP DELETE. The fake graph
    // registers handlers for GET and POST only.
    EXPECT_EQ(deleted.method, "POST");
    EXPECT_EQ(deleted.fields.at("method"), "delete");
    EXPECT_EQ(deleted.fields.at("access_token"), TOKEN);
}

// The profile picture comes as the image itself: it is decoded into a texture the right way up, and bytes that
// claim to be a picture but are none give an error, never a texture.
TEST_F(SocialLoginTest, AProfilePictureArrivesDecodedAndABrokenOneAsAnError) {
    LogIn();
    // Width and height differ, so a picture with its sides swapped would be noticed.
    engine::Texture picture("sent", 3, 2, engine::Color32{0, 0, 255, 255});
    std::vector<engine::Color32> pixels = picture.Pixels();
    // A single red corner on blue makes the picture uneven, so one that is upside down or mirrored
    // no longer equals the original.
    pixels[0] = engine::Color32{255, 0, 0, 255};  // the bottom left corner
    picture.SetPixels(pixels);
    const std::vector<uint8_t> png = engine::EncodePng(picture);
    ASSERT_FALSE(png.empty());
    std::vector<Tav::SocialResult> results;
    const auto record = [&](const Tav::SocialResult* r) { results.push_back(*r); };
    // One after the other: two requests in flight at once may reach the server in either order.
    m_graph.Queue("/v19.0/me/picture", {200, std::string(png.begin(), png.end()), "image/png"});
    m_desktop->Graph(Path("/me/picture"), record);
    ASSERT_TRUE(Settle([&] { return results.size() == 1; }));
    // The content type claims a JPEG while the body is plain text, so the type alone must not be
    // taken as proof of a picture.
    m_graph.Queue("/v19.0/me/picture", {200, "not a picture at all", "image/jpeg"});
    m_desktop->Graph(Path("/me/picture"), record);
    ASSERT_TRUE(Settle([&] { return results.size() == 2; }));
    ASSERT_NE(results[0].texture, nullptr) << results[0].error;
    EXPECT_EQ(results[0].texture->Width(), 3);
    EXPECT_EQ(results[0].texture->Height(), 2);
    // PNG keeps colours exactly, so every pixel must come back equal and in its old place.
    EXPECT_EQ(results[0].texture->Pixels(), pixels);
    // A failed decode leaves the texture null and sets the error, so a caller can tell the two
    // outcomes apart by the pointer.
    EXPECT_EQ(results[1].texture, nullptr);
    EXPECT_NE(results[1].error.find("picture could not be read"), std::string::npos) << results[1].error;
}
