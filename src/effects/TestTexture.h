#pragma once
// A diagnostic that mirrors a renderer's main texture into an interface image and, on request, logs how
// much of a painted texture is covered (the share of sampled pixels whose alpha is not zero).

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/render/Texture.h>

#include <vector>

namespace engine {
class Renderer;
class TexturePainter;
}  // namespace engine

class TestTexture : public engine::Component {
public:
    static constexpr int DEFAULT_TEXTURE_SIZE = 1024;  // pixels per side of the read copy

    // The covered share in percent of the pixels at even indices: those are the ones sampled.
    static float CoveredPercentage(const std::vector<engine::Color32>& pixels, int& zeroCount, int& sampled);

    engine::Ref<engine::Renderer> rawImage;            // the interface image: a renderer showing the texture
    engine::Ref<engine::TexturePainter> m_inkCanvas;   // kept for the scene; not read
    engine::Ref<engine::Renderer> meshRenderer;        // whose main texture is shown and measured
    bool mm = false;                                   // one-shot request to measure
    std::vector<engine::Color32> pixelsInReadTexture;  // the last copy's pixels
    engine::TexturePtr tex2D;                          // the read copy, made on first measure
    int texWidth = DEFAULT_TEXTURE_SIZE;
    int texHeight = DEFAULT_TEXTURE_SIZE;

protected:
    void Update() override;  // shows the texture; measures once when asked

private:
    void Measure(const engine::TexturePtr& source);
};
