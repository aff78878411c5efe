/*
 * Answers questions about the player's system and hands web pages and files to it. Language lookup
 * takes a stored override first, then the environment, and both it and ParseLanguageCode go
 * through ClassifyLocale. OpenURL and OpenFile check their argument, then call an installed opener
 * or else DesktopOpen, which starts xdg-open in a detached process. The override and the opener
 * share one mutex; the network flag is a separate atomic that holds whatever SetNetworkReachable
 * last stored.
 */
#include "engine/device/Device.h"

#include "engine/core/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace engine {
namespace {

constexpr std::string_view TAG = "Device";

struct DeviceState {
    std::mutex mutex;
    std::optional<SystemLanguage> languageOverride;
    Device::UrlOpener opener;
};

// Built on first use, so calls made during static initialization elsewhere find it ready.
DeviceState& State() {
    static DeviceState state;
    return state;
}

std::atomic<bool> g_networkReachable{true};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Classifies a locale or language tag ("zh_TW.UTF-8", "zh-Hant-HK", "en_GB@euro") case-insensitively.
SystemLanguage ClassifyLocale(std::string_view locale) {
    // Encoding and modifier are cut off, so "zh_TW.UTF-8" becomes "zh_tw".
    std::string tag = Lower(locale.substr(0, locale.find_first_of(".@")));
    for (char& c : tag) {
        if (c == '-') c = '_';
    }
    if (tag.empty() || tag == "c" || tag == "posix") return SystemLanguage::English;
    if (tag == "en" || StartsWith(tag, "en_")) return SystemLanguage::English;
    if (tag != "zh" && !StartsWith(tag, "zh_")) return SystemLanguage::Other;
    // The script, when named, decides; otherwise the region does, and plain "zh" is simplified.
    if (tag.find("hant") != std::string::npos) return SystemLanguage::ChineseTraditional;
    if (tag.find("hans") != std::string::npos) return SystemLanguage::ChineseSimplified;
    for (std::string_view region : {"_tw", "_hk", "_mo"}) {
        // Position 2 is just after "zh", so "zh_hk" matches and a region named later in the tag
        // does not.
        if (tag.size() >= region.size() && tag.compare(2, region.size(), region) == 0) {
            return SystemLanguage::ChineseTraditional;
        }
    }
    return SystemLanguage::ChineseSimplified;
}

// Starts xdg-open on the address without a shell; the launcher is reaped at once and the opener runs
// orphaned, so no zombie is left. False when the program could not be started.
bool DesktopOpen(const std::string& url) {
    int report[2];
    // The write end closes by itself on a successful exec, so end of file means success and a
    // received errno value means failure.
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    char program[] = "xdg-open";
    char* const argv[] = {program, const_cast<char*>(url.c_str()), nullptr};

    const pid_t launcher = fork();
    if (launcher < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (launcher == 0) {
        close(report[0]);
        const pid_t opener = fork();
        // The launcher exits at once, which leaves the opener to be reaped by another process; it
        // reports only a failed second fork.
        if (opener != 0) {
            if (opener < 0) {
                const int error = errno;
                (void)!write(report[1], &error, sizeof error);
            }
            // _exit skips the exit handlers and the unflushed stdio buffers copied from the game.
            _exit(0);
        }
        setsid();
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            if (devNull > STDERR_FILENO) close(devNull);
        }
        execvp(program, argv);
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }

    // Without this the read below would never see end of file, since the parent would still hold a
    // write end itself.
    close(report[1]);
    int childError = 0;
    ssize_t got;
    do {
        got = read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(launcher, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing read means that xdg-open started, not that the page was shown.
    return got == 0;
}

// An address the game may hand to the system: http or https, a host part, printable ASCII, no spaces.
bool IsOpenableUrl(std::string_view url) {
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) return false;
    }
    const std::string lower = Lower(url.substr(0, 8));
    std::string_view rest;
    if (StartsWith(lower, "https://")) {
        rest = url.substr(8);
    } else if (StartsWith(lower, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

}  // namespace

SystemLanguage Device::GetSystemLanguage() {
    {
        std::lock_guard lock(State().mutex);
        if (State().languageOverride) return *State().languageOverride;
    }
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        // A LANGUAGE of "zh_TW:en" is classified as "zh_TW"; a value that starts with a colon
        // leaves an empty tag, which counts as English.
        std::string_view text(value);
        // LANGUAGE lists preferences separated by colons; the first one counts.
        return ClassifyLocale(text.substr(0, text.find(':')));
    }
    return SystemLanguage::English;
}

void Device::SetLanguageOverride(std::optional<SystemLanguage> language) {
    std::lock_guard lock(State().mutex);
    State().languageOverride = language;
}

std::optional<SystemLanguage> Device::ParseLanguageCode(std::string_view code) {
    // These characters belong to full locale names and preference lists, not to a bare language
    // code.
    if (code.empty() || code.find_first_of(".@:") != std::string_view::npos) return std::nullopt;
    const SystemLanguage language = ClassifyLocale(code);
    // ClassifyLocale also returns English for "C" and "posix", which do not name a language here.
    if (language == SystemLanguage::English && Lower(code.substr(0, 2)) != "en") return std::nullopt;
    if (language == SystemLanguage::Other || language == SystemLanguage::Unknown) return std::nullopt;
    return language;
}

bool Device::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning(TAG, "refused to open an address that is not a plain http or https link");
        return false;
    }
    // Copied under the lock but called after its release, so a slow opener blocks no other caller
    // and may itself call Device without deadlock.
    UrlOpener opener;
    {
        std::lock_guard lock(State().mutex);
        opener = State().opener;
    }
    const std::string address(url);
    const bool opened = opener ? opener(address) : DesktopOpen(address);
    if (!opened) Log::Warning(TAG, "could not open " + address);
    return opened;
}

bool Device::OpenFile(const std::filesystem::path& path) {
    // With an error code the file check reports a failed lookup as false instead of throwing.
    std::error_code ec;
    // Absolute, so the opener can never read it as one of its options.
    if (!path.is_absolute() || !std::filesystem::is_regular_file(path, ec)) {
        Log::Warning(TAG, "refused to open '" + path.string() + "': not an existing file by its full path");
        return false;
    }
    UrlOpener opener;
    {
        std::lock_guard lock(State().mutex);
        opener = State().opener;
    }
    const std::string file = path.string();
    const bool opened = opener ? opener(file) : DesktopOpen(file);
    if (!opened) Log::Warning(TAG, "could not open " + file);
    return opened;
}

bool Device::IsNetworkReachable() { return g_networkReachable.load(); }

void Device::SetUrlOpener(UrlOpener opener) {
    std::lock_guard lock(State().mutex);
    State().opener = std::move(opener);
}

// Changes only what IsNetworkReachable answers; no connection is tested or closed.
void Device::SetNetworkReachable(bool reachable) { g_networkReachable.store(reachable); }

}  // namespace engine
