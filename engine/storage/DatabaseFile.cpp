/*
 * Handles an SQLite database as plain files, without opening it: the main file and its "-wal" and
 * "-shm" companions are found by adding those suffixes to the name. Failures come back as values
 * or text, not as filesystem exceptions.
 */
#include "engine/storage/DatabaseFile.h"

#include <array>
#include <ctime>
#include <system_error>

namespace engine {
namespace {

// A missing or unreadable file counts as 0 bytes, so an absent log looks the same as an empty one.
std::uintmax_t SizeOf(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// Today's local time as YYYYMMDD-HHMMSS, for naming a file that was moved aside.
std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    return text.data();
}

}  // namespace

bool DatabaseFileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::optional<std::filesystem::path> MoveDatabaseAside(const std::filesystem::path& file, std::string& error) {
    const std::string base = file.string() + ".corrupt-" + TimeStamp();
    std::string target = base;
    // A rename replaces an existing target, so all three names must be unused. A second move
    // within the same second gets "-2", a third "-3".
    for (int counter = 2; DatabaseFileExists(target) || DatabaseFileExists(target + "-wal") ||
                          DatabaseFileExists(target + "-shm");
         ++counter) {
        target = base + "-" + std::to_string(counter);
    }
    std::error_code ec;
    // The main file goes first: if this fails, nothing has moved yet.
    std::filesystem::rename(file, target, ec);
    if (ec) {
        error = "cannot move " + file.string() + " aside: " + ec.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::filesystem::path companion = file.string() + suffix;
        if (DatabaseFileExists(companion)) std::filesystem::rename(companion, target + suffix, ec);
    }
    return std::filesystem::path(target);
}

std::optional<std::string> EmptyBesideLog(const std::filesystem::path& file) {
    const std::filesystem::path wal = file.string() + "-wal";
    if (!DatabaseFileExists(file) || SizeOf(file) != 0 || SizeOf(wal) == 0) return std::nullopt;
    return "the file is empty but its write-ahead log holds " + std::to_string(SizeOf(wal)) + " bytes";
}

}  // namespace engine
