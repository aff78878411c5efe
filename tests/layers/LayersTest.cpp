// The order of the folders within each layer. The build keeps the layers apart (each target sees only the
// include roots below it); this test reads every include of the engine, the game, the authoring code, the
// app and the tool and keeps the folders inside a layer in order too: gameplay never includes a task, the
// art never a scene builder, the engine's rendering never its physics.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder's place: its layer (engine 0, game 1, authoring 2, app 3; the tool sits on the game, and the
// pictures it draws above the scene builders) and its level within the layer. A folder may include its own files, any folder of a lower layer and the folders
// of its own layer on a lower level; folders on one level never include each other.
struct Place {
    int layer;
    int level;
};

constexpr int ENGINE = 0, GAME = 1, AUTHORING = 2, APP = 3;
constexpr int TOOL = 2;  // beside the authoring code, on the game alone

const std::map<std::string, Place>& Table() {
    static const std::map<std::string, Place> table = {
        {"engine/math", {ENGINE, 0}},
        {"engine/core", {ENGINE, 1}},
        {"engine/storage", {ENGINE, 2}},
        {"engine/audio", {ENGINE, 3}},
        {"engine/device", {ENGINE, 3}},
        {"engine/render", {ENGINE, 3}},
        {"engine/physics", {ENGINE, 4}},  // mesh colliders hold render meshes
        {"engine/media", {ENGINE, 4}},    // plays videos into textures
        {"engine/net", {ENGINE, 4}},      // asks the device whether the network can be reached
        {"engine/ui", {ENGINE, 5}},
        {"engine/fx", {ENGINE, 5}},
        {"engine/deform", {ENGINE, 5}},
        {"engine/paint", {ENGINE, 5}},      // paints where a ray meets a mesh collider
        {"engine/render/gl", {ENGINE, 6}},  // the GL backend draws everything above

        {"framework", {GAME, 0}},
        {"data", {GAME, 1}},
        {"text", {GAME, 1}},
        {"effects", {GAME, 1}},
        {"services", {GAME, 2}},  // the cross-promotion reads its catalogue as a tag file
        {"input", {GAME, 1}},
        {"audio", {GAME, 2}},
        {"gameplay", {GAME, 3}},  // the level, its tasks' and targets' bases, the tools
        {"tasks", {GAME, 4}},     // each tool's task and targets
        {"ui", {GAME, 4}},
        {"startup", {GAME, 5}},
        {"social", {GAME, 5}},  // the share sheet's caller, on the screenshot helper and the fade

        {"art", {AUTHORING, 0}},
        {"scenes", {AUTHORING, 1}},

        {"app", {APP, 0}},
        {"tools", {TOOL, 0}},
        {"tools/pictures", {AUTHORING, 2}},  // the real scenes drawn for the tool's picture commands
    };
    return table;
}

// The table's folder a file of the repository lies in ("src/tasks/X.h" → "tasks"), or none.
std::optional<std::string> FolderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().generic_string();
    if (folder.rfind("src/", 0) == 0) folder = folder.substr(4);
    if (Table().count(folder)) return folder;
    return std::nullopt;
}

// Empty when a file in folder `from` may include one in folder `to`, else why not.
std::string Refusal(const std::string& from, const std::string& to) {
    const auto f = Table().find(from), t = Table().find(to);
    if (f == Table().end()) return from + " has no place in the layer table (tests/layers/LayersTest.cpp)";
    if (t == Table().end()) return to + " has no place in the layer table (tests/layers/LayersTest.cpp)";
    if (from == to) return "";
    const Place a = f->second, b = t->second;
    // The tool's own code reaches the game and the pictures library, whose headers need the game alone.
    if (from == "tools" && (b.layer <= GAME || to == "tools/pictures")) return "";
    if (from == "tools" || to == "tools") return from + " and " + to + " stay apart";
    if (b.layer < a.layer) return "";
    if (b.layer > a.layer) return from + " is in a lower layer than " + to;
    if (b.level < a.level) return "";
    return from + " is not above " + to + " in its layer";
}

// The table's folder an include names, seen from the file at `path`; none for a library's header or a
// folder-local header of the app or the tool. "../" never resolves: a path that climbs out of a folder
// would hide an edge from the build.
std::optional<std::string> IncludedFolder(const fs::path& root, const std::string& path,
                                          const std::string& include, bool& climbs) {
    climbs = include.find("../") != std::string::npos;
    if (climbs) return std::nullopt;
    const fs::path local = fs::path(path).parent_path() / include;
    if (fs::exists(root / local)) return FolderOf(local.generic_string());
    if (include.rfind("engine/", 0) == 0) return FolderOf(include);
    const std::string top = include.substr(0, include.find('/'));
    if (include.find('/') != std::string::npos && Table().count(top) && top != "app" && top != "tools")
        return top;
    return std::nullopt;
}

struct Edge {
    std::string file;
    std::string include;
    std::string why;
};

// Every include of the layers' sources that runs against the table.
std::vector<Edge> WrongWayIncludes(const fs::path& root) {
    static const std::regex includeLine(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    std::vector<Edge> wrong;
    for (const char* top : {"engine", "src", "app", "tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string path = fs::relative(entry.path(), root).generic_string();
            const std::optional<std::string> from = FolderOf(path);
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                std::smatch match;
                if (!std::regex_search(line, match, includeLine)) continue;
                const std::string include = match[1];
                bool climbs = false;
                const std::optional<std::string> to = IncludedFolder(root, path, include, climbs);
                std::string why;
                if (!from)
                    why = "its folder has no place in the layer table (tests/layers/LayersTest.cpp)";
                else if (climbs)
                    why = "climbs out of its folder";
                else if (to)
                    why = Refusal(*from, *to);
                if (!why.empty()) wrong.push_back({path, include, why});
            }
        }
    }
    return wrong;
}

TEST(Layers, EveryIncludeOfTheTreeRunsDownTheLayers) {
    const std::vector<Edge> wrong = WrongWayIncludes(SNUBBLE_SOURCE_DIR);
    std::ostringstream list;
    for (const Edge& edge : wrong)
        list << "\n  " << edge.file << " includes " << edge.include << ": " << edge.why;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " includes run against the layers:" << list.str();
}

// The rule itself, on edges the tree once had and on the ones it must keep.
TEST(Layers, TheRuleRefusesUpwardAndSidewaysIncludesAndAllowsDownwardOnes) {
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"gameplay", "tasks", false},  // a base must not know its kinds
        {"tasks", "gameplay", true},
        {"startup", "scenes", false},  // the game never builds its own scenes
        {"art", "scenes", false},      // the art is below the scene builders
        {"scenes", "art", true},
        {"audio", "art", false},    // the game never reaches the authoring code
        {"art", "gameplay", true},  // the art draws for the game's kinds
        {"engine/render", "engine/physics", false},
        {"engine/physics", "engine/render", true},
        {"engine/paint", "engine/physics", true},
        {"engine/core", "framework", false},  // the engine knows nothing of the game
        {"framework", "engine/core", true},
        {"ui", "tasks", false},  // same level: neither includes the other
        {"tasks", "ui", false},
        {"tools", "gameplay", true},
        {"tools", "scenes", false},  // the tool builds no scene
        {"tools", "tools/pictures", true},   // its picture commands call the pictures library
        {"tools/pictures", "scenes", true},  // which stages the real scenes
        {"tools/pictures", "tools", false},  // and knows nothing of the command line
        {"scenes", "tools/pictures", false},
        {"scenes", "tools", false},
        {"app", "scenes", true},
        {"scenes", "app", false},
        {"gameplay", "gameplay", true},
    };
    for (const Case& c : cases) {
        const std::string why = Refusal(c.from, c.to);
        EXPECT_EQ(why.empty(), c.allowed) << c.from << " -> " << c.to << ": " << why;
    }
    EXPECT_FALSE(Refusal("engine/net2", "engine/core").empty());  // a new folder must be placed first
}

TEST(Layers, IncludesAreReadAsTheCompilerFindsThem) {
    const fs::path root = SNUBBLE_SOURCE_DIR;
    struct Case {
        const char* file;
        const char* include;
        std::optional<std::string> folder;
        bool climbs;
    };
    const Case cases[] = {
        {"src/gameplay/LevelEntity.cpp", "tasks/StripsTask.h", "tasks", false},
        {"src/gameplay/LevelEntity.cpp", "LevelEntity.h", "gameplay", false},  // next to the includer
        {"src/gameplay/LevelEntity.cpp", "../tasks/StripsTask.h", std::nullopt, true},
        {"engine/render/Camera.cpp", "engine/render/gl/Window.h", "engine/render/gl", false},
        {"src/audio/TavAudioManager.cpp", "engine/audio/AudioSource.h", "engine/audio", false},
        {"src/audio/TavAudioManager.cpp", "audio/SoundDesc.h", "audio", false},
        {"src/ui/UIHome.cpp", "nlohmann/json.hpp", std::nullopt, false},
        {"app/main.cpp", "GameApp.h", "app", false},
    };
    for (const Case& c : cases) {
        bool climbs = false;
        EXPECT_EQ(IncludedFolder(root, c.file, c.include, climbs), c.folder) << c.file << " " << c.include;
        EXPECT_EQ(climbs, c.climbs) << c.file << " " << c.include;
    }
}

}  // namespace
