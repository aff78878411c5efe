/*
 * Filters, formats and redacts log lines, then hands them to a sink or to standard error. The
 * settings, the sink and the secrets share one LogState behind one mutex, which each public
 * function here takes before touching them. Write holds it from the level check to the output, so
 * lines from several threads come out whole and one at a time.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;  // engine facilities may log from a worker thread
    bool enabled = true;
    LogLevel minLevel = LogLevel::Info;
    Log::Sink sink;
    std::vector<std::string> secrets;
};

LogState& State() {
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: break;
    }
    return "?";
}

// Reads the secrets without locking, so the caller must already hold the mutex.
std::string RedactLocked(const LogState& state, std::string_view text) {
    std::string out(text);
    for (const std::string& secret : state.secrets) {
        // The search resumes after the three asterisks just written; otherwise a secret such as
        // "*" would match its own replacement forever.
        for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3)) {
            out.replace(at, secret.size(), "***");
        }
    }
    return out;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view tag, std::string_view message) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.enabled || level == LogLevel::Off || level < state.minLevel) return;
    std::string line;
    line.reserve(tag.size() + message.size() + 16);
    line += '[';
    line += tag;
    line += "] ";
    line += LevelName(level);
    line += ": ";
    line += message;
    // Redacting the assembled line covers the tag as well as the message.
    line = RedactLocked(state, line);
    if (state.sink) {
        // The sink runs with the mutex held, so it must not call back into Log: the mutex is not
        // recursive.
        state.sink(level, line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void Log::SetEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().enabled = enabled;
}

bool Log::IsEnabled() {
    std::lock_guard lock(State().mutex);
    return State().enabled;
}

void Log::SetMinLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().minLevel = level;
}

LogLevel Log::MinLevel() {
    std::lock_guard lock(State().mutex);
    return State().minLevel;
}

void Log::SetSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    State().sink = std::move(sink);
}

void Log::AddSecret(std::string value) {
    // An empty secret would match at every position, and RedactLocked would never finish.
    if (value.empty()) return;
    std::lock_guard lock(State().mutex);
    for (const std::string& known : State().secrets) {
        if (known == value) return;
    }
    State().secrets.push_back(std::move(value));
}

void Log::ClearSecrets() {
    std::lock_guard lock(State().mutex);
    State().secrets.clear();
}

std::string Log::Redact(std::string_view text) {
    std::lock_guard lock(State().mutex);
    return RedactLocked(State(), text);
}

}  // namespace engine
