#include "startup/SplashGoneDetector.h"

#include <engine/core/Input.h>

#include <memory>

void SplashGoneDetector::Start() {
    tex = std::make_shared<engine::Texture>("SplashSample", 1, 1);
    StartSequence(Sample());
}

engine::Sequence SplashGoneDetector::Sample() {
    for (;;) {
        co_await engine::EndOfFrame();  // the frame has been drawn
        // In a window this reads the frame just drawn; headless there is no screen to read, so the copy
        // keeps its last pixel and sampling goes on.
        tex->ReadPixels({engine::Screen::Width() / 2, 0, 1, 1}, 0, 0);
        tex->Apply();
        if (tex->GetPixel32(0, 0).r == 255) {
            const std::vector<SplashScreenHidden> listeners = onSplashScreenHidden;
            for (const SplashScreenHidden& listener : listeners) {
                if (listener) listener();
            }
            co_return;
        }
    }
}
