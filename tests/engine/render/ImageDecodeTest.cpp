// Picture bytes from outside made into textures: a PNG comes back pixel for pixel the right way up; what is
// no picture, an empty buffer and a header that claims a huge picture are refused with a reason.

#include <engine/render/ImageDecode.h>
#include <engine/render/gl/Screenshot.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string PngOf(const engine::Texture& texture) {
    const std::vector<uint8_t> png = engine::EncodePng(texture);
    return {png.begin(), png.end()};
}

}  // namespace

TEST(ImageDecode, APngComesBackPixelForPixelTheRightWayUp) {
    engine::Texture sent("sent", 4, 3, engine::Color32{10, 20, 30, 255});
    std::vector<engine::Color32> pixels = sent.Pixels();
    pixels[0] = engine::Color32{255, 0, 0, 255};     // bottom left
    pixels.back() = engine::Color32{0, 255, 0, 128};  // top right, half see-through
    sent.SetPixels(pixels);
    std::string why;
    const engine::TexturePtr decoded = engine::DecodeImage(PngOf(sent), "back", why);
    ASSERT_NE(decoded, nullptr) << why;
    EXPECT_EQ(decoded->Width(), 4);
    EXPECT_EQ(decoded->Height(), 3);
    EXPECT_EQ(decoded->Pixels(), pixels);
}

TEST(ImageDecode, WhatIsNoPictureOrTooLargeIsRefusedWithAReason) {
    std::string huge = PngOf(engine::Texture("small", 2, 2));
    // The header's width field (bytes 16–19, big-endian) made 100,000 pixels: refused before decoding.
    huge[16] = 0;
    huge[17] = 0x01;
    huge[18] = static_cast<char>(0x86);
    huge[19] = static_cast<char>(0xA0);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""}, {"text", "<html>not found</html>"}, {"a huge picture", huge}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(engine::DecodeImage(c.bytes, "x", why), nullptr);
        EXPECT_FALSE(why.empty());
    }
}
