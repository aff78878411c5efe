// Reads the first picture of a video file with the engine alone, which links none of the video libraries:
// the engine loads them when the picture is read. Says on stdout whether they were in the process before
// and after the read, and what was read.
//
// Usage: video_reader <file>
// Output: "before: no|yes", then "picture <width> x <height>" or "refused: <why>", then "after: no|yes".

#include "engine/media/VideoPlayer.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Whether FFmpeg's container library is mapped into this process.
bool VideoLibrariesLoaded() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("libavformat.so") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: video_reader <file>\n");
        return 2;
    }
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
