// A playing video on screen: the player's texture, drawn by a raw image, is rewritten in place each frame
// and the screen follows it.

#include "support/GLWindowFixture.h"
#include "support/RunProgram.h"
#include "support/VideoClipWriter.h"

#include <engine/core/SceneObject.h>
#include <engine/media/VideoPlayer.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/RawImage.h>
#include <engine/ui/RectTransform.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using engine::Color;
using engine::Color32;

// The window, context and frame drawing come from the base fixture, so the test only builds its
// scene and reads pixels back.
class GLVideoTest : public testsupport::GLWindowTest {};

TEST_F(GLVideoTest, APlayingVideoReachesTheScreenThroughARawImage) {
    testsupport::TempDir folder;
    const std::string clip = (folder.Path() / "red-blue.mp4").string();
    ASSERT_EQ(testsupport::WriteSolidClip(clip, {{220, 30, 30, 255}, {40, 60, 220, 255}}, 3).error, "");

    engine::RectTransform* canvasRect = engine::RectTransform::Create("Overlay");
    canvasRect->Object().AddComponent<engine::Canvas>();
    engine::RectTransform* rect = engine::RectTransform::Create("Banner", &canvasRect->GetTransform());
    rect->SetSizeDelta({200, 150});
    auto* picture = rect->Object().AddComponent<engine::RawImage>();
    auto* player = rect->Object().AddComponent<engine::VideoPlayer>();
    player->SetUrl(clip);
    player->SetLooping(true);
    player->Play();

    // The middle of the 540 by 960 screen, pixel (270, 480), which is also the middle of the
    // banner.
    const engine::Vector2 centre{540 / 2.0f, 960 / 2.0f};
    // Frames until the screen's centre shows colour, giving the decoder time between them.
    auto waitFor = [&](Color colour) {
        // The number of tries is bounded so that a decoder that stalls fails the expectation and
        // does not hang the run. The sleeps alone add up to at least 1.2 seconds.
        for (int i = 0; i < 600; ++i) {
            // There is no output texture to show before the player is prepared, so the image gets
            // it inside the loop.
            if (player->IsPrepared()) picture->SetTexture(player->OutputTexture());
            const engine::Texture shot = Frame();
            const Color32 c = shot.GetPixel32(static_cast<int>(centre.x), static_cast<int>(centre.y));
            const Color32 want = Color32::FromColor(colour);
            // Decoding shifts colours a little, hence the margin of 24 per channel. Red and blue
            // lie 180 apart in the red channel, so neither can pass for the other.
            if (std::abs(c.r - want.r) <= 24 && std::abs(c.g - want.g) <= 24 && std::abs(c.b - want.b) <= 24)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    const Color red{220 / 255.0f, 30 / 255.0f, 30 / 255.0f, 1},
        blue{40 / 255.0f, 60 / 255.0f, 220 / 255.0f, 1};
    EXPECT_TRUE(waitFor(red));
    EXPECT_TRUE(waitFor(blue));
    // The waits run in order, so this red counts only after blue was seen.
    EXPECT_TRUE(waitFor(red)) << "looped back to the first colour";
    // 150 pixels right of the centre is 50 beyond the edge of the 200 wide banner.
    const Color32 outside = Frame().GetPixel32(static_cast<int>(centre.x) + 150, static_cast<int>(centre.y));
    EXPECT_NEAR(outside.b, testsupport::Channel(testsupport::GL_BACKGROUND.b), 2)
        << "only the rectangle shows it";
}

}  // namespace
