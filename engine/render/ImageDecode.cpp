/*
 * Turns an in-memory PNG or JPEG into a texture, checking the byte count, then the header, then
 * the dimensions before decoding. Each failure returns null with a reason in why; success leaves
 * why as it was.
 */
#include "engine/render/ImageDecode.h"

// Only the two formats servers send pictures in; every function static to this file.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <climits>
#include <memory>
#include <vector>

namespace engine {

TexturePtr DecodeImage(std::string_view bytes, const std::string& name, std::string& why) {
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
        why = bytes.empty() ? "no bytes" : "too many bytes";
        return nullptr;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The size first, from the header alone: a hostile file must not make the decoder allocate.
    if (!stbi_info_from_memory(data, size, &width, &height, &channels)) {
        why = std::string("not a PNG or JPEG picture (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    if (width < 1 || height < 1 || width > MAX_DECODED_SIDE || height > MAX_DECODED_SIDE) {
        why = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " is too large";
        return nullptr;
    }
    // The final 4 asks for RGBA whatever the file holds, so the copy can read four bytes per
    // pixel; channels still reports the file's own count. The pointer frees the buffer on every
    // return path.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, size, &width, &height, &channels, 4), stbi_image_free);
    if (!pixels) {
        why = std::string("the picture could not be decoded (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    std::vector<Color32> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // stb_image puts the top row first and textures the bottom row first, so rows are read in
        // reverse: with height 3, y = 0 takes source row 2.
        const stbi_uc* from = pixels.get() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x, from += 4)
            rows[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                Color32{from[0], from[1], from[2], from[3]};
    }
    auto texture = std::make_shared<Texture>(name, width, height);
    texture->SetPixels(rows);
    return texture;
}

}  // namespace engine
