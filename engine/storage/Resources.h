#pragma once
// The game's packaged resources (texts, tables), found by a relative path under one root folder.

#include <filesystem>
#include <initializer_list>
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

    // The file a resource path names, trying path + each suffix in order ("" is the exact name); empty
    // when none is a regular file or the path would leave the root (IsSafePath).
    static std::optional<std::filesystem::path> Find(std::string_view path,
                                                     std::initializer_list<std::string_view> suffixes);
    static bool IsSafePath(std::string_view path);  // relative, no ".." part, no NUL byte
    static std::optional<std::string> ReadFile(const std::filesystem::path& file);  // whole, as bytes
};

}  // namespace engine
