// The pore strip as the GL renderer draws it in the real strips level: it lies on the nose over the glue
// once the painting is done, curls up from the touch as it is pulled, shows the plugs stuck on its underside
// and slides away at the end. A thing counts as drawn where the picture changes when it alone is left out.
// With SNUBBLE_STRIP_PICTURES naming a folder, every picture is also written there as a PNG.

#include "art/StripArt.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "scenes/IngameScene.h"
#include "startup/Autoplay.h"
#include "support/GLWindowFixture.h"
#include "support/IngameFixture.h"
#include "tasks/Blackheads.h"
#include "tasks/StripsTask.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/deform/DeformAttach.h>
#include <engine/render/Camera.h>
#include <engine/render/Renderer.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/render/gl/Window.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Color32;
using engine::Texture;
using engine::Vector2;
using engine::Vector3;

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;
constexpr int CHANGED = 45;  // colour distance (sum over r, g, b) of a visibly changed pixel

int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class StripRenderTest : public testsupport::IngameFixture {
protected:
    StripRenderTest() : IngameFixture(4) {}

    void SetUp() override {
        OPEN_OFFSCREEN_OR_SKIP(m_gl, engine);
        if (const char* folder = std::getenv("SNUBBLE_STRIP_PICTURES"); folder && *folder) {
            m_folder = folder;
            std::error_code ignored;
            std::filesystem::create_directories(m_folder, ignored);
        }
    }
    void TearDown() override {
        m_gl.Close();
    }

    // The scene drawn as it stands (no frame runs), read back, and written out when pictures are asked for.
    Texture Picture(const std::string& name = {}) {
        m_gl.Renderer().Render();
        Texture shot("Frame", 1, 1);
        EXPECT_TRUE(engine::ReadScreenPixels(shot));
        if (!m_folder.empty() && !name.empty()) {
            std::string error;
            EXPECT_TRUE(engine::WritePng(shot, m_folder / (name + ".png"), &error)) << error;
        }
        return shot;
    }
    Texture PictureWithout(const std::function<void(bool)>& hide, const std::string& name = {}) {
        hide(true);
        Texture shot = Picture(name);
        hide(false);
        return shot;
    }

    // Every renderer of the strip (its glue and its sheet) on or off.
    static void ShowStrip(StripsTask& task, bool show) {
        ShowObject(task.m_flipMeshRenderer->Object(), show);
    }
    static void ShowObject(engine::SceneObject& object, bool show) {
        for (engine::Renderer* r : object.GetComponentsInChildren<engine::Renderer>(true))
            r->SetEnabled(show);
    }

    // The bot paints the glue until the task turns to strip mode; then the finger is lifted and the tool
    // has gone.
    void PaintUntilStripMode(StripsTask& task) {
        std::FILE* log = std::tmpfile();
        ASSERT_NE(log, nullptr);
        Autoplay bot(pointer, 1, log);
        for (int frame = 0; frame < 60 * 30 && !task.IsStripsModeActivated(); ++frame) {
            bot.BeforeFrame();
            Frames(1);
        }
        std::fclose(log);
        ASSERT_TRUE(task.IsStripsModeActivated());
        pointer.Release();
        Frames(60);
    }

    testsupport::OffscreenGame m_gl;
    std::filesystem::path m_folder;
};

// Calls visit(x, y) for each pixel of the 540 x 960 screen within radius of centre.
void ForDisc(Vector2 centre, float radius, const std::function<void(int, int)>& visit) {
    testsupport::ForDisc(centre, radius, WIDTH, HEIGHT, visit);
}

// Pixels of the screen within radius of centre.
float DiscPixels(Vector2 centre, float radius) {
    int total = 0;
    ForDisc(centre, radius, [&](int, int) { ++total; });
    return static_cast<float>(total);
}

constexpr float PLUG_READS_PIXELS = 250;  // a plug's mark on the strip, about 20 × 16 pixels

// Share of the disc's pixels that differ visibly between two pictures.
float ChangedShare(const Texture& a, const Texture& b, Vector2 centre, float radius) {
    int changed = 0, total = 0;
    ForDisc(centre, radius, [&](int x, int y) {
        ++total;
        if (Distance(a.GetPixel32(x, y), b.GetPixel32(x, y)) > CHANGED) ++changed;
    });
    return total == 0 ? 0 : static_cast<float>(changed) / static_cast<float>(total);
}

// A colour's hue and saturation without its brightness: lighting scales a surface's colour, this stays.
Vector3 Chroma(engine::Color c) {
    const float sum = c.r + c.g + c.b;
    return sum > 0 ? Vector3(c.r, c.g, c.b) / sum : Vector3(1.0f / 3);
}

// Share of the disc's pixels, among those that differ from without, whose hue is nearer to near's than
// to far's.
float HueShare(const Texture& with, const Texture& without, Vector2 centre, float radius, engine::Color near,
               engine::Color far) {
    int matching = 0, total = 0;
    ForDisc(centre, radius, [&](int x, int y) {
        const Color32 p = with.GetPixel32(x, y);
        if (Distance(p, without.GetPixel32(x, y)) <= CHANGED) return;
        ++total;
        const Vector3 hue = Chroma(p.ToColor());
        if (glm::length(hue - Chroma(near)) < glm::length(hue - Chroma(far))) ++matching;
    });
    return total == 0 ? 0 : static_cast<float>(matching) / static_cast<float>(total);
}

TEST_F(StripRenderTest, TheStripLiesOnTheNoseCurlsUpFromTheTouchWithThePlugsUnderneathAndSlidesAway) {
    auto* task = dynamic_cast<StripsTask*>(manager->m_level->m_currTask.Get());
    ASSERT_NE(task, nullptr);
    PaintUntilStripMode(*task);

    const Vector3 noseWorld = task->m_marker->Position();
    const Vector2 nose{LevelManager::GetScreenPos(noseWorld)};
    const float noseRadius =
        glm::length(Vector2{LevelManager::GetScreenPos(noseWorld + Vector3(NOSE_RADIUS, 0, 0))} - nose);
    ASSERT_GT(noseRadius, 60) << "the nose fills a good part of the screen";
    const auto without = [&](const std::string& name) {
        return PictureWithout([&](bool hide) { ShowStrip(*task, !hide); }, name);
    };

    // (a) The strip lies over the front of the nose, in its cream.
    const Texture lying = Picture("1_strip_on_the_nose");
    const Texture bare = without("1_no_strip");
    EXPECT_GT(ChangedShare(lying, bare, nose, 0.6f * noseRadius), 0.9f)
        << "the strip covers the nose's front";
    EXPECT_GT(HueShare(lying, bare, nose, 0.6f * noseRadius, Art::STRIP_BACK, Art::STRIP_UNDERSIDE), 0.8f)
        << "its outer side shows";

    // The peel starts on the side of a stuck plug that lies off the middle, so that plug lifts first.
    std::vector<Blackheads*> stuck;
    for (Blackheads* blackhead : task->m_blackheads) {
        if (blackhead->IsAttached() && blackhead->m_megaAttach) stuck.push_back(blackhead);
    }
    ASSERT_FALSE(stuck.empty());
    Vector2 side{0, 1};
    for (Blackheads* blackhead : stuck) {
        const Vector2 at{LevelManager::GetScreenPos(blackhead->GetPos())};
        if (glm::length(at - nose) > 0.3f * noseRadius) side = glm::normalize(at - nose);
    }
    Vector2 finger = PullStripHalfway(*task, nose + side * 0.8f * noseRadius, side);
    const engine::Transform* piece = task->m_flipEffectTM->GetChild(0);
    ASSERT_LE(piece->LocalPosition().x, 0) << "pulled halfway";

    // (b) Halfway the finger's side of the nose is bare again and the lifted half lies turned over the
    // other, its sticky underside up.
    const Texture half = Picture("2_half_peeled");
    const Texture halfBare = without("2_no_strip");
    const Vector2 fingerSide = nose + side * 0.55f * noseRadius;
    const Vector2 farSide = nose - side * 0.45f * noseRadius;
    EXPECT_GT(ChangedShare(lying, bare, fingerSide, 0.2f * noseRadius), 0.9f) << "covered before the pull";
    EXPECT_LT(ChangedShare(half, halfBare, fingerSide, 0.2f * noseRadius), 0.2f) << "lifted off that side";
    // (The plugs it carries stay in both pictures.)
    // The turned-over half is a crescent: near the nose's rim a little skin shows beside it.
    EXPECT_GT(ChangedShare(half, halfBare, farSide, 0.2f * noseRadius), 0.6f) << "the strip over the rest";
    EXPECT_GT(HueShare(half, halfBare, farSide, 0.2f * noseRadius, Art::STRIP_UNDERSIDE, Art::STRIP_BACK),
              0.6f)
        << "seen from its underside";

    // (c) The plugs on the lifted half have come out with it and show on its underside, on the strip.
    int lifted = 0;
    for (Blackheads* blackhead : stuck) {
        engine::SceneObject& plug = blackhead->m_megaAttach->Object();
        if (glm::length(plug.GetTransform().Position() - blackhead->GetPos()) < 0.01f) continue;
        SCOPED_TRACE(blackhead->Object().Name());
        ++lifted;
        const Vector2 at{LevelManager::GetScreenPos(plug.GetTransform().Position())};
        const Texture noPlug = PictureWithout([&](bool hide) { ShowObject(plug, !hide); });
        EXPECT_GT(ChangedShare(half, noPlug, at, 4), 0.5f) << "the plug shows at " << at.x << "," << at.y;
        EXPECT_GT(ChangedShare(noPlug, halfBare, at, 10), 0.9f) << "on the strip, not on the skin";
        // Big enough to read at a glance on a phone-sized screen: about a 20 pixel mark.
        const float drawn = ChangedShare(half, noPlug, at, 20) * DiscPixels(at, 20);
        EXPECT_GT(drawn, PLUG_READS_PIXELS) << "pixels of the plug on the strip";
    }
    EXPECT_GT(lifted, 0) << "a plug on the finger's side came out with the strip";

    // (d) Pulled to the end, the strip slides on off the nose and is gone.
    for (int step = 0; step < 300 && !task->m_isStripsEnd; ++step) {
        finger -= side * 3.0f;
        pointer.MoveTo(finger);
        Frames(1);
    }
    ASSERT_TRUE(task->m_isStripsEnd);
    pointer.Release();
    Frames(4);
    ASSERT_TRUE(task->m_flipMeshRenderer->Object().ActiveInHierarchy()) << "still sliding";
    const Texture sliding = Picture("3_sliding_away");
    EXPECT_LT(ChangedShare(sliding, without("3_no_strip"), nose, 0.6f * noseRadius), 0.35f)
        << "most of the nose is bare while the strip slides away";
    Frames(60);
    EXPECT_TRUE(task->IsFinished());
}

}  // namespace
