#pragma once
// What the game's parts publish for the rest to hear, for the whole run: every level's events and the
// start-up's service steps. The program owns one and hands it to the scene builders, which connect the
// pages, the ad facade and the services to it once.

#include "gameplay/LevelEvents.h"
#include "startup/TavGameLoader.h"

struct GameEvents {
    LevelEvents level;                 // published by each level's controller
    TavGameLoader::Services services;  // published by the game loader, in start-up order
};
