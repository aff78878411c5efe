#pragma once
// Sends the event outbox to an OpenTelemetry collector: batches of the oldest events POSTed as OTLP/HTTP
// JSON log records to "<collector address>/v1/logs" (the address is the collector's base, as an OTLP
// exporter's endpoint setting is; "/v1/logs" is appended). One log record per event: its name is the body,
// and the channel, the name, the event's id, the session and every parameter are attributes; the program's
// name and version are resource attributes, with the count of events the outbox had to drop.
//
// A batch leaves the outbox only once the collector took it (2xx), or refused it for good (a 4xx other than
// 408 and 429: logged once, it would never be taken). Any other answer, a timeout or no network waits and
// tries again: 1 s, doubling up to 5 min, each wait shortened by a random part of up to half, so many
// players do not come back at the same moment. Events logged meanwhile wait for the next batch.
//
// Everything runs on the main thread through the web client; no call waits for the network. With nothing to
// send the uploader is not in the frame at all; while it waits for a retry it looks at the clock once a frame.

#include "engine/core/StageHookSlot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class EventOutbox;
struct OutboxEvent;
class WebClient;
class WebRequest;

class EventUploader {
public:
    struct Config {
        std::string collector;       // the collector's base address ("http://127.0.0.1:4318"); empty: no uploads
        std::string serviceName;     // resource attribute service.name
        std::string serviceVersion;  // resource attribute service.version
        size_t batchSize = 100;
        double firstRetrySeconds = 1.0;
        double longestRetrySeconds = 300.0;
        int requestTimeoutMs = 30000;          // an answer that takes longer counts as a failure
        bool attachToEngine = true;            // look at the clock in the running engine's frames; else in Pump
        std::function<double()> clock;         // seconds, steady; unset: the steady clock
        std::function<double()> random;        // uniform in [0, 1); unset: a generator seeded by the system
        // Another service's delivery on the same rules: only this channel's events are sent and removed
        // (empty: every channel) ...
        std::string channel;
        // ... by this request instead of the OTLP one (collector is then the full address, for the log) ...
        std::function<std::shared_ptr<WebRequest>(WebClient&, const std::vector<OutboxEvent>&)> send;
        // ... and told of new events by its owner's Kick instead of the outbox's listener (which has one).
        bool listenToOutbox = true;
        bool allButChannel = false;  // true: every channel but `channel` (another uploader delivers that one)
    };

    EventUploader(EventOutbox& outbox, WebClient& web, Config config);
    ~EventUploader();  // cancels a batch on its way; the events stay in the outbox
    EventUploader(const EventUploader&) = delete;
    EventUploader& operator=(const EventUploader&) = delete;

    // The full address batches go to: the collector's base with "/v1/logs"; empty when none is set.
    static std::string LogsUrl(const std::string& collector);
    // The OTLP JSON of the oldest events, as the next batch would send it (tests, the tool's export).
    std::string NextBatchJson() const;

    void Kick();  // events are waiting: a batch goes in the next frame unless one is on its way or a wait runs
    void Pump();  // what a frame does: starts the batch that is due
    void Stop();  // cancels what is on its way and sends nothing more

    bool Sending() const { return m_request != nullptr; }
    bool Waiting() const { return m_dueAt >= 0 && !m_request; }
    double CurrentRetrySeconds() const { return m_retrySeconds; }  // the next failure's wait before jitter
    int Failures() const { return m_failures; }  // in a row, since the last batch the collector answered
    int64_t Sent() const { return m_sent; }      // events the collector took
    int64_t Refused() const { return m_refused; }  // events dropped because the collector refused them

private:
    void SendBatch();
    void OnAnswer(const WebRequest& request);
    void ScheduleAt(double when);
    void Attach();
    void Detach();
    double Now() const;

    EventOutbox& m_outbox;
    WebClient& m_web;
    Config m_config;
    std::string m_url;
    std::shared_ptr<WebRequest> m_request;
    int64_t m_firstSeq = 0, m_lastSeq = 0, m_droppedReported = 0;
    uint64_t m_generation = 0;
    double m_dueAt = -1;  // when the next batch may go; negative: none is due
    double m_retrySeconds = 1.0;
    int m_failures = 0;
    int64_t m_sent = 0, m_refused = 0;
    bool m_stopped = false;
    StageHookSlot m_frameHook;  // pumps in the network step while attached
    std::shared_ptr<bool> m_alive;  // callbacks of a request that outlives the uploader do nothing
    struct Rng;
    std::unique_ptr<Rng> m_rng;
};

}  // namespace engine
