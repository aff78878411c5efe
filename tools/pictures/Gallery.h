#pragma once
// The patient's art sheet: every skin's head from the front and the side, every face state on every skin
// and every kind of target untouched, halfway and nearly out, each drawn from the real level scene and
// written as a PNG, with an index.html that shows them all with their captions.

#include "Offscreen.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pictures {

struct GalleryPicture {
    std::string file;     // name within the folder, "skin0_front.png"
    std::string caption;  // what it shows, "Skin 0 from the front"
};

struct GalleryResult {
    PictureStatus status = PictureStatus::Failed;
    std::string error;                     // one line unless written
    std::vector<GalleryPicture> pictures;  // in the order of the index
};

// Writes the pictures and folder/index.html, making the folder when it is missing.
GalleryResult WriteGallery(const std::filesystem::path& folder);

// The contact sheet naming each picture with its caption, its texts escaped for HTML.
std::string GalleryIndex(const std::vector<GalleryPicture>& pictures);

}  // namespace pictures
