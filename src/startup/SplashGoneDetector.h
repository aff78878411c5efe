#pragma once
// Watches the screen until the platform's splash image is gone: at the end of every frame it reads the
// bottom-centre pixel, and once its red channel is full it tells its listeners, once.

#include <engine/core/Component.h>
#include <engine/core/Sequence.h>
#include <engine/render/Texture.h>

#include <functional>
#include <vector>

class SplashGoneDetector : public engine::Component {
public:
    using SplashScreenHidden = std::function<void()>;

    std::vector<SplashScreenHidden> onSplashScreenHidden;  // told once when the splash is gone
    engine::TexturePtr tex;                                // the 1 × 1 copy of the sampled pixel

protected:
    void Start() override;  // makes the copy texture and starts sampling

private:
    engine::Sequence Sample();
};
