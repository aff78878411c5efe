#pragma once
// A level as the player first sees it: the whole game run offscreen from its first scene, with the
// progress store that is installed, until the level can be played; that frame is the preview.

#include "Offscreen.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pictures {

struct PreviewRequest {
    int width = 540;  // pixels of the picture, as the game's portrait window
    int height = 960;
    std::optional<uint64_t> seed;  // the game's random numbers start from it, as with the game's --seed
    std::filesystem::path out;     // the PNG
};

struct PreviewResult {
    PictureStatus status = PictureStatus::Failed;
    std::string error;  // one line unless written
    int width = 0;      // of the picture written
    int height = 0;
};

// Runs the game until the level in the installed store's progress is in play and writes that frame.
PreviewResult WritePreview(const PreviewRequest& request);

}  // namespace pictures
