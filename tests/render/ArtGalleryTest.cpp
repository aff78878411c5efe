// The patient's art as the player sees it, drawn by the GL renderer from the real level scene with play
// frozen: each skin's head, each face state on each skin, and each target kind as its removal goes on.
// The checks are about readability, not golden images: expressions differ clearly from each other, skins
// differ, and a target near its end looks unlike the untouched one. With SNUBBLE_ART_GALLERY naming a
// folder, every picture is also written there as a PNG. The patient is posed by pictures::PatientStage,
// as `snubble-tool gallery` poses it for the art sheet.

#include "art/FaceExpression.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/CameraFollow.h"
#include "gameplay/HandTUTHandler.h"
#include "gameplay/Head.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ToolHandler.h"
#include "pictures/PatientStage.h"
#include "support/GLWindowFixture.h"
#include "support/IngameFixture.h"
#include "tasks/LongBlackheads.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Camera.h>
#include <engine/render/Renderer.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/render/gl/Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pictures {
// Names a target case in the test's output.
void PrintTo(const TargetKind& c, std::ostream* os) { *os << c.label; }
}  // namespace pictures

namespace {

using engine::Color32;
using engine::Texture;
using engine::Vector2;
using engine::Vector3;
using State = Head::STATE;

constexpr int CHANGED = 45;                 // colour distance (sum over r, g, b) of a visibly changed pixel
constexpr float FACE_SHARE = 0.015f;        // an expression changes at least this share of the face
constexpr float SKIN_SHARE = 0.25f;         // another skin changes at least this share of the head
constexpr float TARGET_SHARE = 0.05f;       // near its end a target changes this share of its close-up
constexpr int READABLE = 20;                // pixels a target's visible part spans in the play view
constexpr int READABLE_AREA = 150;          // and the pixels it covers there: a patch, not a line

constexpr const auto& STATES = pictures::FACE_STATES;

int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Share of the pixels within radius of centre whose colour differs visibly between two pictures.
float ChangedShare(const Texture& a, const Texture& b, Vector2 centre, float radius) {
    const int r = static_cast<int>(std::ceil(radius));
    long changed = 0, total = 0;
    for (int y = static_cast<int>(centre.y) - r; y <= static_cast<int>(centre.y) + r; ++y) {
        for (int x = static_cast<int>(centre.x) - r; x <= static_cast<int>(centre.x) + r; ++x) {
            if (x < 0 || y < 0 || x >= a.Width() || y >= a.Height()) continue;
            const float dx = static_cast<float>(x) - centre.x, dy = static_cast<float>(y) - centre.y;
            if (dx * dx + dy * dy > radius * radius) continue;
            ++total;
            if (Distance(a.GetPixel32(x, y), b.GetPixel32(x, y)) > CHANGED) ++changed;
        }
    }
    return total == 0 ? 0 : static_cast<float>(changed) / static_cast<float>(total);
}

// The level scene drawn into an offscreen window and posed for pictures as snubble-tool's gallery poses it
// (pictures::PatientStage): play frozen, the overlay, tools and tutorial hand out of the way.
class ArtGallery : public testsupport::IngameFixture {
protected:
    explicit ArtGallery(int levelsWon = 0) : IngameFixture(levelsWon), m_stage(engine) {}

    void SetUp() override {
        OPEN_OFFSCREEN_OR_SKIP(m_gl, engine);
        ASSERT_NE(manager, nullptr);
        std::string error;
        ASSERT_TRUE(m_stage.Freeze(error)) << error;
        m_camera = &m_stage.Camera();
        m_headCentre = m_stage.HeadCentre();
        m_headRadius = m_stage.HeadRadius();
        if (const char* folder = std::getenv("SNUBBLE_ART_GALLERY"); folder && *folder) {
            m_folder = folder;
            std::error_code ignored;
            std::filesystem::create_directories(m_folder, ignored);
        }
    }

    void TearDown() override {
        m_gl.Close();
    }

    void Look(Vector3 eye, Vector3 target, float fov) { m_stage.Look(eye, target, fov); }
    void LookAtHead(float yaw = 0) { m_stage.LookAtHead(yaw); }
    Vector2 OnScreen(Vector3 world) const { return m_stage.OnScreen(world); }
    float HeadRadiusOnScreen() const { return m_stage.HeadRadiusOnScreen(); }

    // The scene drawn as it stands, read back, and written to the gallery folder when there is one.
    Texture Picture(const std::string& name) {
        m_gl.Renderer().Render();
        Texture shot("Frame", 1, 1);
        EXPECT_TRUE(engine::ReadScreenPixels(shot));
        if (!m_folder.empty()) {
            std::string error;
            EXPECT_TRUE(engine::WritePng(shot, m_folder / (name + ".png"), &error)) << error;
        }
        return shot;
    }

    // Shows skin alone and returns its face.
    Head* ShowSkin(int skin) {
        Head* shown = m_stage.ShowSkin(skin);
        EXPECT_NE(shown, nullptr) << "skin " << skin;
        return shown;
    }

    void Pose(Head& face, State state) { m_stage.Pose(face, state); }

    pictures::PatientStage m_stage;
    engine::Camera* m_camera = nullptr;
    Vector3 m_headCentre{0};  // world centre of the head's ball
    float m_headRadius = 0;   // and its radius
    std::filesystem::path m_folder;
    testsupport::OffscreenGame m_gl;
};

using pictures::SkinName;

TEST_F(ArtGallery, EveryFaceStateReadsDifferentlyFromIdleAndFromTheOthersOnEverySkin) {
    for (int skin = 0; skin < Art::SKIN_COUNT; ++skin) {
        SCOPED_TRACE(SkinName(skin));
        Head* face = ShowSkin(skin);
        ASSERT_NE(face, nullptr);
        m_stage.LookAtFaceAsInPlay();  // as the player sees the face around the nose
        std::vector<Texture> shots;
        for (State state : STATES) {
            Pose(*face, state);
            shots.push_back(Picture(pictures::FacePictureName(skin, state)));
        }
        // The face: the front of the head ball, where brows, eyes and mouth are.
        const Vector2 centre = OnScreen(m_headCentre - Vector3(0, 0, m_headRadius));
        const float radius = HeadRadiusOnScreen() * 0.75f;
        for (size_t a = 0; a < STATES.size(); ++a) {
            for (size_t b = a + 1; b < STATES.size(); ++b) {
                SCOPED_TRACE(std::string(Head::StateName(STATES[a])) + " vs " + Head::StateName(STATES[b]));
                EXPECT_GT(ChangedShare(shots[a], shots[b], centre, radius), FACE_SHARE);
            }
        }
    }
}

TEST_F(ArtGallery, TheFourSkinsLookDistinctFromTheFrontAndTheSide) {
    for (float yaw : pictures::HEAD_YAWS) {
        SCOPED_TRACE(yaw);
        std::vector<Texture> shots;
        for (int skin = 0; skin < Art::SKIN_COUNT; ++skin) {
            Head* face = ShowSkin(skin);
            ASSERT_NE(face, nullptr);
            LookAtHead(yaw);
            Pose(*face, State::IDLE);
            shots.push_back(Picture(pictures::HeadPictureName(skin, yaw)));
        }
        const Vector2 centre = OnScreen(m_headCentre);
        const float radius = HeadRadiusOnScreen();
        for (int a = 0; a < Art::SKIN_COUNT; ++a) {
            for (int b = a + 1; b < Art::SKIN_COUNT; ++b) {
                SCOPED_TRACE(SkinName(a) + " vs " + SkinName(b));
                EXPECT_GT(ChangedShare(shots[a], shots[b], centre, radius), SKIN_SHARE);
            }
        }
    }
}

// Every skin from all round, drawn as the game draws it (hidden faces culled) and the classic way (every
// face): the pictures match, so no part of a head, its hair, hat or glasses is wound the wrong way.
TEST_F(ArtGallery, EverySkinLooksTheSameFromAllRoundWithHiddenFacesCulled) {
    constexpr float ALLOWED = 0.0002f;  // of the pixels round the head: where touching surfaces meet
    for (int skin = 0; skin < Art::SKIN_COUNT; ++skin) {
        Head* face = ShowSkin(skin);
        ASSERT_NE(face, nullptr);
        Pose(*face, State::IDLE);
        for (float yaw : {0.0f, 70.0f, 180.0f, -110.0f}) {
            SCOPED_TRACE(SkinName(skin) + " from " + std::to_string(static_cast<int>(yaw)) + " degrees");
            LookAtHead(yaw);
            m_gl.Renderer().SetClassicPath(true);
            const Texture classic = Picture(SkinName(skin) + "_classic");
            m_gl.Renderer().SetClassicPath(false);
            const Texture culled = Picture(SkinName(skin) + "_culled");
            const float radius = HeadRadiusOnScreen() * 1.3f;  // hair, ears and hats stand out of the ball
            EXPECT_LE(ChangedShare(classic, culled, OnScreen(m_headCentre), radius), ALLOWED);
        }
    }
}

using TargetCase = pictures::TargetKind;

class TargetGallery : public ArtGallery, public testing::WithParamInterface<TargetCase> {
protected:
    TargetGallery() : ArtGallery(GetParam().levelsWon) {}

    // Every candidate target of the kind, each shown even when this level did not choose it.
    std::vector<AcneEntity*> Candidates() { return m_stage.ShowCandidates(GetParam()); }

    // A candidate target of the kind, shown even when this level did not choose it.
    AcneEntity* FindTarget() { return m_stage.ShowTarget(GetParam()); }
};

TEST_P(TargetGallery, ATargetNearItsEndLooksClearlyUnlikeTheUntouchedOne) {
    AcneEntity* target = FindTarget();
    ASSERT_NE(target, nullptr);
    const Vector3 at = target->GetPos();
    // From a little above the skin's normal, so what rises out of the skin shows against what is behind.
    m_stage.LookAtTarget(*target);
    const float radius = static_cast<float>(m_camera->PixelWidth()) * 0.3f;
    const Vector2 centre = OnScreen(at);

    std::vector<Texture> shots;
    for (float progress : pictures::TARGET_PROGRESS) {
        m_stage.SetProgress(*target, progress);
        shots.push_back(Picture(pictures::TargetPictureName(GetParam(), progress)));
    }
    EXPECT_GT(ChangedShare(shots[0], shots[2], centre, radius), TARGET_SHARE)
        << "at 0.9 the target's look has not followed its progress";
    EXPECT_GT(ChangedShare(shots[0], shots[1], centre, radius), 0.0f) << "nor at 0.5";

    // Removed: its emptied pore, for the gallery.
    target->SetFinish();
    Frames(1);
    Picture(std::string("target_") + GetParam().label + "_removed");
}

// Where the picture changes when the target alone is left out: its visible part on the screen.
struct Footprint {
    int pixels = 0;
    int width = 0, height = 0;  // of the box around those pixels
    int Extent() const { return std::max(width, height); }
};

Footprint Measure(const Texture& with, const Texture& without) {
    Footprint f;
    int x0 = with.Width(), y0 = with.Height(), x1 = -1, y1 = -1;
    for (int y = 0; y < with.Height(); ++y) {
        for (int x = 0; x < with.Width(); ++x) {
            if (Distance(with.GetPixel32(x, y), without.GetPixel32(x, y)) <= CHANGED) continue;
            ++f.pixels;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    if (f.pixels > 0) f.width = x1 - x0 + 1, f.height = y1 - y0 + 1;
    return f;
}

// Every candidate of the kind, on each spot of the nose, as the player sees it in play at 540 x 960: the
// visible part spans at least READABLE pixels and covers a solid patch, not a speck or a hairline.
TEST_P(TargetGallery, EveryTargetReadsAtAGlanceFromThePlayView) {
    ASSERT_EQ(m_camera->PixelWidth(), 540);
    ASSERT_EQ(m_camera->PixelHeight(), 960);
    m_stage.LookAheadAsInPlay();
    std::vector<AcneEntity*> targets = Candidates();
    ASSERT_FALSE(targets.empty());
    for (AcneEntity* target : targets) {
        SCOPED_TRACE(target->Object().Name());
        // Alone on the nose: the vacuum's two layouts share the middle spot.
        for (AcneEntity* other : targets) other->Object().SetActive(other == target);
        target->SetUp();
        Frames(1);
        const std::vector<engine::Renderer*> looks =
            target->Object().GetComponentsInChildren<engine::Renderer>(false);
        const Texture with = Picture(std::string("play_") + target->Object().Name());
        for (engine::Renderer* r : looks) r->SetEnabled(false);
        const Texture without = Picture("play_without");
        for (engine::Renderer* r : looks) r->SetEnabled(true);
        const Footprint f = Measure(with, without);
        EXPECT_GE(f.Extent(), READABLE) << f.width << " x " << f.height;
        EXPECT_GE(f.pixels, READABLE_AREA);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TargetGallery, testing::ValuesIn(pictures::TargetKinds()),
                         [](const testing::TestParamInfo<TargetCase>& info) { return info.param.label; });

// A held plug seen from the play view as the tweezers pull its free end across the screen: the head goes
// with the end and the shaft stretches behind it, thinner the nearer the pull comes to taking the plug
// out, so the pull shows before the plug comes out.
class PlugStretch : public ArtGallery {
protected:
    PlugStretch() : ArtGallery(16) {}
};

TEST_F(PlugStretch, APulledPlugStretchesAcrossTheScreenFromItsPoreToTheTweezers) {
    LongBlackheads* plug = nullptr;
    for (LongBlackheads* candidate : HeadOf().Object().GetComponentsInChildren<LongBlackheads>(true)) {
        const bool middle = candidate->GetPosIndex() == 0;
        candidate->Object().SetActive(middle);
        if (!middle) continue;
        for (engine::Transform* t = candidate->GetTransform().Parent(); t; t = t->Parent())
            t->Object().SetActive(true);
        plug = candidate;
    }
    ASSERT_NE(plug, nullptr);
    ASSERT_NE(plug->m_endRgBody, nullptr);
    plug->SetUp();
    m_stage.LookAheadAsInPlay();
    Frames(1);
    engine::Transform& end = plug->m_endRgBody->GetTransform();
    const Vector3 rest = end.Position();
    plug->m_endRgBody->SetIsKinematic(true);  // held where the test puts it, as the tweezers' hinge would
    const std::vector<engine::Renderer*> looks =
        plug->Object().GetComponentsInChildren<engine::Renderer>(false);
    const auto footprint = [&](float pull, Texture* with) {
        // Pulled down the screen and a little toward the camera, as the tweezers' tips draw back.
        end.SetPosition(rest + Vector3(0, -pull, -pull * 0.3f));
        Frames(1);
        *with = Picture("plug_pulled_" + std::to_string(static_cast<int>(std::lround(pull * 1000))));
        for (engine::Renderer* r : looks) r->SetEnabled(false);
        const Texture without = Picture("plug_without");
        for (engine::Renderer* r : looks) r->SetEnabled(true);
        return Measure(*with, without);
    };
    // Pixels across the shaft on the row halfway between pore and end, where the shaft runs down the screen.
    const auto shaftWidth = [&](const Texture& with, const Texture& skin) {
        const Vector2 half = (OnScreen(end.Position()) + OnScreen(rest)) * 0.5f;
        int across = 0;
        for (int x = static_cast<int>(half.x) - 30; x <= static_cast<int>(half.x) + 30; ++x)
            if (Distance(with.GetPixel32(x, static_cast<int>(half.y)),
                         skin.GetPixel32(x, static_cast<int>(half.y))) > CHANGED)
                ++across;
        return across;
    };
    Texture shot("Frame", 1, 1);
    const Footprint still = footprint(0, &shot);
    Footprint last = still;
    std::vector<int> widths;
    for (float pull : {0.03f, 0.08f, 0.15f}) {
        SCOPED_TRACE(pull);
        const Footprint pulled = footprint(pull, &shot);
        const float travelled = glm::length(OnScreen(end.Position()) - OnScreen(rest));
        EXPECT_GE(pulled.height, still.height + 0.8f * travelled) << "the plug reaches to its pulled end";
        EXPECT_GT(pulled.pixels, last.pixels) << "and covers more of the screen the further it is pulled";
        // The shaft between pore and end shows halfway along, narrower the further it is pulled.
        for (engine::Renderer* r : looks) r->SetEnabled(false);
        const Texture skin = Picture("plug_without");
        for (engine::Renderer* r : looks) r->SetEnabled(true);
        const int width = shaftWidth(shot, skin);
        EXPECT_GE(width, 3) << "a gap where the shaft should stretch";
        if (!widths.empty()) {
            EXPECT_LE(width, widths.back()) << "the shaft never widens";
        }
        widths.push_back(width);
        last = pulled;
    }
    EXPECT_LE(widths.back(), widths.front() - 2)
        << "the shaft thins as the pull nears the length that takes the plug out";
    end.SetPosition(rest);
}

}  // namespace
