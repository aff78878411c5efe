// Reads the first picture of a video file with the engine alone, which links none of the libraries it loads
// when first needed (video, sound mixing, the web): the video libraries load when the picture is read. Says
// on stdout which of them were in the process at the start, whether the video libraries were there before
// and after the read, and what was read.
//
// Usage: video_reader <file>
// Output: "at start: <names, or none>", "before: no|yes", then "picture <width> x <height>" or
// "refused: <why>", then "after: no|yes".

#include "engine/media/VideoPlayer.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Whether a library of that file name is mapped into this process.
bool Loaded(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/" + library) != std::string::npos) return true;
    }
    return false;
}

bool VideoLibrariesLoaded() { return Loaded("libavformat.so"); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: video_reader <file>\n");
        return 2;
    }
    std::string atStart;
    for (const char* library : {"libavformat.so", "libSDL2_mixer", "libcurl.so"}) {
        if (!Loaded(library)) continue;
        if (!atStart.empty()) atStart += ' ';
        atStart += library;
    }
    std::printf("at start: %s\n", atStart.empty() ? "none" : atStart.c_str());
    std::printf("before: %s\n", VideoLibrariesLoaded() ? "yes" : "no");
    std::string why;
    const engine::TexturePtr picture = engine::ReadFirstPicture(argv[1], why);
    if (picture)
        std::printf("picture %d x %d\n", picture->Width(), picture->Height());
    else
        std::printf("refused: %s\n", why.c_str());
    std::printf("after: %s\n", VideoLibrariesLoaded() ? "yes" : "no");
    return 0;
}
