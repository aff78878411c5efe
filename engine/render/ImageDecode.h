#pragma once
// Pictures that arrive as the bytes of a PNG or JPEG file (a profile picture from a server) made into
// textures.

#include <engine/render/Texture.h>

#include <string>
#include <string_view>

namespace engine {

inline constexpr int MAX_DECODED_SIDE = 4096;  // a larger picture is refused before any pixel is decoded

// The picture in bytes as a texture named name (rows from the bottom, as textures keep them); nullptr with why
// set when the bytes are no PNG or JPEG picture, or one larger than MAX_DECODED_SIDE on a side.
TexturePtr DecodeImage(std::string_view bytes, const std::string& name, std::string& why);

}  // namespace engine
