#pragma once
// The long-lived keeper of the game's two small records and of the run counter: loads both records when it
// is created (storing new ones on a first run), counts this run on its first frame.

#include "data/SaveData.h"
#include "framework/Singleton.h"

#include <array>
#include <string>

class UserStorage : public Tav::Singleton<UserStorage> {
public:
    static constexpr const char* RUN_APP = "RunApp";  // store key of the run counter

    // The leaderboards, by index.
    enum LEADERBOARD {
        TOP_STAR = 0,
        LEADERBOARD2,
        LEADERBOARD3,
        LEADERBOARD4,
        LEADERBOARD5,
        LEADERBOARD6,
        LEADERBOARD7,
        LEADERBOARD8,
        LEADERBOARD9,
        LEADERBOARD10,
        COUNT
    };

    std::array<std::string, COUNT> m_leaderboardNames;  // store keys of the leaderboards
    std::array<int, COUNT> m_leaderboards{};            // best score per leaderboard, in memory only
    int m_nRunApp = 0;                                  // number of this run, from 1
    SaveData m_data;
    ::LineLinksData m_lineLinksdata;

    UserStorage();  // gives each leaderboard its own store key

    static SaveData* Data();                  // the instance's record; none while the app is quitting
    static ::LineLinksData* LineLinksData();  // the instance's record; none while the app is quitting
    SaveData* GetData() { return &m_data; }

    void Save();                                 // stores each dirty record, then clears both flags
    void ResetData();                            // a new SaveData, every stored key deleted, then Save
    int GetLeaderboard(int nLeaderboard) const;  // 0 for an unknown leaderboard
    void SubmitLeaderboard(int nLeaderboard, int nScore);  // keeps and stores a new best

protected:
    void Awake() override;
    void Start() override;
};
