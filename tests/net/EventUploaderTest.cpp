// The event uploader against a collector on 127.0.0.1: the OTLP JSON it posts, the batches, what a 2xx,
// a 4xx and a 5xx do to the outbox, the back-off, a collector that never answers, and events logged while
// a batch is on its way.

#include "support/Checks.h"
#include "support/RunProgram.h"

#include <engine/net/EventUploader.h>
#include <engine/net/WebClient.h>
#include <engine/storage/EventOutbox.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using engine::EventOutbox;
using engine::EventUploader;
using nlohmann::json;

namespace {

// An OTLP collector's logs endpoint that answers with the statuses it is given (200 once they run out),
// records every body it took, and can hold its answers back until released.
class Collector {
public:
    Collector() {
        // The handler runs on a server thread while the tests read from their own, so the shared
        // lists are touched under m_mutex. Body and status are settled before the wait: a test
        // sees a held request in Bodies() although its answer is still out, and a later Answer()
        // no longer changes that request's status.
        m_server.Post("/otel/v1/logs", [this](const httplib::Request& req, httplib::Response& res) {
            int status = 200;
            {
                std::unique_lock lock(m_mutex);
                m_bodies.push_back(req.body);
                m_contentTypes.push_back(req.get_header_value("Content-Type"));
                if (!m_statuses.empty()) {
                    status = m_statuses.front();
                    m_statuses.pop_front();
                }
                // Waiting gives the mutex up, so Bodies() and Hold() still work from the test
                // thread while an answer is held. The predicate lets the handler straight through
                // when nothing is held.
                m_changed.wait(lock, [this] { return !m_hold; });
            }
            res.status = status;
            res.set_content("{}", "application/json");
        });
        // Binding comes before the thread starts, so the port is known to Base() as soon as the
        // constructor returns; listen_after_bind then blocks its thread until the server is
        // stopped.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Collector() {
        // A handler still held would keep the server thread from finishing and the join below
        // would hang, so answers are let go before the stop.
        Hold(false);
        m_server.stop();
        m_thread.join();
    }
    // The trailing slash is deliberate: the uploader has to join it with "v1/logs" without
    // doubling it, or the post misses the handler's route.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/otel/"; }
    void Answer(std::vector<int> statuses) {
        std::lock_guard lock(m_mutex);
        // Replaces whatever statuses were left over. With {400}, the first post gets 400 and the
        // second falls back to 200.
        m_statuses.assign(statuses.begin(), statuses.end());
    }
    void Hold(bool hold) {
        {
            std::lock_guard lock(m_mutex);
            m_hold = hold;
        }
        // Raising the hold wakes nobody for good, since waiters check m_hold again; only lowering
        // it lets them pass.
        m_changed.notify_all();
    }
    std::vector<std::string> Bodies() const {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }
    std::string ContentType(size_t i) const {
        // An index beyond the recorded posts throws from at() instead of reading past the end.
        std::lock_guard lock(m_mutex);
        return m_contentTypes.at(i);
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Mutable so that the const readers can lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<int> m_statuses;
    std::vector<std::string> m_bodies;
    std::vector<std::string> m_contentTypes;
    bool m_hold = false;
};

// The string value of an OTLP attribute list's key, or "" when absent.
std::string Attribute(const json& attributes, const std::string& key) {
    // OTLP's JSON form writes 64-bit integers as strings, so an intValue is also read as a string:
    // a dropped count of 20 comes back as "20". The first entry with the key wins.
    for (const json& a : attributes)
        if (a["key"] == key) return a["value"].contains("stringValue") ? a["value"]["stringValue"].get<std::string>()
                                                                      : a["value"]["intValue"].get<std::string>();
    return "";
}

// The event names of one posted body, in order.
std::vector<std::string> Names(const std::string& body) {
    std::vector<std::string> names;
    // A body that is not valid JSON throws here and fails the test.
    const json request = json::parse(body);
    for (const json& resource : request["resourceLogs"])
        for (const json& scope : resource["scopeLogs"])
            for (const json& record : scope["logRecords"]) names.push_back(Attribute(record["attributes"], "event.name"));
    return names;
}

// Gives each test a fresh outbox on disk, a web client and a collector on loopback. Tests build
// their own uploader from Config(), so they can change its settings first, and drive it through
// Settle. Two clocks are at work: requests run in real time, while the uploader's back-off reads
// m_now, which moves only when a test moves it.
class EventUploaderTest : public ::testing::Test {
protected:
    EventUploaderTest() {
        EventOutbox::Options options;
        options.version = "1.2.3";
        m_outbox = std::move(EventOutbox::Open(m_dir.Path() / "events.db", options).outbox);
        engine::WebClient::Config web;
        web.userAgent = "Snubble/test";
        // Fixed to true, so the outcome does not hang on the network state of the machine running
        // the tests.
        web.isOnline = [] { return true; };
        // Off here and in Config(): the tests call Poll and Pump themselves and so decide when a
        // step happens.
        web.attachToEngine = false;
        m_web = std::make_unique<engine::WebClient>(web);
    }

    EventUploader::Config Config() {
        EventUploader::Config config;
        config.collector = m_collector.Base();
        config.serviceName = "Snubble";
        config.serviceVersion = "1.2.3";
        config.attachToEngine = false;
        // Captures the fixture, so an uploader must not outlive it; the tests keep theirs as
        // locals of the test body.
        config.clock = [this] { return m_now; };
        config.random = [] { return 0.0; };  // no jitter: the waits are exact
        return config;
    }

    // Polls the client and pumps the uploader until done says so; false after the time limit.
    bool Settle(EventUploader& uploader, const std::function<bool()>& done, int limitMs = 5000) {
        // The limit is real time, not m_now. An uploader that is backing off therefore stays so
        // however long this loop runs, and a test must advance m_now before it settles on the next
        // attempt.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            // Poll comes before Pump, so an answer the client hands over in this round can already
            // be acted on by the uploader, and done() sees the state after both.
            m_web->Poll();
            uploader.Pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    void LogMany(int count, int from = 0) {
        // Names run from e<from> up to but not including e<from + count>: LogMany(3, 100) logs
        // e100, e101 and e102. A failed ASSERT leaves only this helper, not the calling test.
        for (int i = from; i < from + count; ++i) {
            std::string name = "e";
            name += std::to_string(i);
            ASSERT_TRUE(m_outbox->Log("analytics", name, {{"n", std::to_string(i)}}));
        }
    }

    // Members are destroyed from the bottom up: the client goes first, then the outbox, then the
    // collector, and the directory holding events.db after them.
    testsupport::TempDir m_dir;
    testsupport::LogCapture m_log{engine::LogLevel::Info};
    Collector m_collector;
    std::unique_ptr<EventOutbox> m_outbox;
    std::unique_ptr<engine::WebClient> m_web;
    double m_now = 1000.0;
};

}  // namespace

TEST(EventUploaderAddress, TheSettingIsTheCollectorsBaseAndLogsIsAppended) {
    EXPECT_EQ(EventUploader::LogsUrl("http://127.0.0.1:4318"), "http://127.0.0.1:4318/v1/logs");
    EXPECT_EQ(EventUploader::LogsUrl("http://127.0.0.1:4318/"), "http://127.0.0.1:4318/v1/logs");
    // Every trailing slash is stripped, not just one, and a path in the base is kept.
    EXPECT_EQ(EventUploader::LogsUrl("https://h.example/otel//"), "https://h.example/otel/v1/logs");
    // An empty setting stays empty rather than becoming the bare path "/v1/logs".
    EXPECT_EQ(EventUploader::LogsUrl(""), "");
}

TEST_F(EventUploaderTest, ABatchArrivesAsOtlpJsonWithTheEventsAttributesAndIsThenDeleted) {
    m_outbox->Log("social", "fb_mobile_level_achieved", {{"fb_level", "12"}, {"fb_success", "1"}});
    m_outbox->Log("analytics", "Level 12");
    // Copied before the uploader runs, because delivered events are deleted and could not be
    // compared afterwards.
    const std::vector<engine::OutboxEvent> stored = m_outbox->Oldest(10);
    EventUploader uploader(*m_outbox, *m_web, Config());
    ASSERT_TRUE(Settle(uploader, [&] { return m_outbox->Count() == 0 && !uploader.Sending(); }));

    const std::vector<std::string> bodies = m_collector.Bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(m_collector.ContentType(0).find("application/json"), std::string::npos);
    const json request = json::parse(bodies[0]);
    ASSERT_EQ(request["resourceLogs"].size(), 1u);
    const json& resource = request["resourceLogs"][0];
    EXPECT_EQ(Attribute(resource["resource"]["attributes"], "service.name"), "Snubble");
    EXPECT_EQ(Attribute(resource["resource"]["attributes"], "service.version"), "1.2.3");
    const json& records = resource["scopeLogs"][0]["logRecords"];
    ASSERT_EQ(records.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const json& r = records[i];
        // Nanoseconds since the epoch exceed what a JSON number holds exactly in many readers, so
        // OTLP carries them as a string.
        EXPECT_EQ(r["timeUnixNano"], std::to_string(stored[i].timeUnixNano));
        EXPECT_EQ(r["body"]["stringValue"], stored[i].name);
        EXPECT_EQ(r["severityNumber"], 9);
        EXPECT_EQ(Attribute(r["attributes"], "event.channel"), stored[i].channel);
        EXPECT_EQ(Attribute(r["attributes"], "event.name"), stored[i].name);
        EXPECT_EQ(Attribute(r["attributes"], "event.id"), stored[i].id);
        EXPECT_EQ(Attribute(r["attributes"], "session.id"), m_outbox->Session());
    }
    EXPECT_EQ(Attribute(records[0]["attributes"], "event.param.fb_level"), "12");
    EXPECT_EQ(Attribute(records[0]["attributes"], "event.param.fb_success"), "1");
    EXPECT_EQ(uploader.Sent(), 2);
}

TEST_F(EventUploaderTest, BatchesHoldAtMostAHundredEventsAndTellTheDroppedCountOnce) {
    // The fixture's outbox is destroyed first, so the same events.db is not open twice when it is
    // reopened with the smaller limit.
    m_outbox.reset();
    EventOutbox::Options options;
    options.maxEvents = 230;
    m_outbox = std::move(EventOutbox::Open(m_dir.Path() / "events.db", options).outbox);
    LogMany(250);  // 20 dropped
    ASSERT_EQ(m_outbox->Dropped(), 20);
    EventUploader uploader(*m_outbox, *m_web, Config());
    ASSERT_TRUE(Settle(uploader, [&] { return m_outbox->Count() == 0 && !uploader.Sending(); }));
    const std::vector<std::string> bodies = m_collector.Bodies();
    ASSERT_EQ(bodies.size(), 3u);
    // The 230 events kept split into 100, 100 and 30. The oldest are the ones dropped, e0 to e19,
    // so the first batch starts at e20.
    EXPECT_EQ(Names(bodies[0]).size(), 100u);
    EXPECT_EQ(Names(bodies[1]).size(), 100u);
    EXPECT_EQ(Names(bodies[2]).size(), 30u);
    EXPECT_EQ(Names(bodies[0]).front(), "e20");
    EXPECT_EQ(Names(bodies[2]).back(), "e249");
    EXPECT_EQ(Attribute(json::parse(bodies[0])["resourceLogs"][0]["resource"]["attributes"], "outbox.dropped_events"),
              "20");
    // The count travelled with the first batch and was accepted there, so the second must not
    // report it again.
    EXPECT_EQ(Attribute(json::parse(bodies[1])["resourceLogs"][0]["resource"]["attributes"], "outbox.dropped_events"),
              "");
    EXPECT_EQ(m_outbox->Dropped(), 0);
}

// Failures wait 1 s, 2 s, 4 s … (at most 5 min), each shortened by its jitter by up to half; the events
// arrive once the collector takes them, and the next failure waits a second again.
TEST_F(EventUploaderTest, AFailingCollectorIsRetriedWithDoublingWaitsUntilItTakesTheBatch) {
    LogMany(3);
    // Five failures, then the list is empty and the sixth post gets 200. 408 and 429 are retried
    // like the 5xx answers, unlike the 400 that drops a batch in a later test.
    m_collector.Answer({500, 503, 408, 429, 500});
    EventUploader::Config config = Config();
    double jitter = 0.0;
    // Captured by reference, so the loop can change the jitter between attempts; it must be set
    // before the failure whose wait it shortens.
    config.random = [&jitter] { return jitter; };
    EventUploader uploader(*m_outbox, *m_web, config);
    const double waits[] = {1, 2, 4, 8, 16};
    for (int failure = 0; failure < 5; ++failure) {
        SCOPED_TRACE(failure);
        jitter = failure == 4 ? 1.0 : 0.0;  // the largest jitter halves the wait
        ASSERT_TRUE(Settle(uploader, [&] { return uploader.Failures() == failure + 1 && uploader.Waiting(); }));
        EXPECT_EQ(m_outbox->Count(), 3);
        const double wait = failure == 4 ? waits[failure] / 2 : waits[failure];
        // Steps to just before the due time and then just past it. For the first failure the clock
        // goes from 1000 to 1000.99, still waiting, then to 1001.01, so the next Settle sends
        // again. The fifth wait is 16 s halved to 8 s.
        m_now += wait - 0.01;
        uploader.Pump();
        EXPECT_TRUE(uploader.Waiting()) << "not before its time";
        m_now += 0.02;
    }
    ASSERT_TRUE(Settle(uploader, [&] { return m_outbox->Count() == 0 && !uploader.Sending(); }));
    const std::vector<std::string> bodies = m_collector.Bodies();
    ASSERT_EQ(bodies.size(), 6u);
    for (const std::string& body : bodies) EXPECT_EQ(Names(body), (std::vector<std::string>{"e0", "e1", "e2"}));
    // Counts events, not attempts: three events posted six times are still three.
    EXPECT_EQ(uploader.Sent(), 3);
    EXPECT_EQ(uploader.CurrentRetrySeconds(), 1.0);

    // The wait never grows past five minutes.
    config.firstRetrySeconds = 200;
    EventUploader patient(*m_outbox, *m_web, config);
    LogMany(1, 10);
    m_collector.Answer({500, 500, 500});
    ASSERT_TRUE(Settle(patient, [&] { return patient.Failures() == 1; }));
    // The value is the wait the next failure would get: 200 doubled is 400, capped at 300. The
    // jitter, still 1.0 here, does not shorten it.
    EXPECT_EQ(patient.CurrentRetrySeconds(), 300.0);
    patient.Stop();
}

TEST_F(EventUploaderTest, ARefusedBatchIsDroppedWithOneLogLineAndTheRestStillGoes) {
    LogMany(150);
    m_collector.Answer({400});
    EventUploader uploader(*m_outbox, *m_web, Config());
    // m_now stands still here, so if the 400 started a back-off the second batch would never go
    // and this would time out.
    ASSERT_TRUE(Settle(uploader, [&] { return m_outbox->Count() == 0 && !uploader.Sending(); }));
    EXPECT_EQ(m_collector.Bodies().size(), 2u);
    // Both counters count events: the first 100 were refused, the remaining 50 accepted.
    EXPECT_EQ(uploader.Refused(), 100);
    EXPECT_EQ(uploader.Sent(), 50);
    EXPECT_EQ(m_log.Count(engine::LogLevel::Warning, "refused"), 1);
    EXPECT_EQ(uploader.Failures(), 0);
}

// While a batch waits for its answer, the game goes on: logging and frames return at once, what is logged
// meanwhile goes in the next batch, and nothing is sent twice.
TEST_F(EventUploaderTest, EventsLoggedWhileABatchIsOnItsWayGoNextAndNothingIsSentTwice) {
    LogMany(10);
    m_collector.Hold(true);
    EventUploader uploader(*m_outbox, *m_web, Config());
    // The collector records the body before it holds the answer, so one body means the batch has
    // arrived and is still unanswered.
    ASSERT_TRUE(Settle(uploader, [&] { return m_collector.Bodies().size() == 1; }));
    EXPECT_TRUE(uploader.Sending());

    std::chrono::steady_clock::duration slowest{};
    for (int i = 10; i < 15; ++i) {
        const auto start = std::chrono::steady_clock::now();
        LogMany(1, i);
        m_web->Poll();
        uploader.Pump();
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_LT(slowest, std::chrono::milliseconds(100)) << "a frame must not wait for the collector";
    // Five more pumps with new events waiting sent nothing: one batch is under way at a time.
    EXPECT_EQ(m_collector.Bodies().size(), 1u);
    m_collector.Hold(false);
    ASSERT_TRUE(Settle(uploader, [&] { return m_outbox->Count() == 0 && !uploader.Sending(); }));

    std::vector<std::string> all;
    for (const std::string& body : m_collector.Bodies())
        for (const std::string& name : Names(body)) all.push_back(name);
    // Fifteen names in total shows nothing was lost or repeated, and fifteen distinct ones that no
    // repeat hides a loss.
    ASSERT_EQ(all.size(), 15u);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 15u);
    EXPECT_EQ(Names(m_collector.Bodies()[1]).front(), "e10");
}

TEST_F(EventUploaderTest, ACollectorThatNeverAnswersTimesOutAndIsRetriedWhileFramesGoOn) {
    LogMany(2);
    m_collector.Hold(true);
    EventUploader::Config config = Config();
    // Real milliseconds, well inside Settle's five seconds, so the timeout has room to show up as
    // a failure.
    config.requestTimeoutMs = 300;
    EventUploader uploader(*m_outbox, *m_web, config);
    std::chrono::steady_clock::duration slowest{};
    const bool failed = Settle(uploader, [&] {
        const auto start = std::chrono::steady_clock::now();
        // Each round logs another event, as a running game would, and only this call is timed.
        m_outbox->Log("analytics", "frame");
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
        return uploader.Failures() == 1;
    });
    ASSERT_TRUE(failed);
    EXPECT_TRUE(uploader.Waiting());
    EXPECT_LT(slowest, std::chrono::milliseconds(100));
    EXPECT_EQ(m_outbox->Oldest(2)[0].name, "e0") << "nothing was taken, nothing is lost";
    m_collector.Hold(false);
}

TEST_F(EventUploaderTest, EmptyingTheOutboxWhileABatchIsOnItsWayRemovesNoLaterEvent) {
    LogMany(3);
    m_collector.Hold(true);
    EventUploader uploader(*m_outbox, *m_web, Config());
    ASSERT_TRUE(Settle(uploader, [&] { return m_collector.Bodies().size() == 1; }));
    m_outbox->Clear();  // the player switched analytics off, then on again
    // The outbox again holds three events, as many as the batch under way. Its 200 must delete
    // only the events it carried; deleting the three oldest instead would take e100 to e102, and
    // the second body awaited below would never arrive.
    LogMany(3, 100);
    m_collector.Hold(false);
    ASSERT_TRUE(Settle(uploader, [&] { return m_collector.Bodies().size() == 2 && !uploader.Sending(); }));
    EXPECT_EQ(Names(m_collector.Bodies()[1]), (std::vector<std::string>{"e100", "e101", "e102"}));
}
