/*
 * Each update first brings the interface image's texture in line with the mesh renderer's, then
 * serves a pending measuring request. Measuring copies a block of the texture into a CPU-side
 * texture that is kept between requests, takes its pixels and logs the share with non-zero alpha.
 * The image is optional, since measuring works from the mesh renderer's texture alone.
 */
#include "effects/TestTexture.h"

#include <engine/core/Log.h>
#include <engine/render/Renderer.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr const char* LOG_TAG = "TestTexture";

engine::TexturePtr MainTextureOf(const engine::Renderer* renderer) {
    const engine::MaterialPtr material = renderer ? renderer->SharedMaterial() : nullptr;
    return material ? material->MainTexture() : nullptr;
}

}  // namespace

float TestTexture::CoveredPercentage(const std::vector<engine::Color32>& pixels, int& zeroCount,
                                     int& sampled) {
    zeroCount = 0;
    sampled = 0;
    // Five pixels are sampled at indices 0, 2 and 4; if one of those has zero alpha, the result is
    // (1 - 1/3) * 100, about 66.67.
    for (size_t i = 0; i < pixels.size(); i += 2) {
        ++sampled;
        if (pixels[i].a == 0) ++zeroCount;
    }
    return sampled == 0 ? 0.0f
                        : (1.0f - static_cast<float>(zeroCount) / static_cast<float>(sampled)) * 100.0f;
}

void TestTexture::Update() {
    const engine::TexturePtr shown = MainTextureOf(meshRenderer.Get());
    if (engine::Renderer* image = rawImage.Get()) {
        const engine::MaterialPtr material = image->GetMaterial();
        if (material && material->MainTexture() != shown) material->SetMainTexture(shown);
    }
    if (!mm) return;
    // Cleared before measuring, so a request made while there is no texture is used up too, and
    // logs its message once instead of every frame.
    mm = false;
    Measure(shown);
}

void TestTexture::Measure(const engine::TexturePtr& source) {
    if (!source) {
        engine::Log::Info(LOG_TAG, Name() + " has no texture to measure");
        return;
    }
    // Width and height count only when the copy is made. Later changes to them do nothing while
    // tex2D is set, so the block takes its size from the copy itself.
    if (!tex2D) tex2D = std::make_shared<engine::Texture>("TestTexture", texWidth, texHeight);
    const engine::RectInt block{0, 0, tex2D->Width(), tex2D->Height()};
    if (const auto target = std::dynamic_pointer_cast<engine::RenderTexture>(source)) {
        // ReadPixels reads from the active render target, so the source is made active for the
        // read and the earlier target is put back for whoever was using it.
        const engine::RenderTexturePtr previous = engine::RenderTexture::Active();
        engine::RenderTexture::SetActive(target);
        tex2D->ReadPixels(block, 0, 0);
        engine::RenderTexture::SetActive(previous);
    } else {
        tex2D->CopyPixelsFrom(*source, block, 0, 0);  // a plain texture is already on the CPU
    }
    pixelsInReadTexture = tex2D->Pixels();
    int zeroCount = 0, sampled = 0;
    const float percentage = CoveredPercentage(pixelsInReadTexture, zeroCount, sampled);
    engine::Log::Info(LOG_TAG, "Pixel Count " + std::to_string(pixelsInReadTexture.size()));
    engine::Log::Info(LOG_TAG, "ff " + std::to_string(zeroCount) + "/" + std::to_string(sampled));
    char text[32];
    std::snprintf(text, sizeof text, "Percentage %.2f", static_cast<double>(percentage));
    engine::Log::Info(LOG_TAG, text);
}
