/*
 * Loads text by extensionless path from a temporary directory tree and checks which file wins and
 * which paths are turned away. SetUp builds the tree, points the static resources root at it and
 * collects log lines of Warning level and above; TearDown undoes this so that later tests see the
 * former root. A file that is merely absent is an ordinary empty result, while a refused path also
 * logs a warning, and the two tests tell them apart by the collected lines.
 */
#include "engine/storage/Resources.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using engine::Resources;

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A resources root with a few files, and a secret file beside (outside) it.
class ResourcesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the six X at the end and overwrites them in place, so the pattern must be
        // a writable string and holds the real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "snubble-res-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_base = pattern;
        m_previousRoot = Resources::Root();
        Resources::SetRoot(m_base / "root");
        WriteFile(m_base / "root" / "Text" / "Eng" / "Menu.txt", "menu text");
        WriteFile(m_base / "root" / "Text" / "Eng" / "Menu.json", "{\"menu\": 1}");
        WriteFile(m_base / "root" / "Levels" / "One.json", "{\"level\": 1}");
        WriteFile(m_base / "root" / "Credits", "exact name");
        WriteFile(m_base / "secret.txt", "outside the root");
        engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
            if (level >= engine::LogLevel::Warning) m_warnings.emplace_back(line);
        });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture and must be gone before the fixture is.
        engine::Log::SetSink(nullptr);
        Resources::SetRoot(m_previousRoot);
        // The error_code overload reports a failed removal instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(m_base, ec);
    }

    fs::path m_base;
    fs::path m_previousRoot;
    std::vector<std::string> m_warnings;
};

TEST_F(ResourcesTest, FindsTextFirstThenTheExactNameThenJson) {
    struct Case {
        const char* path;
        std::optional<std::string> expected;
    };
    // Menu exists as both .txt and .json, and the bare path finds the .txt. A directory such as
    // Text/Eng does not count as a match.
    const Case cases[] = {
        {"Text/Eng/Menu", "menu text"},   {"Text/Eng/Menu.json", "{\"menu\": 1}"},
        {"Levels/One", "{\"level\": 1}"}, {"Credits", "exact name"},
        {"Text/Eng", std::nullopt},       {"Text/Eng/Missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Resources::LoadText(c.path), c.expected);
    }
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(ResourcesTest, PathsLeavingTheRootAreRefusedWithAWarning) {
    const std::string absoluteSecret = (m_base / "secret").string();
    // The secret is named without its extension because the loader would add .txt itself. The last
    // path is built with an explicit length of 9 to keep the zero byte; cut off there, it would
    // name the existing Credits file.
    const std::string paths[] = {"../secret", "Text/../../secret", absoluteSecret, "",
                                 std::string("Credits\0x", 9)};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        m_warnings.clear();
        EXPECT_EQ(Resources::LoadText(path), std::nullopt);
        EXPECT_EQ(m_warnings.size(), 1u);
    }
}

}  // namespace
