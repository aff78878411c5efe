#pragma once
// The game's preference store: named ints and strings kept in one SQLite file in the data folder.
// Every write is committed before it returns, so a write that has returned survives a crash of the game.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PreferenceStore {
public:
    enum class Kind { Int, String };  // which of the two value types a key holds

    // One stored key with its value; only the field of its kind is meaningful.
    struct Entry {
        std::string key;          // any bytes
        Kind kind = Kind::Int;    // the type of the value
        int intValue = 0;         // the value of an int key
        std::string stringValue;  // the value of a string key
    };

    struct OpenResult {
        std::unique_ptr<PreferenceStore> store;  // null only when not even a fresh file could be created
        bool recovered = false;                  // the old file was unusable and was moved aside
        std::string movedAsidePath;              // where the unusable file went, when recovered
        std::string error;  // what was wrong with the old file, or why none could be made
    };

    // Opens or creates the store; an unusable file is moved aside and replaced by a fresh one.
    static OpenResult Open(const std::filesystem::path& file);

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    ~PreferenceStore();

    // An absent key, or one holding a string, gives the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    // Replaces any value of either type.
    void SetInt(std::string_view key, int value);
    // An absent key, or one holding an int, gives the default.
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    // Any bytes; replaces any value of either type.
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;    // true for a value of either type
    void DeleteKey(std::string_view key);       // no effect when absent
    void DeleteAll();                           // removes every key
    const std::filesystem::path& Path() const;
    uint64_t Id() const;        // differs for every store opened in this process
    uint64_t Revision() const;  // grows with every write or delete: lets readers cache a value safely  // the database file
    // Every key that GetInt or GetString would read, sorted by key bytewise; empty when the read fails.
    std::vector<Entry> Entries() const;

private:
    struct Impl;
    explicit PreferenceStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The preference calls the game makes; they go to the store the app (or a test) has installed.
class Prefs {
public:
    // nullptr uninstalls; then reads give defaults and writes are dropped with one warning.
    static void Install(PreferenceStore* store);
    static PreferenceStore* Current();  // the installed store, or nullptr
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
};

}  // namespace engine
