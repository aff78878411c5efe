/*
 * These tests check which folder is chosen for saved data and what happens when that folder is
 * prepared on disk. Two helpers undo their effects in their destructors, one for environment
 * variables and one for a temporary directory, so a failed expectation still leaves the process
 * and the disk as they were. The choice of folder is tested purely on paths, while preparation
 * works on real files inside the temporary directory.
 */
#include "engine/storage/DataFolder.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets or unsets environment variables for one test and puts the old values back afterwards.
class EnvScope {
public:
    // A null value unsets the variable, which is a different case from setting it to an empty
    // string. The old value is saved first, since it is lost after the change.
    void Set(const char* name, const char* value) {
        Remember(name);
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvScope() {
        // Going backwards matters when one name is set twice: with A changed to B and then C, the
        // list holds A, B, and restoring B before A ends on the original.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    void Remember(const char* name) {
        const char* old = std::getenv(name);
        // The text is copied because the pointer from getenv may stop being valid once the
        // variable changes. An empty optional records that the variable did not exist.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "snubble-data-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer, and pattern
        // holds the real name only after it succeeds.
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, as an exception leaving a
        // destructor would end the program.
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

TEST(DataFolder, TheOverrideWinsThenXdgDataHomeThenHome) {
    struct Case {
        const char* name;
        std::optional<fs::path> overridePath;
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    // The override is used exactly as given, while the other sources get the application folder
    // appended. An unset, empty or relative XDG_DATA_HOME falls through to HOME.
    const Case cases[] = {
        {"override", fs::path("/tmp/custom"), "/xdg", "/home/p", "/tmp/custom"},
        {"xdg", std::nullopt, "/xdg", "/home/p", "/xdg/snubble"},
        {"home when xdg is unset", std::nullopt, nullptr, "/home/p", "/home/p/.local/share/snubble"},
        {"home when xdg is empty", std::nullopt, "", "/home/p", "/home/p/.local/share/snubble"},
        {"home when xdg is relative", std::nullopt, "relative/dir", "/home/p",
         "/home/p/.local/share/snubble"},
        {"empty override is no override", fs::path(), "/xdg", "/home/p", "/xdg/snubble"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each row's variables are restored before the next row
        // starts.
        EnvScope env;
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        EXPECT_EQ(engine::ResolveDataFolder(c.overridePath, "snubble"), c.expected);
    }
}

TEST(DataFolder, PreparingCreatesMissingParentsAndLeavesNoProbeBehind) {
    TempFolder temp;
    const fs::path folder = temp.Path() / "a" / "b" / "snubble";
    const engine::DataFolderResult result = engine::PrepareDataFolder(folder);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.path, folder);
    EXPECT_TRUE(fs::is_directory(folder));
    // An empty folder shows that whatever was written to test access has been removed again.
    EXPECT_TRUE(fs::is_empty(folder));
    // Preparing a folder that already exists must succeed too, as on every later start.
    EXPECT_TRUE(engine::PrepareDataFolder(folder).ok);
}

TEST(DataFolder, AFolderThatCannotBeMadeIsReportedByName) {
    TempFolder temp;
    // The temporary stream closes at the end of this statement, so the file exists before the
    // cases use it.
    std::ofstream(temp.Path() / "plain-file") << "x";
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    // The first path is itself a regular file, the second has one as its parent; neither can
    // become a directory.
    const fs::path cases[] = {temp.Path() / "plain-file", temp.Path() / "plain-file" / "snubble"};
    for (const fs::path& folder : cases) {
        SCOPED_TRACE(folder.string());
        const engine::DataFolderResult result = engine::PrepareDataFolder(folder);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(folder.string()), std::string::npos) << result.error;
        // The message must fit on one line and still contain the full path.
        EXPECT_EQ(result.error.find('\n'), std::string::npos);
    }
    engine::Log::SetSink(nullptr);
}

}  // namespace
