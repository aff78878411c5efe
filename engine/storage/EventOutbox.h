#pragma once
// The event outbox: what the game reports to its outside services (analytics, attribution, the social
// network's app events) waits here, in an SQLite file of its own in the data folder, until an uploader has
// handed it to a collector. Log writes the event before it returns (WAL, committed; it survives the game
// being killed or crashing at any moment), so no event is lost between the call and the upload.
//
// The outbox is bounded (events and bytes): past the bound the oldest events go and a counter of the
// dropped ones is kept, for the next batch to tell. A damaged file is moved aside ("<name>.corrupt-<time>")
// and a fresh outbox started; it never holds anything the player would miss.
//
// Main thread only. Each event gets a random 128-bit id, so a collector can drop a batch it received twice.

#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace engine {

struct EventParameter {
    std::string name;
    std::string value;
};

// One stored event.
struct OutboxEvent {
    int64_t seq = 0;         // the order of logging; grows
    std::string id;          // 32 lower-case hex digits, random
    std::string channel;     // "analytics", "attribution", "social", …
    std::string name;
    std::string parameters;  // a JSON object of strings: {"fb_level":"12"}
    int64_t timeUnixNano = 0;  // wall clock when it was logged
    std::string session;     // the id of the run that logged it (32 hex digits)
    std::string version;     // the program's version that logged it
};

class EventOutbox {
public:
    struct Options {
        size_t maxEvents = 10000;       // past this the oldest go
        uint64_t maxBytes = 5u << 20;   // of the events' text; past this the oldest go
        std::string version;            // stored with every event
        bool readOnly = false;          // inspect without writing (the maintenance tool's list and stats)
        bool create = true;             // a missing file becomes an empty outbox
        bool moveAsideDamaged = true;   // false: a damaged file is only reported (the maintenance tool)
    };

    struct OpenResult {
        std::unique_ptr<EventOutbox> outbox;  // set when it opened
        bool recovered = false;               // the old file was damaged and was moved aside
        std::string movedAsidePath;
        std::string error;                    // why it could not open, or what was wrong with the old file
    };

    struct Stats {
        struct Channel {
            std::string channel;
            int64_t count = 0;
        };
        std::vector<Channel> channels;  // by name
        int64_t count = 0;
        int64_t oldestUnixNano = 0;     // 0 when empty
        int64_t dropped = 0;            // dropped by the bound and not yet reported
        int64_t pendingBytes = 0;       // the events' text
    };

    static OpenResult Open(const std::filesystem::path& file, const Options& options);
    ~EventOutbox();
    EventOutbox(const EventOutbox&) = delete;
    EventOutbox& operator=(const EventOutbox&) = delete;

    // Appends one event, committed when it returns; false (logged once per failure) when it was not kept.
    bool Log(std::string_view channel, std::string_view name, const std::vector<EventParameter>& parameters = {});

    // The oldest events first, at most `limit`; only that channel's when one is given (allBut: every other
    // channel's).
    std::vector<OutboxEvent> Oldest(size_t limit, std::string_view channel = {}, bool allBut = false) const;
    // Removes the events with seq in [first, last] (a batch the collector accepted or refused for good).
    // With a channel, only that channel's events in the range go (allBut: every other channel's).
    bool Remove(int64_t firstSeq, int64_t lastSeq, std::string_view channel = {}, bool allBut = false);
    bool Clear();  // every event and the dropped counter
    int64_t Count() const { return m_count; }
    int64_t Bytes() const { return m_bytes; }
    int64_t Dropped() const { return m_dropped; }
    bool ForgetDropped(int64_t reported);  // a batch told the collector of that many
    Stats GetStats() const;
    uint64_t Generation() const { return m_generation; }  // changes with every Clear
    const std::string& Session() const { return m_session; }
    const std::filesystem::path& Path() const { return m_path; }

    // The outbox of the run, installed by the program; nullptr when none is (events are then not kept).
    static void Install(EventOutbox* outbox);
    static EventOutbox* Current();

    // Called after each event is stored (the uploader starts a batch); at most one listener.
    void SetOnLogged(std::function<void()> onLogged);

    static std::string RandomId();  // 128 random bits as 32 hex digits, from the system's random source

private:
    struct Statements;
    EventOutbox() = default;
    bool Trim();  // back within the bounds; the oldest go and are counted
    bool SetMeta(std::string_view key, int64_t value);

    std::filesystem::path m_path;
    Options m_options;
    sqlite3* m_db = nullptr;
    std::unique_ptr<Statements> m_statements;
    std::string m_session;
    int64_t m_count = 0;
    int64_t m_bytes = 0;
    int64_t m_dropped = 0;
    uint64_t m_generation = 0;
    std::function<void()> m_onLogged;
};

}  // namespace engine
