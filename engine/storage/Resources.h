#pragma once
// The game's packaged resources (texts, tables), found by a relative path under one root folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
public:
    static void SetRoot(std::filesystem::path root);  // the folder holding packaged resources
    static const std::filesystem::path& Root();
    // "Text/Eng/Menu" reads <root>/Text/Eng/Menu.txt, else the exact name, else Menu.json; else nullopt.
    // Absolute paths and paths with a ".." part are refused with a warning.
    static std::optional<std::string> LoadText(std::string_view path);
};

}  // namespace engine
