/*
 * Chooses the folder for the game's persistent data, proves it can be written to and remembers it
 * for the rest of the run. ResolveDataFolder only works out a path, PrepareDataFolder creates and
 * tests it on disk, and DataFolder holds whichever path it is given. The three don't call one
 * another, so the caller has to pass the path along in that order.
 */
#include "engine/storage/DataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace engine {
namespace {

// An environment variable's value, or nullopt when unset or empty.
std::optional<std::string> EnvValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// The user's home folder: $HOME, else the password database entry.
std::optional<std::filesystem::path> HomeFolder() {
    if (std::optional<std::string> home = EnvValue("HOME")) return std::filesystem::path(*home);
    // getpwuid returns a pointer into storage it reuses, so the folder name is copied into a path
    // at once.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::nullopt;
}

std::filesystem::path g_dataFolder;

DataFolderResult Fail(const std::filesystem::path& folder, const std::string& error) {
    DataFolderResult result;
    result.path = folder;
    result.error = error;  // the caller reports it: the app stops with this one line
    return result;
}

}  // namespace

std::filesystem::path ResolveDataFolder(const std::optional<std::filesystem::path>& overridePath,
                                        std::string_view appName) {
    // An empty override counts as none. With appName "game", XDG_DATA_HOME "/data" gives
    // "/data/game", while "data" falls through to the home folder.
    if (overridePath && !overridePath->empty()) return *overridePath;
    // A relative XDG_DATA_HOME is invalid and is ignored, as the XDG base-directory rules ask.
    if (std::optional<std::string> xdg = EnvValue("XDG_DATA_HOME")) {
        std::filesystem::path base(*xdg);
        if (base.is_absolute()) return base / appName;
    }
    if (std::optional<std::filesystem::path> home = HomeFolder()) return *home / ".local" / "share" / appName;
    // Without any home folder the result is relative, so it depends on the working directory.
    return std::filesystem::path(appName);
}

DataFolderResult PrepareDataFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return Fail(folder, "the data folder path is empty");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail(folder, "cannot create data folder " + folder.string() + ": " + ec.message());
    if (!std::filesystem::is_directory(folder, ec)) {
        return Fail(folder, "data folder " + folder.string() + " is not a folder");
    }

    // Permission bits don't reveal a full disk or a read-only mount, so one byte is really
    // written. The process id keeps two running copies off each other's probe.
    const std::filesystem::path probe = folder / (".write-probe-" + std::to_string(getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Fail(folder, "data folder " + folder.string() + " is not writable: " + std::strerror(errno));
    }
    const char byte = 0;
    const bool wrote = ::write(fd, &byte, 1) == 1;
    // Saved now because close and remove may overwrite errno before the message is built.
    const int writeErrno = errno;
    ::close(fd);
    std::filesystem::remove(probe, ec);
    if (!wrote) {
        return Fail(folder,
                    "data folder " + folder.string() + " is not writable: " + std::strerror(writeErrno));
    }

    DataFolderResult result;
    result.path = folder;
    result.ok = true;
    return result;
}

void DataFolder::Set(std::filesystem::path path) { g_dataFolder = std::move(path); }

const std::filesystem::path& DataFolder::Get() { return g_dataFolder; }

}  // namespace engine
