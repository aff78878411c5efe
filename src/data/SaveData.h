#pragma once
// The small records the save store keeps for the game: the last level played, the line-links progress, and
// the per-level entry they are compared by.

#include <optional>
#include <string>
#include <string_view>

// One level's entry: id, finished flag, time and stars.
struct LevelSaveData {
    int i = -1;      // level id
    bool f = false;  // finished
    int t = -1;      // time
    int st = 0;      // stars

    std::string ToJson() const;  // compact, members in declaration order
    static std::optional<LevelSaveData> FromJson(std::string_view json);  // none when it does not fit
};

// The last level the player played, kept under "SaveData".
class SaveData {
public:
    static constexpr const char* TAG = "SaveData";  // the record's extension
    static inline bool IsDirty = false;             // set when the record should be stored at the next save

    int m_lastLevelPlayed = 0;

    void ResetMe();  // back to a new record, not dirty
    int GetLastLevelPlayed() const { return m_lastLevelPlayed; }
    static int LevelCompare(const LevelSaveData& l1, const LevelSaveData& l2);  // -1, 0, 1 by ascending id

    std::string ToJson() const;                                      // compact, members in declaration order
    static std::optional<SaveData> FromJson(std::string_view json);  // none when it does not fit
};

// Progress of the line-links mode, kept under "LineLinksData".
class LineLinksData {
public:
    static constexpr const char* TAG = "LineLinksData";  // the record's extension
    static inline bool IsDirty = false;  // set when the record should be stored at the next save

    int m_saveLvl = -1;
    int m_percentage = 0;
    int m_timer = 0;
    int m_cancelCount = 0;

    void ResetMe();  // back to a new record, not dirty

    std::string ToJson() const;  // compact, members in declaration order
    static std::optional<LineLinksData> FromJson(std::string_view json);  // none when it does not fit
};
