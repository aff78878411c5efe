#pragma once
// Where the game keeps its persistent data (preferences, saves): chosen once at start-up and proved writable.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct DataFolderResult {
    std::filesystem::path path;  // the folder that was prepared
    bool ok = false;             // the folder exists and a file could be created in it
    std::string error;           // one line naming the folder, when not ok
};

// The --data-dir override when given; else $XDG_DATA_HOME/<appName>; else $HOME/.local/share/<appName>.
std::filesystem::path ResolveDataFolder(const std::optional<std::filesystem::path>& overridePath,
                                        std::string_view appName);

// Creates the folder (with parents) and proves it writable by creating and removing a probe file.
DataFolderResult PrepareDataFolder(const std::filesystem::path& folder);

// The persistent data folder of this run.
class DataFolder {
public:
    static void Set(std::filesystem::path path);  // chosen by the app at start-up (or by a test)
    static const std::filesystem::path& Get();    // empty until set
};

}  // namespace engine
