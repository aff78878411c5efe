/*
 * Checks the generated look of the patient: the pixels of the nose and skin textures, the features
 * and poses of the face, and the meshes of targets and tools. The texture and mesh tests call the
 * Art functions directly, while the face tests build single skins through FaceUnderTest. The last
 * test looks at the face inside the running game scene. Where a pose is measured, a state is first
 * started on the animator, then frames are run so the expression can carry it into the rig, and
 * only then are transforms, blend shape weights or the current pose read.
 */
#include "art/PatientArt.h"

#include "art/FaceExpression.h"
#include "art/TargetArt.h"
#include "gameplay/Head.h"
#include "support/EngineFixture.h"
#include "support/IngameFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/render/Animator.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Used both to build the face and as the least distance an eye may lie from the head's centre, so
// the two stay in step.
constexpr float HEAD_RADIUS = 0.25f;

// The weights add up to 1, so white gives 1 and a grey keeps its own value. Alpha plays no part.
float Luma(engine::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Needs a texture with at least one pixel: with none, the zero sum would be multiplied by infinity
// and every channel would be NaN.
engine::Color Average(const engine::Texture& texture) {
    engine::Color sum{0, 0, 0, 0};
    for (const engine::Color32& p : texture.Pixels()) sum = sum + p.ToColor();
    return sum * (1.0f / static_cast<float>(texture.Pixels().size()));
}

// Tilt of the normal map's normal at a pixel away from straight out, as 1 - z.
float Tilt(const engine::Texture& normalMap, int x, int y) {
    // Blue holds z squeezed from -1..1 into 0..1. A blue of 1 gives z 1 and no tilt; a blue of
    // 0.99 gives z 0.98 and a tilt of 0.02.
    return 1 - (normalMap.GetPixel(x, y).b * 2 - 1);
}

TEST(PatientArtTextures, HaveTheirSizesAndTheDirtyNoseShowsBlotchesAndDarkPoresWhereTheNormalMapDips) {
    struct Case {
        const char* name;
        engine::TexturePtr texture;
        int size;
    };
    const Case cases[] = {{"dirty", Art::NoseTexture(true), Art::NOSE_TEXTURE_SIZE},
                          {"clean", Art::NoseTexture(false), Art::NOSE_TEXTURE_SIZE},
                          {"normal", Art::NoseNormalMap(), Art::NOSE_TEXTURE_SIZE},
                          {"skin0", Art::SkinTexture(0), Art::SKIN_TEXTURE_SIZE},
                          {"skin3", Art::SkinTexture(3), Art::SKIN_TEXTURE_SIZE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.texture);
        EXPECT_EQ(c.texture->Width(), c.size);
        EXPECT_EQ(c.texture->Height(), c.size);
        EXPECT_GT(c.texture->Version(), 0u) << "applied, so the renderer uploads it";
    }

    // These references do not own the textures, so they rely on Art returning the same texture at
    // each call instead of a fresh one.
    const engine::Texture& dirty = *Art::NoseTexture(true);
    const engine::Texture& clean = *Art::NoseTexture(false);
    const engine::Texture& normals = *Art::NoseNormalMap();
    int darkDirty = 0, darkClean = 0, darkOnPits = 0, reddish = 0;
    // One pair of coordinates reads all three nose textures, which works because the loop above
    // has asserted that they share one size.
    for (int y = 0; y < dirty.Height(); ++y) {
        for (int x = 0; x < dirty.Width(); ++x) {
            const engine::Color d = dirty.GetPixel(x, y);
            if (Luma(d) < 0.5f) {
                ++darkDirty;
                // A dark pore sits in a pit: the normals around it lean, so some neighbour is tilted.
                const float around = std::max({Tilt(normals, x - 1, y), Tilt(normals, x + 1, y),
                                               Tilt(normals, x, y - 1), Tilt(normals, x, y + 1)});
                // 0.02 means a z below 0.98, a lean of roughly 11 degrees, which is more than byte
                // rounding gives on flat skin.
                if (around > 0.02f) ++darkOnPits;
            }
            // Counted apart from darkness, so one pixel can be both dark and reddish. Red 0.85
            // with green 0.6 differs by 0.25 and counts.
            if (d.r - d.g > 0.2f) ++reddish;
            if (Luma(clean.GetPixel(x, y)) < 0.5f) ++darkClean;
        }
    }
    EXPECT_GT(darkDirty, 500) << "clogged pores";
    EXPECT_EQ(darkClean, 0) << "the clean nose has only soft pores";
    // Integer arithmetic, multiplied before dividing: 501 dark pixels give 4509 / 10 = 450, so at
    // least 451 must lie by a pit. Dividing 9 by 10 first would make the limit zero.
    EXPECT_GT(darkOnPits, darkDirty * 9 / 10) << "pores line up with the normal map";
    EXPECT_GT(reddish, 1000) << "sore blotches";
    EXPECT_GT(Luma(Average(clean)), Luma(Average(dirty)) + 0.03f);

    for (const engine::Color32& p : normals.Pixels()) {
        // Maps a byte back to -1..1: 0 becomes -1 and 255 becomes 1, but 128 becomes about 0.004.
        // No byte gives exactly zero, so the length check needs its tolerance.
        const engine::Vector3 n(p.r / 127.5f - 1, p.g / 127.5f - 1, p.b / 127.5f - 1);
        ASSERT_NEAR(glm::length(n), 1.0f, 0.03f);
        ASSERT_GT(n.z, 0.3f) << "normals point out of the skin";
    }
}

TEST(PatientArtTextures, EachSkinTextureKeepsItsToneFromLightestToDarkest) {
    // Above the highest possible luma of 1, so the first skin passes and each later one must be
    // strictly darker than the one before.
    float previous = 2;
    for (int skin = 0; skin < Art::SKIN_COUNT; ++skin) {
        SCOPED_TRACE(skin);
        const engine::Color average = Average(*Art::SkinTexture(skin));
        const engine::Color tone = Art::SkinTone(skin);
        EXPECT_NEAR(average.r, tone.r, 0.04f);
        EXPECT_NEAR(average.g, tone.g, 0.04f);
        EXPECT_NEAR(average.b, tone.b, 0.04f);
        EXPECT_LT(Luma(average), previous);
        previous = Luma(average);
        // Pores and mottling: the texture is not one flat colour.
        std::set<uint32_t> shades;
        // Packs three bytes into one number so the set can count distinct colours: 0x12, 0x34 and
        // 0x56 become 0x123456. Alpha is left out, so it cannot pass for a shade.
        for (const engine::Color32& p : Art::SkinTexture(skin)->Pixels())
            shades.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
        EXPECT_GT(shades.size(), 50u);
    }
    EXPECT_EQ(Art::SkinTone(Art::SKIN_COUNT + 1), Art::SkinTone(1)) << "skin indices wrap around";
    const engine::MaterialPtr nose = Art::NoseMaterial();
    // Compares the texture objects, not their pixels: the material must share the cached texture,
    // as an equal copy would fail.
    EXPECT_EQ(nose->MainTexture(), Art::NoseTexture(true));
    EXPECT_EQ(nose->GetTexture(engine::Material::BUMP_MAP), Art::NoseNormalMap());
}

// One skin object on its own, with its face animator, features and expression, as the scene builds it.
struct FaceUnderTest {
    // Borrowed from the scene, not owned. There is no destructor here, so a loop that builds
    // several faces leaves the earlier ones in place; each test measures through its own rig.
    engine::SceneObject* skin = nullptr;
    engine::Animator* animator = nullptr;
    Art::FaceExpression* expression = nullptr;
    Art::FaceRig rig;

    // Registers the states before any test plays one by name, and hands over the rig only once the
    // features exist.
    explicit FaceUnderTest(int index) {
        skin = engine::CreateObject("Skin" + std::to_string(index));
        animator = skin->AddComponent<engine::Animator>();
        // Counts from 0 up to COUNT, so it relies on the states being numbered without gaps.
        // Motions and callbacks are empty: the animator only tracks the state, and the expression
        // moves the features.
        for (int s = 0; s < static_cast<int>(Head::STATE::COUNT); ++s)
            animator->AddState(Head::StateName(static_cast<Head::STATE>(s)), engine::AnimatorStateMotion{},
                               [](float, float) {});
        expression = skin->AddComponent<Art::FaceExpression>();
        expression->m_animator = animator->RefAs<engine::Animator>();
        // Keeps blinks out of the measured eye heights; the blink test sets its own interval.
        expression->m_blinkEvery = 0;
        rig = Art::BuildFace(*skin, index, HEAD_RADIUS, Art::SkinMaterial(index));
        expression->SetRig(rig);
    }

    // Reads what is on screen, blinks included, whereas the expression's current pose does not
    // change during a blink.
    float EyeOpen() const { return rig.eyes[0]->LocalScale().y; }
    // World height of the left brow's inner end, the end toward the middle of the face.
    float InnerBrowHeight() const { return rig.brows[0]->TransformPoint({0.025f, 0, 0}).y; }
    // The name must be one of the mouth's shapes. Weights run up to 100, not 1.
    float Shape(const char* name) const {
        return rig.mouth->GetBlendShapeWeight(rig.mouth->SharedMesh()->BlendShapeIndex(name));
    }
    // The order is relied on by index: 0 and 1 are the eyes, 3 and 4 the brows, 5 the smile, and
    // everything from 5 on is a weight out of 100.
    std::vector<float> Measures() const {
        return {EyeOpen(),
                rig.eyes[1]->LocalScale().y,
                rig.pupils[0]->LocalScale().x,
                InnerBrowHeight(),
                rig.brows[1]->TransformPoint({-0.025f, 0, 0}).y,
                Shape(Art::MOUTH_SMILE),
                Shape(Art::MOUTH_FROWN),
                Shape(Art::MOUTH_OPEN)};
    }
};

class PatientFaceTest : public testsupport::EngineTest {};

TEST_F(PatientFaceTest, EverySkinHasItsFeaturesOnTheFrontOfTheHeadAndTheSkinsDiffer) {
    // A set drops duplicates, so two skins with the same look make it smaller than the skin count.
    // The renderer count tells apart skins whose three flags agree.
    std::set<std::tuple<bool, bool, bool, size_t>> looks;
    for (int skin = 0; skin < Art::SKIN_COUNT; ++skin) {
        SCOPED_TRACE(skin);
        FaceUnderTest face(skin);
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(face.rig.eyes[i] && face.rig.pupils[i] && face.rig.brows[i] && face.rig.ears[i]);
            EXPECT_TRUE(face.rig.eyes[i]->IsChildOf(face.skin->GetTransform()));
            const engine::Vector3 eye = face.rig.eyes[i]->Position();
            EXPECT_LT(eye.z, 0) << "on the side the camera sees";
            EXPECT_GE(glm::length(eye), HEAD_RADIUS) << "on the skin, not inside the head";
            EXPECT_GT(face.rig.brows[i]->Position().y, eye.y);
        }
        EXPECT_LT(face.rig.eyes[0]->Position().x, 0);
        EXPECT_GT(face.rig.eyes[1]->Position().x, 0);
        ASSERT_NE(face.rig.mouth, nullptr);
        EXPECT_LT(face.rig.mouth->GetTransform().Position().y, face.rig.eyes[0]->Position().y);
        const engine::MeshPtr mouth = face.rig.mouth->SharedMesh();
        ASSERT_TRUE(mouth && mouth->IsValid());
        for (const char* shape : {Art::MOUTH_SMILE, Art::MOUTH_FROWN, Art::MOUTH_OPEN})
            EXPECT_GE(mouth->BlendShapeIndex(shape), 0) << shape;
        EXPECT_TRUE(face.rig.hair || face.rig.hat) << "every skin has hair or a hat on top";
        const size_t renderers = face.skin->GetComponentsInChildren<engine::Renderer>(true).size();
        looks.insert(
            {face.rig.hair != nullptr, face.rig.hat != nullptr, face.rig.glasses != nullptr, renderers});
        for (engine::MeshFilter* filter : face.skin->GetComponentsInChildren<engine::MeshFilter>(true))
            EXPECT_TRUE(filter->SharedMesh() && filter->SharedMesh()->IsValid()) << filter->Object().Name();
    }
    EXPECT_EQ(looks.size(), static_cast<size_t>(Art::SKIN_COUNT))
        << "each skin has its own hair, hat or glasses";
}

TEST_F(PatientFaceTest, EachFaceStatePosesTheFeaturesInItsOwnWay) {
    // Compared with the idle face: -1 less, 0 about the same, 1 more.
    struct Case {
        Head::STATE state;
        int eyes;
        int innerBrows;
        int smile;
    };
    // The idle row must stay first, because every row is compared with the idle measures it
    // stores.
    const Case cases[] = {{Head::STATE::IDLE, 0, 0, 0},     {Head::STATE::TOOL_MOVING, 1, 1, -1},
                          {Head::STATE::PAIN, -1, 1, -1},   {Head::STATE::END_PAIN, -1, 1, -1},
                          {Head::STATE::ANGRY, -1, -1, -1}, {Head::STATE::FUN, -1, 1, 1}};
    // With a tolerance of 0.02, a difference of 0.03 gives 1, -0.03 gives -1 and 0.01 gives 0.
    const auto sign = [](float d, float tolerance) { return d > tolerance ? 1 : (d < -tolerance ? -1 : 0); };

    std::vector<std::vector<float>> poses;
    std::vector<float> idle;
    for (const Case& c : cases) {
        const char* name = Head::StateName(c.state);
        SCOPED_TRACE(name);
        // A new face for each state, with no pose left over from the last one, and the same skin
        // each time, so differences come from the state alone.
        FaceUnderTest face(1);
        face.animator->Play(name);
        Frames(3);
        poses.push_back(face.Measures());
        if (c.state == Head::STATE::IDLE) idle = poses.back();
        ASSERT_FALSE(idle.empty());
        // Each tolerance suits its unit: a scale for the eyes, a world height for the brows, a
        // weight out of 100 for the smile.
        EXPECT_EQ(sign(poses.back()[0] - idle[0], 0.02f), c.eyes);
        EXPECT_EQ(sign(poses.back()[3] - idle[3], 0.0005f), c.innerBrows);
        EXPECT_EQ(sign(poses.back()[5] - idle[5], 1), c.smile);
        EXPECT_FLOAT_EQ(poses.back()[0], poses.back()[1]) << "both eyes alike";
        EXPECT_NEAR(poses.back()[3], poses.back()[4], 1e-4f) << "both brows mirror each other";
    }
    // Signs alone cannot separate PAIN from END_PAIN, whose rows are equal, so every pair of poses
    // is also compared by size.
    for (size_t a = 0; a < poses.size(); ++a) {
        for (size_t b = a + 1; b < poses.size(); ++b) {
            float largest = 0;
            // Weights are divided by 100 to match the other measures: smiles 6 apart count as
            // 0.06, enough on their own to pass the 0.05 limit.
            for (size_t k = 0; k < poses[a].size(); ++k)
                largest = std::max(largest, std::fabs(poses[a][k] - poses[b][k]) / (k >= 5 ? 100.0f : 1.0f));
            EXPECT_GT(largest, 0.05f)
                << Head::StateName(cases[a].state) << " vs " << Head::StateName(cases[b].state);
        }
    }
}

TEST_F(PatientFaceTest, TheFaceEasesOverTheCrossFadeAndAnInterruptedFadeDoesNotJump) {
    FaceUnderTest face(0);
    face.animator->Play(Head::StateName(Head::STATE::IDLE));
    Frames(3);
    const float idle = Art::FaceExpression::PoseFor("IDLE").eyeOpen;
    const float pain = Art::FaceExpression::PoseFor("PAIN").eyeOpen;
    const float fun = Art::FaceExpression::PoseFor("FUN").eyeOpen;
    ASSERT_FLOAT_EQ(face.expression->CurrentPose().eyeOpen, idle);

    face.animator->CrossFade(Head::StateName(Head::STATE::PAIN), Head::TRANSITION);
    Frames(2);
    const float midway = face.expression->CurrentPose().eyeOpen;
    EXPECT_LT(midway, idle);
    EXPECT_GT(midway, pain) << "still easing, not snapped";

    face.animator->CrossFade(Head::StateName(Head::STATE::FUN), Head::TRANSITION);
    Frames(1);
    const float turned = face.expression->CurrentPose().eyeOpen;
    // The eyes must lie between the interrupted pose and the new goal. A fade restarted from the
    // wider idle eyes could rise above midway and fail here.
    EXPECT_LE(turned, midway + 1e-4f);
    EXPECT_GE(turned, fun - 1e-4f) << "the new fade starts from the face on screen";

    // Long enough for the fade to end, so the checks below can ask for the goal itself.
    Frames(20);
    EXPECT_FLOAT_EQ(face.expression->CurrentPose().eyeOpen, fun);
    EXPECT_FLOAT_EQ(face.EyeOpen() / face.rig.eyes[1]->LocalScale().y, 1);
    EXPECT_FLOAT_EQ(face.Shape(Art::MOUTH_SMILE), 100);
}

TEST_F(PatientFaceTest, AnUnknownOrMissingStateLooksIdleAndABlinkShutsTheEyesBriefly) {
    const Art::FacePose idle = Art::FaceExpression::PoseFor("IDLE");
    for (const char* state : {"", "INVALID", "Squeeze"}) {
        SCOPED_TRACE(state);
        const Art::FacePose pose = Art::FaceExpression::PoseFor(state);
        EXPECT_EQ(pose.eyeOpen, idle.eyeOpen);
        EXPECT_EQ(pose.browTilt, idle.browTilt);
        EXPECT_EQ(pose.smile, idle.smile);
    }

    FaceUnderTest face(2);
    face.expression->m_blinkEvery = 0.5f;
    Frames(2);
    const float open = face.EyeOpen();
    int shutFrames = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        if (face.EyeOpen() < open * 0.5f) ++shutFrames;
    }
    EXPECT_GE(shutFrames, 2);
    // Allows two blinks, each with two frames to spare for rounding. A blink of 7 frames would
    // give a limit of 2 * (7 + 2) = 18.
    EXPECT_LE(shutFrames, 2 * (static_cast<int>(Art::FaceExpression::BLINK_TIME / testsupport::FRAME) + 2));
    EXPECT_FLOAT_EQ(face.expression->CurrentPose().eyeOpen, idle.eyeOpen) << "blinks leave the pose alone";
}

TEST(TargetArt, MeshesAreValidAndKeepTheShapesTheTasksDrive) {
    struct Case {
        const char* name;
        engine::MeshPtr mesh;
        int shapes;
    };
    const Case cases[] = {
        {"pimple", Art::PimpleMesh(0.006f, {1, 1, 1, 1}), 0},
        {"bump", Art::BumpMesh(0.008f, 0.004f), 1},
        {"blackhead", Art::BlackheadMesh(0.003f), 0},
        {"long plug", Art::LongPlugMesh(0.0014f, 0.012f), 2},
        {"hair", Art::HairMesh(0.0006f, 0.014f), 0},
        {"pore", Art::EmptiedPoreMesh(0.005f, 0.001f, {0.6f, 0.4f, 0.3f, 1}), 0},
        {"needle", Art::ToolMesh(Art::ToolHead::Needle, 0.12f, 0.0015f, {1, 0, 0, 1}), 0},
        {"applicator", Art::ToolMesh(Art::ToolHead::StripApplicator, 0.12f, 0.0015f, {1, 0, 0, 1}), 0},
        {"nozzle", Art::ToolMesh(Art::ToolHead::VacuumNozzle, 0.12f, 0.0015f, {1, 0, 0, 1}), 0},
        {"shaver", Art::ToolMesh(Art::ToolHead::ShaverHead, 0.12f, 0.0015f, {1, 0, 0, 1}), 0},
        {"prong", Art::TweezersProngMesh(0.12f, 0.0015f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.mesh);
        EXPECT_TRUE(c.mesh->IsValid());
        EXPECT_EQ(c.mesh->colors.size(), c.mesh->vertices.size()) << "shaded by its vertex colours";
        EXPECT_EQ(static_cast<int>(c.mesh->blendShapes.size()), c.shapes);
    }
    // Targets rise out of the skin along +z; tools point their working end along +y.
    EXPECT_GT(Art::PimpleMesh(0.006f, {1, 1, 1, 1})->GetBounds().Max().z, 0.0055f);
    // The tool is centred on its origin, so a length of 0.12 puts the tip at 0.06.
    EXPECT_NEAR(Art::ToolMesh(Art::ToolHead::Needle, 0.12f, 0.0015f, {1, 0, 0, 1})->GetBounds().Max().y,
                0.06f, 1e-4f);
    EXPECT_EQ(Art::LongPlugMesh(0.0014f, 0.012f)->bindposes.size(), 2u) << "still skinned to root and end";
}

class PatientArtIngameTest : public testsupport::IngameFixture {};

TEST_F(PatientArtIngameTest, TheShownSkinPosesItsFaceAndTintsTheNoseThroughTheCleanLook) {
    HeadManager& head = HeadOf();
    Head* face = head.m_skinHandler->GetHead();
    ASSERT_NE(face, nullptr);
    auto* expression = face->Object().GetComponent<Art::FaceExpression>();
    ASSERT_NE(expression, nullptr);
    EXPECT_EQ(expression->m_animator.Get(), face->m_animator.Get());
    Frames(2);
    engine::MeshRenderer* nose = head.m_noseMeshRenderer.Get();
    // Compared again after cleaning: the clean look swaps the texture but must keep the skin's
    // tone, or the nose would no longer match the face.
    EXPECT_EQ(nose->GetMaterial()->GetColor(), expression->m_tone);
    EXPECT_EQ(nose->GetMaterial()->MainTexture(), Art::NoseTexture(true));

    face->SetSate(Head::STATE::ANGRY);
    // Gives the fade time to finish, since the new state is eased in and the pose is compared with
    // its final value.
    Frames(20);
    EXPECT_FLOAT_EQ(expression->CurrentPose().browTilt, Art::FaceExpression::PoseFor("ANGRY").browTilt);

    // Cleaning must change two things: the nose gets its clean texture and the face settles into
    // the FUN pose.
    manager->m_characterHandler->m_character->Clean();
    Frames(20);
    EXPECT_EQ(nose->GetMaterial()->MainTexture(), head.m_cleanNoseTex);
    EXPECT_EQ(head.m_cleanNoseTex, Art::NoseTexture(false));
    EXPECT_EQ(nose->GetMaterial()->GetColor(), expression->m_tone);
    EXPECT_FLOAT_EQ(expression->CurrentPose().smile, Art::FaceExpression::PoseFor("FUN").smile);
}

}  // namespace
