#pragma once
// What a level tells the rest of the game, in the order it happens. Each level's controller publishes
// into the one record the program owns for the whole run, so whoever connects once (the pages, the ad
// facade, analytics, the social network) hears every level; the level itself does not know who listens.

#include "gameplay/ToolEntity.h"

#include <engine/core/Signal.h>

#include <string>

// The level is set up (the tool and the day label) or its play starts.
struct LevelStarted {
    int levelNumber = 1;  // the day shown: levels won + 1
};

// A task became the current one, played with its tool.
struct TaskChanged {
    ToolEntity::Tool tool = ToolEntity::Tool::None;
};

// The level ended, once.
struct LevelEnded {
    bool isWin = false;
    bool saved = false;     // a win's progress reached the store (a failing disk can refuse it)
    std::string levelID;    // the level played ("Level 12"), as TavFlurry.LogLevel(levelID) logs a win
    std::string fbLevelID;  // read after a win moved the counters ("12"), for FacebookHandler.LogLevelEvent
};

// The end sequence reached its page: the lose page, or the win page once the patient has been seen clean.
struct EndPageDue {
    bool isWin = false;
};

struct LevelEvents {
    engine::Signal<const LevelStarted&> setUp;    // before play: the win page takes the next tool, home shows
    engine::Signal<const LevelStarted&> started;  // play starts: the pages step aside
    engine::Signal<const TaskChanged&> taskChanged;
    engine::Signal<const LevelEnded&> ended;       // win or lose, with the ids the services log
    engine::Signal<const EndPageDue&> endPageDue;  // HUD_OFF_TIME after a loss, WIN_PAGE_TIME after a win
};
