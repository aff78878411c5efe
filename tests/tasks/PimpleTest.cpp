/*
 * Checks the shared behaviour of skin targets and what three pimple kinds add to it. Targets are
 * built in code, then taken through SetUp, AddDelta and SetFinish, with a fake catcher standing in
 * for the tool that receives removed pieces. That catcher is reached through a static pointer,
 * which the fixture clears after each test. The shrink after a level is driven separately: a
 * helper component calls UpdateHide every frame and records times, which the tests compare with
 * each target's m_hideTimer.
 */
#include "effects/CombineEffect.h"
#include "gameplay/AcneEntity.h"
#include "support/EngineFixture.h"
#include "tasks/MinorAcne.h"
#include "tasks/MinorAcne2.h"
#include "tasks/Nobules.h"

#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/fx/ParticleSystem.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Animator.h>
#include <engine/render/Mesh.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using engine::SceneObject;
using engine::Vector3;

// Stands in for the vacuum stick: hands out its material and remembers what it was given.
class FakeCatcher : public MinorAcne::PieceCatcher {
public:
    // Returns the same shared pointer each time, so a test can tell by comparison that a collider
    // got exactly this material.
    engine::PhysicsMaterialPtr GetPhysicMat() const override { return m_material; }
    void Attach(engine::Rigidbody* body) override { m_bodies.push_back(body); }

    engine::PhysicsMaterialPtr m_material = engine::MakePhysicsMaterial(0.1f, 0.1f, 0.5f);
    // Kept in the order of the calls, which the animated pimple's test depends on.
    std::vector<engine::Rigidbody*> m_bodies;
};

// Runs the after-level shrink of some targets every frame and notes when each started to shrink.
class HideDriver : public engine::Component {
public:
    std::vector<AcneEntity*> m_targets;
    // Runs parallel to m_targets, as does m_goneTime; -1 means not seen yet.
    std::vector<float> m_firstShrinkTime;
    std::vector<float> m_goneTime;

protected:
    void Update() override {
        // Done here rather than at creation because tests assign the targets later. Resizing keeps
        // times already noted and fills only new slots with -1.
        m_firstShrinkTime.resize(m_targets.size(), -1);
        m_goneTime.resize(m_targets.size(), -1);
        for (size_t i = 0; i < m_targets.size(); ++i) {
            AcneEntity* acne = m_targets[i];
            // Read before UpdateHide, which may switch the target off; comparing before and after
            // catches the one frame in which it vanishes.
            const bool wasOn = acne->Object().ActiveSelf();
            acne->UpdateHide();
            const float now = engine::Time::GameTime();
            // Detects shrinking by an x scale below 1, which marks the start only for after
            // objects that begin at scale 1. One that begins at 2 would be noted past its halfway
            // point.
            if (m_firstShrinkTime[i] < 0 && acne->m_finalObj &&
                acne->m_finalObj->GetTransform().LocalScale().x < 1)
                m_firstShrinkTime[i] = now;
            if (wasOn && !acne->Object().ActiveSelf()) m_goneTime[i] = now;
        }
    }
};

class PimpleTest : public testsupport::EngineTest {
protected:
    // Tests point the static catcher at an object on their own stack; clearing it keeps the next
    // test from using a dead pointer.
    ~PimpleTest() override { MinorAcne::m_pieceCatcher = nullptr; }

    // Without the after object m_finalObj is left unassigned, which lets tests cover targets that
    // have nothing to show once removed.
    template <class T> T* MakeTarget(bool withAfter) {
        SceneObject* obj = SceneObject::Create("Pimple");
        T* acne = obj->AddComponent<T>();
        if (withAfter) acne->m_finalObj = SceneObject::Create("After", &obj->GetTransform());
        return acne;
    }

    // A single flat triangle is enough here, as it only has to carry blend shapes; each shape
    // holds three offsets, one per vertex.
    static engine::MeshPtr BumpMesh(int shapes) {
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->triangles = {0, 1, 2};
        for (int i = 0; i < shapes; ++i) {
            mesh->blendShapes.push_back(
                {"Grow" + std::to_string(i), std::vector<Vector3>(3, Vector3(0, 0, 0.01f)), {}});
        }
        mesh->RecalculateBounds();
        return mesh;
    }
};

TEST_F(PimpleTest, ProgressGrowsWithTheKindsSpeedAndStaysWithinZeroAndOne) {
    struct Step {
        float delta;
        float factor;
        bool done;
    };
    struct Case {
        const char* kind;
        AcneEntity* target;
        std::vector<Step> steps;
    };
    // Progress is delta times the kind's speed, held between 0 and 1. The base target gains 0.5 *
    // 0.5 = 0.25, then 10 takes it to the upper limit, and -1 stops at 0. Both pimple kinds run at
    // 4: 0.1 gives 0.4, and a further 0.15 adds 0.6 to land on 1. No holder, animator or mesh is
    // assigned, so progress must work without them.
    const Case cases[] = {
        {"base", MakeTarget<AcneEntity>(false), {{0.5f, 0.25f, false}, {10, 1, true}, {0.1f, 1, true}}},
        {"base, backwards", MakeTarget<AcneEntity>(false), {{-1, 0, false}}},
        {"small pimple", MakeTarget<MinorAcne>(false), {{0.1f, 0.4f, false}, {0.15f, 1, true}}},
        {"animated pimple", MakeTarget<MinorAcne2>(false), {{0.1f, 0.4f, false}, {0.2f, 1, true}}},
        {"bump", MakeTarget<Nobules>(false), {{1, 0.5f, false}, {1, 1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        c.target->SetUp();
        for (const Step& step : c.steps) {
            EXPECT_EQ(c.target->AddDelta(step.delta), step.done);
            EXPECT_FLOAT_EQ(c.target->GetCurrFactor(), step.factor);
        }
    }
}

TEST_F(PimpleTest, SetUpFreshensATargetAndFinishShowsItsAfterObjectAndEffect) {
    AcneEntity* acne = MakeTarget<AcneEntity>(true);
    SceneObject* effectObj = SceneObject::Create("Effect");
    SceneObject::Create("Sparks", &effectObj->GetTransform())->AddComponent<engine::ParticleSystem>();
    auto* effect = effectObj->AddComponent<CombineEffect>();
    effect->OnValidate();
    acne->m_finishEffect = effect;
    // Leaves the target half used, with progress and a selection, so the checks after SetUp prove
    // a real reset.
    acne->m_currFactor = 0.6f;
    acne->SetSelected();

    acne->SetUp();
    EXPECT_EQ(acne->GetCurrFactor(), 0);
    EXPECT_FALSE(acne->IsSelected());
    EXPECT_FALSE(acne->m_finalObj->ActiveSelf());
    EXPECT_FALSE(effect->IsPlaying());

    // No frame runs before the checks, so the after object and the effect have to start within the
    // call itself.
    acne->SetFinish();
    EXPECT_TRUE(acne->m_finalObj->ActiveSelf());
    EXPECT_TRUE(effect->IsPlaying());
}

TEST_F(PimpleTest, ASmallPimplesHeadRisesWithProgress) {
    auto* acne = MakeTarget<MinorAcne>(false);
    acne->m_holder = &SceneObject::Create("Head", &acne->GetTransform())->GetTransform();
    acne->SetUp();

    acne->AddDelta(0.1f);
    // A delta of 0.1 is a progress of 0.4, and 0.4 * 0.0195 = 0.0078, which fits a rise in
    // proportion to progress.
    EXPECT_NEAR(acne->m_holder->LocalPosition().z, 0.0078f, 1e-6f);
    EXPECT_EQ(acne->m_holder->LocalPosition().x, 0);
    // Overshoots on purpose: the head must stop at MAX_DEPTH because the factor is capped.
    acne->AddDelta(1);
    EXPECT_NEAR(acne->m_holder->LocalPosition().z, MinorAcne::MAX_DEPTH, 1e-6f);
}

TEST_F(PimpleTest, ARemovedSmallPimpleBecomesAFloatingPieceHandedToTheStick) {
    FakeCatcher catcher;
    MinorAcne::m_pieceCatcher = &catcher;
    auto* acne = MakeTarget<MinorAcne>(false);
    SceneObject* meshObj = SceneObject::Create("Mesh", &acne->GetTransform());
    acne->m_meshFilter = meshObj->AddComponent<engine::MeshFilter>();
    meshObj->GetTransform().SetPosition({0, 1, 0});
    acne->SetUp();
    acne->AddDelta(1);

    acne->SetFinish();

    auto* capsule = meshObj->GetComponent<engine::CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->Direction(), 2);
    EXPECT_FLOAT_EQ(capsule->Radius(), 0.007f);
    EXPECT_FLOAT_EQ(capsule->Height(), 0.06f);
    EXPECT_EQ(capsule->SharedMaterial(), catcher.m_material);
    auto* body = meshObj->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // Comparing the whole list also rules out a second body or the same one being handed over
    // twice.
    EXPECT_EQ(catcher.m_bodies, std::vector<engine::Rigidbody*>{body});

    // The fake catcher only records the body, so nothing holds the piece up; with gravity on it
    // would drop by about a metre in this half second.
    Frames(30);
    EXPECT_NEAR(meshObj->GetTransform().Position().y, 1, 1e-4f) << "gravity does not pull the piece";
}

TEST_F(PimpleTest, WithoutAStickOrAMeshTheRemovalStillCompletes) {
    auto* loose = MakeTarget<MinorAcne>(true);
    SceneObject* meshObj = SceneObject::Create("Mesh", &loose->GetTransform());
    loose->m_meshFilter = meshObj->AddComponent<engine::MeshFilter>();
    // With no catcher set, the piece still gets its body and capsule, and only the physics
    // material stays null.
    loose->SetFinish();
    EXPECT_TRUE(loose->m_finalObj->ActiveSelf());
    ASSERT_NE(meshObj->GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_EQ(meshObj->GetComponent<engine::CapsuleCollider>()->SharedMaterial(), nullptr);

    auto* bare = MakeTarget<MinorAcne>(true);
    // With no mesh there is nothing to turn into a piece: the after object still appears and no
    // body is added anywhere below the target.
    bare->SetFinish();
    EXPECT_TRUE(bare->m_finalObj->ActiveSelf());
    EXPECT_EQ(bare->Object().GetComponentInChildren<engine::Rigidbody>(), nullptr);
}

TEST_F(PimpleTest, AnAnimatedPimpleBlendsWithProgressAndLosesItsHolderAtRemoval) {
    FakeCatcher catcher;
    MinorAcne::m_pieceCatcher = &catcher;
    auto* acne = MakeTarget<MinorAcne2>(false);
    acne->m_animator = acne->Object().AddComponent<engine::Animator>();
    SceneObject* holder = SceneObject::Create("Holder", &acne->GetTransform());
    acne->m_holder = &holder->GetTransform();
    SceneObject* meshObj = SceneObject::Create("Mesh", &acne->GetTransform());
    acne->m_meshFilter = meshObj->AddComponent<engine::MeshFilter>();

    acne->SetUp();
    // The blend starts at 0.2 and covers the remaining 0.8 with progress: a delta of 0.125 is a
    // factor of 0.5, giving 0.2 + 0.8 * 0.5 = 0.6, and full progress gives 1.
    EXPECT_FLOAT_EQ(acne->m_animator->GetFloat("Blend"), 0.2f);
    acne->AddDelta(0.125f);
    EXPECT_FLOAT_EQ(acne->m_animator->GetFloat("Blend"), 0.6f);
    EXPECT_TRUE(acne->AddDelta(1));
    EXPECT_FLOAT_EQ(acne->m_animator->GetFloat("Blend"), 1.0f);
    EXPECT_EQ(acne->m_holder->LocalPosition(), Vector3(0)) << "the blend replaces the rising head";

    acne->SetFinish();
    // The holder becomes a loose piece of its own, with its own capsule dimensions and a centre
    // shifted along z.
    auto* holderCapsule = holder->GetComponent<engine::CapsuleCollider>();
    ASSERT_NE(holderCapsule, nullptr);
    EXPECT_EQ(holderCapsule->Direction(), 2);
    EXPECT_FLOAT_EQ(holderCapsule->Radius(), 0.005f);
    EXPECT_FLOAT_EQ(holderCapsule->Height(), 0.03f);
    EXPECT_FLOAT_EQ(holderCapsule->Center().z, 0.02578515f);
    EXPECT_EQ(holderCapsule->SharedMaterial(), catcher.m_material);
    // Must stop the test on failure, since the next lines index the list. The mesh's body is
    // handed over first and the holder's second.
    ASSERT_EQ(catcher.m_bodies.size(), 2u);
    EXPECT_EQ(catcher.m_bodies[0], meshObj->GetComponent<engine::Rigidbody>());
    EXPECT_EQ(catcher.m_bodies[1], holder->GetComponent<engine::Rigidbody>());
}

TEST_F(PimpleTest, ABumpsShapesFollowProgressAndItsMeshGoesAtRemoval) {
    auto* bump = MakeTarget<Nobules>(true);
    SceneObject* skinObj = SceneObject::Create("Skin", &bump->GetTransform());
    bump->m_skinnedMeshRenderer = skinObj->AddComponent<engine::SkinnedMeshRenderer>();
    bump->m_skinnedMeshRenderer->SetSharedMesh(BumpMesh(3));
    // Grown shapes and a hidden skin imitate a bump that was already used, which SetUp has to
    // undo.
    bump->SetBlendShape(80);
    skinObj->SetActive(false);

    bump->SetUp();
    EXPECT_TRUE(skinObj->ActiveSelf());
    EXPECT_FALSE(bump->m_finalObj->ActiveSelf());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bump->m_skinnedMeshRenderer->GetBlendShapeWeight(i), 0);

    bump->SetSelected();
    EXPECT_TRUE(bump->IsSelected());
    // At a speed of 0.5 a delta of 1 is half progress, so each of the three shapes shows a weight
    // of 50; the second delta of 1 completes it.
    EXPECT_FALSE(bump->AddDelta(1));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(bump->m_skinnedMeshRenderer->GetBlendShapeWeight(i), 50);
    }
    bump->UnSelected();
    EXPECT_FALSE(bump->IsSelected());

    EXPECT_TRUE(bump->AddDelta(1));
    bump->SetFinish();
    EXPECT_FALSE(skinObj->ActiveSelf());
    EXPECT_TRUE(bump->m_finalObj->ActiveSelf());
}

TEST_F(PimpleTest, AfterTheLevelAfterObjectsShrinkOneAfterAnotherAndTheirTargetsVanish) {
    // The hide delays are random; the seed fixes them, so that the two compared below differ on
    // every run. The generator is reseeded at the end of the test.
    engine::Random::Seed(3);
    auto* driver = SceneObject::Create("Driver")->AddComponent<HideDriver>();
    AcneEntity* first = MakeTarget<AcneEntity>(true);
    AcneEntity* second = MakeTarget<AcneEntity>(true);
    second->m_finalObj->SetActive(false);  // never removed: keeps its look, then vanishes at once
    AcneEntity* noAfter = MakeTarget<AcneEntity>(false);
    AcneEntity* switchedOff = MakeTarget<AcneEntity>(true);
    switchedOff->Object().SetActive(false);
    // Assigned before the first frame, so the targets all meet UpdateHide for the first time in
    // the same frame.
    driver->m_targets = {first, second, noAfter, switchedOff};

    // The first UpdateHide picks the delay: m_hideTimer becomes a game time between 0.15 and 0.5 s
    // ahead, with a small allowance for rounding.
    Frames(1);
    const float start = engine::Time::GameTime();
    for (AcneEntity* acne : {first, second}) {
        EXPECT_GE(acne->m_hideTimer - start, 0.15f - 1e-4f);
        EXPECT_LE(acne->m_hideTimer - start, 0.5f + 1e-4f);
    }
    EXPECT_NE(first->m_hideTimer, second->m_hideTimer);

    // The longest case is a delay of 0.5 s plus a shrink of 1 s, which ends at 1.5 s.
    Frames(100);  // 1.67 s: every shrink is over

    for (AcneEntity* acne : {first, second}) {
        const size_t i = acne == first ? 0 : 1;
        SCOPED_TRACE(i);
        EXPECT_FALSE(acne->Object().ActiveSelf());
        EXPECT_GE(driver->m_goneTime[i], acne->m_hideTimer + 1);
        // Vanishing can only be noticed on a frame, so the time may lie up to one frame after the
        // end of the one-second shrink.
        EXPECT_LT(driver->m_goneTime[i], acne->m_hideTimer + 1 + testsupport::FRAME + 1e-4f);
    }
    EXPECT_GE(driver->m_firstShrinkTime[0], first->m_hideTimer);
    EXPECT_LT(driver->m_firstShrinkTime[0], first->m_hideTimer + testsupport::FRAME + 1e-4f);
    EXPECT_TRUE(noAfter->Object().ActiveSelf());
    // A target that is already off is passed over: its timer keeps the value -1 and its after
    // object keeps its full scale.
    EXPECT_EQ(switchedOff->m_hideTimer, -1);
    EXPECT_EQ(switchedOff->m_finalObj->GetTransform().LocalScale(), Vector3(1));
    engine::Random::Reseed();
}

TEST_F(PimpleTest, HalfwayThroughItsShrinkAnAfterObjectIsHalfItsSize) {
    AcneEntity* acne = MakeTarget<AcneEntity>(true);
    // Three different sizes show that the shrink scales the object's own size rather than starting
    // from 1.
    acne->m_finalObj->GetTransform().SetLocalScale({2, 4, 6});
    auto* driver = SceneObject::Create("Driver")->AddComponent<HideDriver>();
    driver->m_targets = {acne};
    // m_hideTimer is set by the first UpdateHide, so one frame has to pass before the loop can
    // wait for it.
    Frames(1);
    while (engine::Time::GameTime() < acne->m_hideTimer + 0.5f) Frames(1);
    // The loop can stop up to a frame late, so x and z are checked against the real elapsed time:
    // at t = 0.51 they are 0.98 and 2.94.
    const float t = engine::Time::GameTime() - acne->m_hideTimer;
    const Vector3 scale = acne->m_finalObj->GetTransform().LocalScale();
    EXPECT_NEAR(scale.x, 2 * (1 - t), 1e-4f);
    EXPECT_NEAR(scale.z, 6 * (1 - t), 1e-4f);
    // Compared with exactly half of 4, so the tolerance allows for the late frame, in which y
    // shrinks by a further 4 * FRAME at most.
    EXPECT_NEAR(scale.y, 2, 4 * testsupport::FRAME + 1e-3f);
}

}  // namespace
