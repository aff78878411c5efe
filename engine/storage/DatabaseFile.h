#pragma once
// What the engine's SQLite files (the preference store, the event outbox) share about the file itself: a
// damaged database is moved aside with its write-ahead log, never deleted, so support can still look at it.

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

bool DatabaseFileExists(const std::filesystem::path& path);  // also a dangling link counts

// Renames the file and its -wal/-shm companions to an unused "<name>.corrupt-<time>" name; never deletes.
// The new name, or nullopt with a one-line error.
std::optional<std::filesystem::path> MoveDatabaseAside(const std::filesystem::path& file, std::string& error);

// A database emptied to nothing while its write-ahead log still holds pages: SQLite would open it as empty
// and throw the log away. Gives the reason when that is the case.
std::optional<std::string> EmptyBesideLog(const std::filesystem::path& file);

}  // namespace engine
