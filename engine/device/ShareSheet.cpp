/*
 * Turns a share request into what a desktop can do with it, or just records it.
 * DesktopShareSheet::Share reads the file into memory, writes it under a time-stamped name below
 * the pictures folder, then puts the text and link on the clipboard, opens the copy and reports
 * one line. Only the picture steps can make it return false, and they come first, so a failed copy
 * leaves the clipboard and the last saved path as they were. Options can replace the folder, the
 * clipboard and the report.
 */
#include "engine/device/ShareSheet.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/storage/SafeFile.h"

#include <SDL.h>

#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace engine {
namespace {

constexpr std::string_view TAG = "Share";

// HOME wins over the password database, which serves a process started without that variable. An
// empty path means neither gave a folder, and PicturesFolder passes that on.
std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// "20240305-140709": sorts by the time of the share and needs no character a file system refuses.
std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool SdlClipboard(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

}  // namespace

bool RecordingShareSheet::Share(const ShareRequest& request) {
    m_shares.push_back(request);
    return true;
}

DesktopShareSheet::DesktopShareSheet(Options options) : m_options(std::move(options)) {}

std::filesystem::path DesktopShareSheet::PicturesFolder() {
    // A relative value is invalid for the XDG folders and is ignored.
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR");
        xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return xdg;
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? std::filesystem::path() : home / "Pictures";
}

// The separating space appears only when both parts exist: "Look" and "L" give "Look L", while
// either one alone comes back unchanged.
std::string DesktopShareSheet::ClipboardText(const ShareRequest& request) {
    if (request.link.empty()) return request.text;
    if (request.text.empty()) return request.link;
    return request.text + " " + request.link;
}

bool DesktopShareSheet::Share(const ShareRequest& request) {
    const auto report = [this](const std::string& line) {
        if (m_options.report)
            m_options.report(line);
        else
            Log::Info(TAG, line);
    };
    std::filesystem::path saved;
    if (!request.filePath.empty()) {
        std::string bytes, error;
        // Read before any folder is made, so an unreadable source leaves no empty folder behind.
        if (!ReadWholeFile(request.filePath, bytes, &error)) {
            Log::Warning(TAG, error + "; nothing shared");
            return false;
        }
        const std::filesystem::path base =
            m_options.picturesFolder.empty() ? PicturesFolder() : m_options.picturesFolder;
        if (base.empty()) {
            Log::Warning(TAG,
                         "no pictures folder (neither XDG_PICTURES_DIR nor HOME is set); nothing shared");
            return false;
        }
        const std::filesystem::path folder = base / m_options.folderName;
        // A folder that already exists is not an error here.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            Log::Warning(TAG, "cannot make '" + folder.string() + "': " + ec.message() + "; nothing shared");
            return false;
        }
        // The copy keeps the source's extension: "a/pic.jpg" gives ".jpg", while "a/pic" has none
        // and is saved as ".png".
        std::string extension = std::filesystem::path(request.filePath).extension().string();
        if (extension.empty()) extension = ".png";
        saved = WriteFileUnique(folder, "shot-" + TimeStamp(), extension, bytes, &error);
        if (saved.empty()) {
            Log::Warning(TAG, error + "; nothing shared");
            return false;
        }
        m_lastSaved = saved;
    }
    const std::string clip = ClipboardText(request);
    bool clipped = false;
    if (!clip.empty()) {
        // A clipboard failure is logged but does not fail the share: a picture saved above stays,
        // and the report leaves the clipboard out.
        clipped = m_options.setClipboard ? m_options.setClipboard(clip) : SdlClipboard(clip);
        if (!clipped) Log::Warning(TAG, "the text could not be put on the clipboard");
    }
    if (!saved.empty() && m_options.openPicture) Device::OpenFile(saved);
    if (!saved.empty())
        report("shared picture saved as " + saved.string() +
               (clipped ? "; its text is on the clipboard" : ""));
    else if (clipped)
        report("shared text is on the clipboard");
    return true;
}

}  // namespace engine
