// The desktop library's app events on their way to the graph: the social channel alone, in batches, as the
// graph's custom app events of the configured app, with the app's token; a 500 is retried on the outbox's
// rules and a refusal dropped; with no app id nothing is ever sent.

#include "social/FakeGraph.h"
#include "social/SocialDesktop.h"

#include "services/SocialLibrary.h"
#include "services/TavAnalytics.h"
#include "support/Checks.h"
#include "support/RunProgram.h"

#include <engine/net/WebClient.h>
#include <engine/storage/EventOutbox.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Joins real preferences, a real outbox and a real web client to the fake graph. Neither the
// client nor the uploader is attached to the engine, so they are driven by hand in Settle, and
// retry waits follow m_now rather than real time.
class SocialDeliveryTest : public ::testing::Test {
protected:
    SocialDeliveryTest() {
        m_store = engine::PreferenceStore::Open(m_dir.Path() / "prefs.db").store;
        // Install takes a plain pointer while the fixture keeps the ownership, so the destructor
        // must withdraw it before the store goes.
        engine::Prefs::Install(m_store.get());
        m_outbox = std::move(engine::EventOutbox::Open(m_dir.Path() / "events.db", {}).outbox);
        engine::EventOutbox::Install(m_outbox.get());
        engine::WebClient::Config web;
        // Always online, so the result does not depend on the network of the machine that runs the
        // test.
        web.isOnline = [] { return true; };
        web.attachToEngine = false;
        m_web = std::make_unique<engine::WebClient>(web);
    }
    // Puts the global settings back and withdraws the installed pointers while their objects still
    // exist, so the next test starts without leftovers.
    ~SocialDeliveryTest() override {
        Tav::SocialSettings::Set(Tav::SocialSettings::Defaults());
        engine::EventOutbox::Install(nullptr);
        engine::Prefs::Install(nullptr);
    }
    // Sets the global settings, so it comes before the SocialDesktop is made and started. An empty
    // id stands for an app that is not configured.
    void Configure(std::string appId) {
        Tav::SocialSettings settings = Tav::SocialSettings::Defaults();
        settings.SOCIAL_APP_ID = std::move(appId);
        settings.SOCIAL_CLIENT_TOKEN = "clienttoken42";
        settings.SOCIAL_GRAPH_URL = m_graph.Base() + "/v19.0";
        Tav::SocialSettings::Set(settings);
    }
    // The clock is the test's own and the random number is fixed, so the wait after a failure has
    // the same length on every run and passes only when m_now is moved.
    engine::EventUploader::Config Retry() {
        engine::EventUploader::Config retry;
        retry.attachToEngine = false;
        retry.clock = [this] { return m_now; };
        retry.random = [] { return 0.0; };
        return retry;
    }
    // Drives the client and the uploader until the condition holds, or returns false after limitMs
    // of real time. It never moves m_now, so a waiting retry stays waiting. Before the start-up
    // there is no uploader, hence the null check.
    bool Settle(Tav::SocialDesktop& desktop, const std::function<bool()>& done, int limitMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            m_web->Poll();
            if (engine::EventUploader* delivery = desktop.Delivery()) delivery->Pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Members are destroyed in reverse order: the web client goes while the graph still listens,
    // and the stores close before their directory is destroyed.
    testsupport::TempDir m_dir;
    testsupport::LogCapture m_log{engine::LogLevel::Info};
    testsupport::FakeGraph m_graph;
    std::unique_ptr<engine::PreferenceStore> m_store;
    std::unique_ptr<engine::EventOutbox> m_outbox;
    std::unique_ptr<engine::WebClient> m_web;
    double m_now = 1000.0;
};

}  // namespace

TEST_F(SocialDeliveryTest, TheSocialChannelGoesAsCustomAppEventsOfTheAppAndOtherChannelsStay) {
    Configure("1234");
    Tav::SocialDesktop desktop(m_web.get());
    // The delivery is requested before Init here and after it in the next test; both orders must
    // end with an uploader.
    desktop.DeliverEvents(*m_outbox, *m_web, Retry());
    EXPECT_EQ(desktop.Delivery(), nullptr) << "nothing before the start-up";
    // An event of another channel, logged first: it is older than the social ones, so it would be
    // sent along if the channel were ignored.
    m_outbox->Log("analytics", "Level 1");
    desktop.Init(nullptr, nullptr);
    ASSERT_NE(desktop.Delivery(), nullptr);
    desktop.ActivateApp();
    desktop.LogAppEvent("fb_mobile_level_achieved", 0.0, {{"fb_level", "3"}, {"fb_success", "1"}});
    // An empty channel alone is not enough: the uploader must also have finished its request
    // before the record is read.
    ASSERT_TRUE(Settle(desktop, [&] { return m_outbox->Oldest(10, "social").empty() && !desktop.Delivery()->Sending(); }));

    const std::vector<testsupport::FakeGraph::Seen> seen = m_graph.SeenRequests();
    // The two events may travel in one batch or in two, so the number of requests is left open and
    // the events are added up.
    ASSERT_GE(seen.size(), 1u);
    size_t events = 0;
    for (const testsupport::FakeGraph::Seen& request : seen) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v19.0/1234/activities");
        EXPECT_EQ(request.fields.at("event"), "CUSTOM_APP_EVENTS");
        EXPECT_EQ(request.fields.at("access_token"), "1234|clienttoken42");
        EXPECT_EQ(request.fields.at("advertiser_tracking_enabled"), "0");
        EXPECT_EQ(request.fields.at("anon_id").size(), 32u);
        events += nlohmann::json::parse(request.fields.at("custom_events")).size();
    }
    EXPECT_EQ(events, 2u);
    // The activation was logged first, so the level event is the last one of the last batch.
    const nlohmann::json last = nlohmann::json::parse(seen.back().fields.at("custom_events")).back();
    EXPECT_EQ(last["_eventName"], "fb_mobile_level_achieved");
    // A value of zero is still sent as a value; the tests below pass std::nullopt for an event
    // that has none.
    EXPECT_EQ(last["_valueToSum"], 0.0);
    EXPECT_EQ(last["fb_level"], "3");
    EXPECT_EQ(last["fb_success"], "1");
    EXPECT_TRUE(last["_logTime"].is_number_integer());
    const std::vector<engine::OutboxEvent> left = m_outbox->Oldest(10);
    ASSERT_EQ(left.size(), 1u) << "the analytics event is not the graph's";
    EXPECT_EQ(left[0].name, "Level 1");
    EXPECT_FALSE(m_log.Contains("clienttoken42"));
}

TEST_F(SocialDeliveryTest, AFailingGraphIsRetriedOnTheOutboxRulesAndARefusalIsDropped) {
    Configure("1234");
    // Answers are used up in order: the first attempt meets the 500 and the second the 400.
    m_graph.Queue("/v19.0/1234/activities", {500, R"({"error":{"message":"busy"}})"});
    m_graph.Queue("/v19.0/1234/activities", {400, R"({"error":{"message":"bad event"}})"});
    Tav::SocialDesktop desktop(m_web.get());
    desktop.Init(nullptr, nullptr);
    desktop.DeliverEvents(*m_outbox, *m_web, Retry());
    desktop.LogAppEvent("HintClicked", std::nullopt, {});
    const engine::EventUploader& delivery = *desktop.Delivery();
    // Waiting() shows that the failure has been handled and the retry put off, so the clock may
    // now be moved.
    ASSERT_TRUE(Settle(desktop, [&] { return delivery.Failures() == 1 && delivery.Waiting(); }));
    // A failed event stays in the outbox, otherwise there would be nothing left to retry.
    EXPECT_EQ(m_outbox->Count(), 1);
    m_now += 1.01;  // the first wait: 1 s
    ASSERT_TRUE(Settle(desktop, [&] { return m_outbox->Count() == 0 && !delivery.Sending(); }));
    // The 400 counts as a refusal: the event is removed although the graph did not accept it, so
    // it cannot block later ones.
    EXPECT_EQ(delivery.Refused(), 1);
    // One failed and one refused attempt, with no third after the refusal.
    EXPECT_EQ(m_graph.SeenRequests().size(), 2u);
}

TEST_F(SocialDeliveryTest, WithoutAnAppIdNothingIsLoggedOrSent) {
    Configure("");
    Tav::SocialDesktop desktop(m_web.get());
    desktop.DeliverEvents(*m_outbox, *m_web, Retry());
    desktop.Init(nullptr, nullptr);
    EXPECT_FALSE(desktop.IsInitialized());
    desktop.ActivateApp();
    desktop.LogAppEvent("HintClicked", std::nullopt, {});
    EXPECT_EQ(desktop.Delivery(), nullptr);
    EXPECT_EQ(m_outbox->Count(), 0);
    // A request sent by mistake would arrive on another thread, so it gets a moment to show up
    // before the record is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(m_graph.SeenRequests().empty());
}

// The graph's delivery and the collector's share one outbox: each reads and removes only its own channels,
// also when their events interleave.
TEST_F(SocialDeliveryTest, OneChannelAndAllButItAreReadAndRemovedApart) {
    for (int i = 0; i < 6; ++i) {
        std::string name = "e";  // appended, not concatenated: g++ 12 warns wrongly about the temporary
        name += std::to_string(i);
        // Even numbers go to analytics and odd ones to social: e0, e2, e4 against e1, e3, e5.
        m_outbox->Log(i % 2 ? "social" : "analytics", name);
    }
    // The last argument turns the filter round: every channel except the named one.
    const std::vector<engine::OutboxEvent> others = m_outbox->Oldest(10, "social", true);
    const std::vector<engine::OutboxEvent> social = m_outbox->Oldest(10, "social");
    ASSERT_EQ(others.size(), 3u);
    ASSERT_EQ(social.size(), 3u);
    for (const engine::OutboxEvent& e : others) EXPECT_EQ(e.channel, "analytics");
    // The range from e0 to e4 also spans e1 and e3. They must survive, so removal has to look at
    // the channel as well as the sequence numbers.
    ASSERT_TRUE(m_outbox->Remove(others.front().seq, others.back().seq, "social", true));
    EXPECT_EQ(m_outbox->Count(), 3);
    EXPECT_EQ(m_outbox->Oldest(10).size(), 3u);
    for (const engine::OutboxEvent& e : m_outbox->Oldest(10)) EXPECT_EQ(e.channel, "social");
    // Removes e1 to e3 of the social channel, which leaves e5 alone.
    ASSERT_TRUE(m_outbox->Remove(social.front().seq, social[1].seq, "social"));
    ASSERT_EQ(m_outbox->Oldest(10).size(), 1u);
    EXPECT_EQ(m_outbox->Oldest(10)[0].name, "e5");
    EXPECT_EQ(m_outbox->Count(), 1);
}
