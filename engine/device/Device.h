#pragma once
// What the game asks of the device it runs on: the player's language, opening a web page, being online.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class SystemLanguage { Unknown, English, ChineseSimplified, ChineseTraditional, Other };

class Device {
public:
    // Starts showing the page, or the file (an absolute path); false if it cannot.
    using UrlOpener = std::function<bool(const std::string& url)>;

    // The override when set, else the first non-empty of LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    static SystemLanguage GetSystemLanguage();
    static void
    SetLanguageOverride(std::optional<SystemLanguage> language);  // from --lang; nullopt clears it
    // "en" is English; "zh", "zh-CN", "zh-Hans" simplified; "zh-TW", "zh-Hant" traditional; else nullopt.
    static std::optional<SystemLanguage> ParseLanguageCode(std::string_view code);
    // Only http:// and https:// addresses in printable ASCII without spaces; false if refused or not opened.
    static bool OpenURL(std::string_view url);
    // An existing regular file, by its absolute path, in the program the system shows such files with
    // (a picture in the image viewer); no shell. False if refused or not opened.
    static bool OpenFile(const std::filesystem::path& path);
    static bool IsNetworkReachable();                 // true on the desktop unless simulated offline
    static void SetUrlOpener(UrlOpener opener);       // nullptr restores the desktop opener (xdg-open)
    static void SetNetworkReachable(bool reachable);  // for tests and offline simulations
};

}  // namespace engine
