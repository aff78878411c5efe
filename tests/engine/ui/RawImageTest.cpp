// The raw image: a texture stretched over its rectangle, drawn in its own batch with the part of the
// texture its uv rectangle names.

#include "engine/ui/UiFixture.h"

#include <engine/render/Texture.h>
#include <engine/ui/RawImage.h>
#include <engine/ui/UiDrawList.h>

#include <memory>

using namespace uitest;

namespace {

class RawImageTest : public UiTest {};

TEST_F(RawImageTest, ItDrawsItsTextureOverItsRectangleWithItsUvRect) {
    engine::Canvas* canvas = MakeCanvas("Overlay");
    engine::RectTransform* rect = MakeRect("Picture", *canvas, {0, 0}, {200, 100});
    auto* picture = rect->Object().AddComponent<engine::RawImage>();
    auto texture = std::make_shared<engine::Texture>("Frame", 32, 16);
    picture->SetTexture(texture);
    picture->SetUvRect({0.25f, 0, 0.5f, 1});
    picture->SetColor({1, 1, 1, 0.5f});

    engine::UiDrawList list;
    engine::BuildUiDrawList(list);
    ASSERT_EQ(list.batches.size(), 1u);
    const engine::UiDrawBatch& batch = list.batches[0];
    EXPECT_EQ(batch.texture, texture);
    ASSERT_EQ(batch.vertices.size(), 6u);
    engine::Vector2 lo{1e9f}, hi{-1e9f}, uvLo{1e9f}, uvHi{-1e9f};
    for (const engine::UIVertex& v : batch.vertices) {
        lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        uvLo = glm::min(uvLo, v.uv), uvHi = glm::max(uvHi, v.uv);
        EXPECT_FLOAT_EQ(v.color.a, 0.5f);
    }
    EXPECT_EQ(lo, (engine::Vector2{SCREEN_W / 2 - 100, SCREEN_H / 2 - 50}));
    EXPECT_EQ(hi, (engine::Vector2{SCREEN_W / 2 + 100, SCREEN_H / 2 + 50}));
    EXPECT_EQ(uvLo, (engine::Vector2{0.25f, 0}));
    EXPECT_EQ(uvHi, (engine::Vector2{0.75f, 1}));

    picture->SetNativeSize();  // the shown half of the texture, in pixels
    EXPECT_EQ(rect->SizeDelta(), (engine::Vector2{16, 16}));
}

}  // namespace
