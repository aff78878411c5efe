#pragma once
// Small checks and captures that many tests share: vectors compared within a tolerance, and the log's lines.

#include <engine/core/Log.h>
#include <engine/math/Math.h>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline std::string VectorText(engine::Vector3 v) {
    std::ostringstream text;
    text << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return text.str();
}

// Whether two points lie within a distance of each other; the failure names both.
inline ::testing::AssertionResult Near(engine::Vector3 actual, engine::Vector3 expected, float tolerance) {
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << VectorText(actual) << " is not " << VectorText(expected);
}

// Each component within the tolerance, reported one by one.
inline void ExpectNear(engine::Vector3 actual, engine::Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Collects the log's lines for its scope and puts the log back as it found it (sink, switch, level).
// Given a level, the log is switched on at that level meanwhile.
class LogCapture {
public:
    explicit LogCapture(std::optional<engine::LogLevel> level = std::nullopt)
        : m_wasEnabled(engine::Log::IsEnabled()), m_minLevel(engine::Log::MinLevel()) {
        if (level) {
            engine::Log::SetEnabled(true);
            engine::Log::SetMinLevel(*level);
        }
        engine::Log::SetSink([this](engine::LogLevel lineLevel, std::string_view line) {
            m_lines.emplace_back(lineLevel, std::string(line));
        });
    }
    ~LogCapture() {
        engine::Log::SetSink(nullptr);
        engine::Log::SetMinLevel(m_minLevel);
        engine::Log::SetEnabled(m_wasEnabled);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const { return LinesAt(std::nullopt); }  // every line, in order
    std::vector<std::string> Warnings() const { return LinesAt(engine::LogLevel::Warning); }
    std::vector<std::string> Errors() const { return LinesAt(engine::LogLevel::Error); }
    bool Contains(const std::string& text) const { return Count(std::nullopt, text) > 0; }
    int Count(std::optional<engine::LogLevel> level, const std::string& text) const {  // lines holding text
        int count = 0;
        for (const auto& [lineLevel, line] : m_lines) {
            if ((!level || lineLevel == *level) && line.find(text) != std::string::npos) ++count;
        }
        return count;
    }
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::string> LinesAt(std::optional<engine::LogLevel> level) const {
        std::vector<std::string> out;
        for (const auto& [lineLevel, line] : m_lines) {
            if (!level || lineLevel == *level) out.push_back(line);
        }
        return out;
    }

    bool m_wasEnabled;
    engine::LogLevel m_minLevel;
    std::vector<std::pair<engine::LogLevel, std::string>> m_lines;
};

}  // namespace testsupport
