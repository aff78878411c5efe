/*
 * Sends outbox events to a collector one batch at a time, moving between three states kept in
 * m_dueAt and m_request: nothing due, a batch due at a clock time, or a batch on its way. Kick
 * makes a batch due, Pump starts it once its time has come, and OnAnswer either removes the events
 * and makes the next batch due or sets a later time to try again. The sequence range, generation
 * and drop count noted by SendBatch tie an answer to the events it was for.
 */
#include "engine/net/EventUploader.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/WebClient.h"
#include "engine/storage/EventOutbox.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <random>

namespace engine {
namespace {

constexpr std::string_view TAG = "Events";
constexpr int SEVERITY_INFO = 9;  // OTLP's INFO

nlohmann::json StringAttribute(std::string key, std::string value) {
    // The doubled braces around stringValue make an object with one pair; with single braces the
    // JSON library would build an array.
    return {{"key", std::move(key)}, {"value", {{"stringValue", std::move(value)}}}};
}

nlohmann::json IntAttribute(std::string key, int64_t value) {
    // OTLP JSON writes 64-bit integers as strings.
    return {{"key", std::move(key)}, {"value", {{"intValue", std::to_string(value)}}}};
}

// The OTLP logs request for a batch: one resource per program version, one log record per event.
std::string BatchJson(const std::vector<OutboxEvent>& events, const EventUploader::Config& config, int64_t dropped) {
    nlohmann::json resourceLogs = nlohmann::json::array();
    const std::string& name = config.serviceName;
    // The inner loop advances at and takes at least one event, since the first matches its own
    // version, so this loop ends. Versions 1.0, 1.0, 1.1 give two resources; 1.0, 1.1, 1.0 give
    // three, because only neighbours are grouped.
    for (size_t at = 0; at < events.size();) {
        const std::string& version = events[at].version.empty() ? config.serviceVersion : events[at].version;
        nlohmann::json records = nlohmann::json::array();
        for (; at < events.size() &&
               (events[at].version.empty() ? config.serviceVersion : events[at].version) == version;
             ++at) {
            const OutboxEvent& e = events[at];
            nlohmann::json attributes = nlohmann::json::array({
                StringAttribute("event.channel", e.channel),
                StringAttribute("event.name", e.name),
                StringAttribute("event.id", e.id),
                StringAttribute("session.id", e.session),
            });
            // With exceptions off, text that is not JSON gives a discarded value, which is no
            // object, so the event goes out without parameters.
            const nlohmann::json params = nlohmann::json::parse(e.parameters, nullptr, false);
            if (params.is_object()) {
                // A string goes as it is and another value as its JSON text: a level of 3 becomes
                // event.param.level with the string 3.
                for (const auto& [key, value] : params.items())
                    attributes.push_back(StringAttribute("event.param." + key,
                                                         value.is_string() ? value.get<std::string>() : value.dump()));
            }
            records.push_back({
                {"timeUnixNano", std::to_string(e.timeUnixNano)},
                {"observedTimeUnixNano", std::to_string(e.timeUnixNano)},
                {"severityNumber", SEVERITY_INFO},
                {"severityText", "INFO"},
                {"body", {{"stringValue", e.name}}},
                {"attributes", std::move(attributes)},
            });
        }
        nlohmann::json resource = nlohmann::json::array({
            StringAttribute("service.name", name),
            StringAttribute("service.version", version),
        });
        if (dropped > 0) resource.push_back(IntAttribute("outbox.dropped_events", dropped));
        resourceLogs.push_back({
            {"resource", {{"attributes", std::move(resource)}}},
            {"scopeLogs", nlohmann::json::array({{{"scope", {{"name", "events"}}}, {"logRecords", std::move(records)}}})},
        });
        dropped = 0;  // told once per batch
    }
    // Invalid UTF-8 is replaced here; the library's default is to throw.
    return nlohmann::json{{"resourceLogs", std::move(resourceLogs)}}.dump(-1, ' ', false,
                                                                         nlohmann::json::error_handler_t::replace);
}

}  // namespace

struct EventUploader::Rng {
    std::mt19937_64 engine{std::random_device{}()};
    std::uniform_real_distribution<double> unit{0.0, 1.0};
};

EventUploader::EventUploader(EventOutbox& outbox, WebClient& web, Config config)
    : m_outbox(outbox), m_web(web), m_config(std::move(config)),
      m_url(m_config.send ? m_config.collector : LogsUrl(m_config.collector)),
      m_retrySeconds(m_config.firstRetrySeconds), m_alive(std::make_shared<bool>(true)),
      m_rng(std::make_unique<Rng>()) {
    if (m_url.empty()) return;
    // The lambda holds a bare this, so Stop has to take the listener away before the uploader is
    // gone.
    if (m_config.listenToOutbox) m_outbox.SetOnLogged([this] { Kick(); });
    Kick();  // what an earlier run left
}

EventUploader::~EventUploader() {
    Stop();
    *m_alive = false;
}

std::string EventUploader::LogsUrl(const std::string& collector) {
    if (collector.empty()) return "";
    std::string base = collector;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/v1/logs";
}

double EventUploader::Now() const {
    if (m_config.clock) return m_config.clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string EventUploader::NextBatchJson() const {
    return BatchJson(m_outbox.Oldest(m_config.batchSize, m_config.channel, m_config.allButChannel), m_config,
                     m_outbox.Dropped());
}

void EventUploader::Kick() {
    // With a batch on its way nothing is scheduled, because OnAnswer looks at the outbox again
    // itself.
    if (m_stopped || m_url.empty() || m_request) return;
    // New events do not shorten a retry wait: m_dueAt stays as it is.
    if (m_dueAt >= 0) {
        Attach();  // a wait already runs (made before the engine, perhaps): only make sure a frame sees it
        return;
    }
    ScheduleAt(Now());
}

void EventUploader::ScheduleAt(double when) {
    m_dueAt = when;
    Attach();
}

void EventUploader::Pump() {
    if (m_stopped || m_request || m_dueAt < 0 || Now() < m_dueAt) return;
    // Cleared before sending, so that nothing is due while the request runs; OnAnswer sets the
    // next time.
    m_dueAt = -1;
    Detach();
    SendBatch();
}

void EventUploader::Stop() {
    // No method sets this back, so a stopped uploader stays stopped. The events remain in the
    // outbox, since only OnAnswer removes them.
    m_stopped = true;
    if (m_config.listenToOutbox) m_outbox.SetOnLogged(nullptr);
    Detach();
    m_dueAt = -1;
    if (m_request) {
        m_request->Cancel();
        m_request.reset();
    }
}

void EventUploader::SendBatch() {
    const std::vector<OutboxEvent> events = m_outbox.Oldest(m_config.batchSize, m_config.channel, m_config.allButChannel);
    if (events.empty()) return;
    // Noted now because the outbox may gain, drop or lose events before the answer comes.
    m_firstSeq = events.front().seq;
    m_lastSeq = events.back().seq;
    m_droppedReported = m_outbox.Dropped();
    m_generation = m_outbox.Generation();
    WebRequestOptions options = m_web.GetConfig().defaults;
    options.totalTimeoutMs = m_config.requestTimeoutMs;
    options.maxBytes = 1u << 20;  // the collector's answer is small
    m_request = m_config.send ? m_config.send(m_web, events)
                              : m_web.PostJson(m_url, BatchJson(events, m_config, m_droppedReported), options);
    if (!m_request) return;
    std::weak_ptr<bool> alive = m_alive;
    m_request->OnDone([this, alive](const WebRequest& request) {
        // The destructor sets the flag and then gives up the last strong reference, so either test
        // ends the callback before this is used.
        if (alive.expired() || !*alive.lock()) return;
        OnAnswer(request);
    });
}

void EventUploader::OnAnswer(const WebRequest& request) {
    const long status = request.Status();
    // From here on Kick and Pump no longer see a batch on its way.
    m_request.reset();
    if (m_stopped) return;
    // A 200 whose body was cut short carries an error and is tried again. A 404 is a refusal; 408,
    // 429, 503 and a status of 0 lead to a retry.
    const bool taken = status >= 200 && status < 300 && request.Error().empty();
    const bool refused = status >= 400 && status < 500 && status != 408 && status != 429;
    if (taken || refused) {
        const int64_t count = m_lastSeq - m_firstSeq + 1;
        // A batch of an outbox emptied meanwhile (the player switched analytics off) is not removed again:
        // the same numbers may name new events by now.
        if (m_outbox.Generation() == m_generation) {
            // The same channel filter as in SendBatch, as the range can also span events that
            // another uploader delivers.
            m_outbox.Remove(m_firstSeq, m_lastSeq, m_config.channel, m_config.allButChannel);
            // Only the OTLP body carries the drop count, so a custom send or a refusal leaves it
            // to be reported later.
            if (taken && !m_config.send) m_outbox.ForgetDropped(m_droppedReported);
        }
        if (taken) {
            m_sent += count;
        } else {
            m_refused += count;
            Log::Warning(TAG, "the collector at " + m_url + " refused a batch of events (HTTP " +
                                  std::to_string(status) + "); it is dropped");
        }
        m_failures = 0;
        m_retrySeconds = m_config.firstRetrySeconds;
        // A backlog goes out batch after batch without a wait, but through Pump rather than from
        // inside this callback.
        if (!m_outbox.Oldest(1, m_config.channel, m_config.allButChannel).empty()) ScheduleAt(Now());
        return;
    }
    // Not taken: try again later, each time waiting twice as long, up to the longest wait.
    ++m_failures;
    const double jitter = m_config.random ? m_config.random() : m_rng->unit(m_rng->engine);
    // A retry time of 4 s waits 4 s at jitter 0, 3 s at 0.5 and 2 s at 1; the clamp keeps a
    // supplied generator within that range.
    const double wait = m_retrySeconds * (1.0 - 0.5 * std::clamp(jitter, 0.0, 1.0));
    // With the default settings the waits before jitter run 1, 2, 4 and so on to 256, then stay at
    // 300.
    m_retrySeconds = std::min(m_retrySeconds * 2.0, m_config.longestRetrySeconds);
    ScheduleAt(Now() + wait);
}

void EventUploader::Attach() {
    // Without the engine hook, the owner has to call Pump for anything to be sent.
    if (m_config.attachToEngine) m_frameHook.Attach(FrameStage::Network, [this](float) { Pump(); });
}

void EventUploader::Detach() { m_frameHook.Detach(); }

}  // namespace engine
