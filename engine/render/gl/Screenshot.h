#pragma once
// Screenshots: the pixels of the GL screen read back into a texture, and textures written as PNG files.

#include <engine/render/Texture.h>

#include <filesystem>
#include <string>

namespace engine {

bool ReadScreenPixels(Texture& out);  // the whole screen at its current size into out (resized); false
                                      // when no GL context gave pixels
// The screen's pixels of rect into block (a texture of rect's size, rows from the bottom); the parts off the
// screen are left as they are. False when no GL context gave pixels. The renderer's screen reader.
bool ReadScreenBlock(RectInt rect, Texture& block);
// Writes the texture as an RGBA PNG, top row first as image viewers expect; false with a one-line error.
bool WritePng(const Texture& texture, const std::filesystem::path& path, std::string* error = nullptr);
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder);  // "screenshot-<n>.png", the
                                                                                // first n not yet taken
// Reads the screen and writes it to path; logs one line and returns false when either step fails.
bool SaveScreenshot(const std::filesystem::path& path);

}  // namespace engine
