#pragma once
// A small tagged log. It can be switched off (the game does so at start-up) and it never prints a
// registered secret: every occurrence of one is replaced by "***" before a line leaves the log.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error, Off };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view line)>;  // receives the finished line

    static void Write(LogLevel level, std::string_view tag, std::string_view message);
    static void Debug(std::string_view tag, std::string_view message) {
        Write(LogLevel::Debug, tag, message);
    }
    static void Info(std::string_view tag, std::string_view message) { Write(LogLevel::Info, tag, message); }
    static void Warning(std::string_view tag, std::string_view message) {
        Write(LogLevel::Warning, tag, message);
    }
    static void Error(std::string_view tag, std::string_view message) {
        Write(LogLevel::Error, tag, message);
    }

    static void SetEnabled(bool enabled);  // off drops every line, whatever its level
    static bool IsEnabled();
    static void SetMinLevel(LogLevel level);  // lines below this level are dropped
    static LogLevel MinLevel();
    static void SetSink(Sink sink);                    // nullptr restores the default sink (standard error)
    static void AddSecret(std::string value);          // never printed from now on; empty values are ignored
    static void ClearSecrets();                        // for tests
    static std::string Redact(std::string_view text);  // the text with every secret replaced by "***"
};

}  // namespace engine
