/*
 * Checks three kinds of skin target on scene objects built in code: a plug that sinks back, a tuft
 * of hair pieces and a plug that stretches through blend shapes. The fixture's makers assemble a
 * small hierarchy. A test then runs SetUp, feeds progress through AddDelta or ends with SetFinish,
 * and reads transforms, blend weights, physics components and active flags. Physics bodies appear
 * at SetFinish, so the falling checks read the start state right after it and only then step
 * frames.
 */
#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "tasks/Blackheads.h"
#include "tasks/HairAcne.h"
#include "tasks/LongBlackheads.h"

#include <engine/core/Engine.h>
#include <engine/core/Random.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/physics/Collider.h>
#include <engine/physics/Rigidbody.h>
#include <engine/render/Mesh.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using engine::SceneObject;
using engine::Vector3;

namespace {

// A small closed mesh, so that a convex collider can be built from it.
engine::MeshPtr PieceMesh(int blendShapes = 0) {
    auto mesh = std::make_shared<engine::Mesh>();
    // Four corners that do not share a plane, about a centimetre apart, give the mesh a volume.
    mesh->vertices = {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {0, 0, 0.01f}};
    mesh->triangles = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    for (int i = 0; i < blendShapes; ++i) {
        // Four offsets per shape, one for each vertex above; a change to the vertex count has to
        // be repeated here.
        mesh->blendShapes.push_back(
            {"Shape" + std::to_string(i), std::vector<Vector3>(4, Vector3(0.001f)), {}});
    }
    mesh->RecalculateBounds();
    return mesh;
}

// Every frame after the sequences have run, checks that each watched piece is on exactly while its body
// is above the fall-off height.
class FallOffProbe : public engine::Component {
public:
    // Borrowed pointers, still read after a piece has been switched off.
    std::vector<engine::Rigidbody*> bodies;
    int mismatches = 0;
    int framesBelow = 0;  // frames seen with some piece at or under the height

protected:
    void LateUpdate() override {
        for (engine::Rigidbody* body : bodies) {
            const bool above = body->Position().y > HairAcne::FALL_OFF_HEIGHT;
            // Counts per body, so two pieces below in the same frame add two. The test relies only
            // on the total being above zero.
            if (!above) ++framesBelow;
            if (body->Object().ActiveSelf() != above) ++mismatches;
        }
    }
};

// Makers for the targets under test. They wire up parts but leave SetUp to the test, which can
// therefore spoil the state first and see whether SetUp repairs it.
class BlackheadsHairTest : public testsupport::EngineTest {
protected:
    template <class T> T* MakeTarget(bool withAfter) {
        SceneObject* obj = SceneObject::Create("Target");
        T* acne = obj->AddComponent<T>();
        if (withAfter) acne->m_finalObj = SceneObject::Create("After", &obj->GetTransform());
        return acne;
    }

    // Builds a new mesh on every call, so comparing a collider's mesh with the filter's also tells
    // one piece from another.
    static engine::MeshFilter* AddMesh(SceneObject* obj) {
        auto* filter = obj->AddComponent<engine::MeshFilter>();
        filter->SetSharedMesh(PieceMesh());
        return filter;
    }

    // The mesh hangs below the holder, so moving the holder with progress carries the plug along
    // while the target stays put.
    Blackheads* MakeBlackhead() {
        auto* blackhead = MakeTarget<Blackheads>(true);
        blackhead->m_holder = &SceneObject::Create("Plug", &blackhead->GetTransform())->GetTransform();
        blackhead->m_meshFilter = AddMesh(SceneObject::Create("PlugMesh", blackhead->m_holder));
        return blackhead;
    }

    // Nests target, holder, tuft and pieces: progress moves the holder, while the roll given at
    // SetUp sits on the tuft, so the two can be checked apart.
    HairAcne* MakeHair(int pieces) {
        auto* hair = MakeTarget<HairAcne>(false);
        hair->m_holder = &SceneObject::Create("Holder", &hair->GetTransform())->GetTransform();
        hair->m_hairHolder = &SceneObject::Create("Tuft", hair->m_holder)->GetTransform();
        for (int i = 0; i < pieces; ++i) {
            SceneObject* piece = SceneObject::Create("Hair" + std::to_string(i), hair->m_hairHolder);
            hair->m_meshFilters.push_back(AddMesh(piece));
        }
        return hair;
    }

    LongBlackheads* MakeLongPlug() {
        auto* plug = MakeTarget<LongBlackheads>(true);
        SceneObject* skin = SceneObject::Create("Skin", &plug->GetTransform());
        plug->m_skinnedMeshRenderer = skin->AddComponent<engine::SkinnedMeshRenderer>();
        plug->m_skinnedMeshRenderer->SetSharedMesh(PieceMesh(3));
        return plug;
    }
};

TEST_F(BlackheadsHairTest, EachKindProgressesAtItsSpeedAndShowsItOnItsMovingPart) {
    Blackheads* blackhead = MakeBlackhead();
    HairAcne* hair = MakeHair(1);
    LongBlackheads* plug = MakeLongPlug();
    struct Step {
        float delta;
        float factor;
        bool done;
        float look;  // what the target shows for that progress
    };
    struct Case {
        const char* kind;
        AcneEntity* target;
        std::function<float()> look;
        std::vector<Step> steps;
    };
    // The factors imply a speed per kind: 0.5 delta giving 0.25 is a speed of 0.5 for the
    // blackhead, and 0.25 giving 0.5 is a speed of 2 for hair. The look scales with the factor,
    // for example -0.1 * 0.25 = -0.025. The long plug's last step would reach 0.75 + 0.5 = 1.25
    // and is held at 1.
    const Case cases[] = {
        {"blackhead plug sinks back",
         blackhead,
         [&] { return blackhead->m_holder->LocalPosition().z; },
         {{0.5f, 0.25f, false, -0.025f}, {1.5f, 1, true, -0.1f}}},
        {"hair tuft rises",
         hair,
         [&] { return hair->m_holder->LocalPosition().z; },
         {{0.25f, 0.5f, false, 0.00975f}, {0.25f, 1, true, 0.0195f}}},
        {"long plug stretches",
         plug,
         [&] { return plug->m_skinnedMeshRenderer->GetBlendShapeWeight(2); },
         {{1, 0.5f, false, 50}, {0.5f, 0.75f, false, 75}, {1, 1, true, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        c.target->SetUp();
        for (const Step& step : c.steps) {
            // Steps of one case build on each other, so their order matters; the return value
            // tells whether progress is complete.
            EXPECT_EQ(c.target->AddDelta(step.delta), step.done);
            EXPECT_FLOAT_EQ(c.target->GetCurrFactor(), step.factor);
            EXPECT_NEAR(c.look(), step.look, 1e-5f);
        }
    }
    EXPECT_EQ(blackhead->m_holder->LocalPosition().x, 0);
    EXPECT_EQ(hair->m_holder->LocalPosition().y, 0);
    // The table reads shape 2 only; this confirms that the other two shapes were driven to the
    // full weight as well.
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(plug->m_skinnedMeshRenderer->GetBlendShapeWeight(i), 100);
}

TEST_F(BlackheadsHairTest, ABlackheadShowsItsEmptiedPoreFromSetUpAndDropsItsPlugAtRemoval) {
    Blackheads* blackhead = MakeBlackhead();
    blackhead->m_finalObj->SetActive(false);
    // A quarter turn about y points the mesh's forward along world x while the target's own stays
    // on z, so GetDir reveals which of the two it uses.
    blackhead->m_meshFilter->GetTransform().SetEulerAngles({0, 90, 0});
    blackhead->SetUp();
    EXPECT_TRUE(blackhead->m_finalObj->ActiveSelf());
    const Vector3 dir = blackhead->GetDir();
    EXPECT_NEAR(dir.x, 1, 1e-5f) << "the plug mesh's forward, not the target's";
    EXPECT_NEAR(dir.z, 0, 1e-5f);

    blackhead->AddDelta(10);
    blackhead->SetFinish();
    blackhead->SetFinish();  // a second removal adds no second body
    SceneObject& plugObj = blackhead->m_meshFilter->Object();
    auto* collider = plugObj.GetComponent<engine::MeshCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->Convex());
    EXPECT_EQ(collider->SharedMesh(), blackhead->m_meshFilter->SharedMesh());
    ASSERT_EQ(plugObj.GetComponents<engine::Rigidbody>().size(), 1u);
    EXPECT_TRUE(plugObj.GetComponent<engine::Rigidbody>()->UseGravity());
    const float startY = plugObj.GetTransform().Position().y;
    // Half a second at 1/60 s a frame. Under a gravity of 9.81 a free fall covers about 1.2 in
    // that time, well past the 0.5 asked for.
    Frames(30);
    EXPECT_LT(plugObj.GetTransform().Position().y, startY - 0.5f) << "the loose plug falls";
}

TEST_F(BlackheadsHairTest, ABlackheadIsWithinReachUpToATenthUntilItIsGlued) {
    Blackheads* blackhead = MakeBlackhead();
    engine::Transform* marker = &SceneObject::Create("Marker")->GetTransform();
    struct Case {
        Vector3 markerPos;
        bool attached;
        bool reach;
    };
    // The limit is inclusive and measured in a straight line: (0.08, 0.08, 0) is within 0.1 on
    // each axis but about 0.113 away, so it is out of reach. An attached blackhead is out of reach
    // even at distance zero.
    const Case cases[] = {
        {{0, 0, 0}, false, true},        {{0.1f, 0, 0}, false, true},       {{0, 0, -0.1f}, false, true},
        {{0.1001f, 0, 0}, false, false}, {{0.08f, 0.08f, 0}, false, false}, {{0, 0, 0}, true, false},
        {{5, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.markerPos.x << ", " << c.markerPos.y << ", " << c.markerPos.z
                                        << (c.attached ? " attached" : ""));
        // One blackhead serves all cases, so the flag left by an earlier attached case must be
        // cleared.
        blackhead->m_isAttached = false;
        if (c.attached) blackhead->SetAttach();
        marker->SetPosition(c.markerPos);
        EXPECT_EQ(blackhead->CheckAttack(marker), c.reach);
    }
    // Needs a new blackhead: the shared one ends the loop attached and would answer false whatever
    // the marker.
    EXPECT_FALSE(MakeBlackhead()->CheckAttack(nullptr));
}

TEST_F(BlackheadsHairTest, HairPiecesFlyOffAlongTheTuftAndEachSwitchesOffTheFrameItDropsBelowTwo) {
    // The launch has a random part; a fixed seed makes the run repeatable.
    engine::Random::Seed(7);
    HairAcne* hair = MakeHair(3);
    // Starts the tuft low, so that two of the pieces cross the fall-off height within the frames
    // run below.
    hair->GetTransform().SetPosition({0, -1.9f, 0});
    hair->m_holder->SetEulerAngles({0, 90, 0});  // forward along world x
    hair->SetUp();
    // One second of falling takes roughly 4.9 off this height under a gravity of 9.81, leaving the
    // piece near zero at the last check.
    hair->m_meshFilters[2]->GetTransform().SetPosition({0, 5, 0});  // far above: stays on
    const Vector3 roll = hair->m_hairHolder->LocalEulerAngles();
    EXPECT_EQ(roll.x, 0);
    EXPECT_EQ(roll.y, 0);

    EXPECT_TRUE(hair->AddDelta(0.5f));
    hair->SetFinish();
    // Created after SetFinish because the bodies it watches do not exist earlier.
    auto* probe = SceneObject::Create("Probe")->AddComponent<FallOffProbe>();
    const Vector3 forward = hair->m_holder->Forward();
    for (engine::MeshFilter* piece : hair->m_meshFilters) {
        SCOPED_TRACE(piece->Name());
        auto* collider = piece->Object().GetComponent<engine::MeshCollider>();
        ASSERT_NE(collider, nullptr);
        EXPECT_TRUE(collider->Convex());
        EXPECT_EQ(collider->SharedMesh(), piece->SharedMesh());
        auto* body = piece->Object().GetComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->UseGravity());
        const Vector3 v = body->Velocity();
        EXPECT_LE(glm::length(v), HairAcne::PIECE_SPEED + 1e-5f);
        // A zero cross product means parallel, so this accepts a launch either way along the axis;
        // the length check above bounds the speed.
        EXPECT_NEAR(glm::length(glm::cross(v, forward)), 0, 1e-5f) << "launched along the tuft";
        const Vector3 spin = body->AngularVelocity();
        // PIECE_SPIN is in degrees and the body's spin in radians, hence the conversion.
        EXPECT_LE(glm::length(spin), glm::radians(HairAcne::PIECE_SPIN) + 1e-4f) << "a turn a second at most";
        EXPECT_NEAR(glm::length(glm::cross(spin, forward)), 0, 1e-4f) << "spinning about the tuft";
        probe->bodies.push_back(body);
    }

    Frames(60);
    // Without this, zero mismatches could simply mean that no piece ever got low enough to be
    // tested.
    EXPECT_GT(probe->framesBelow, 0);
    EXPECT_EQ(probe->mismatches, 0);
    EXPECT_FALSE(hair->m_meshFilters[0]->Object().ActiveSelf());
    EXPECT_FALSE(hair->m_meshFilters[1]->Object().ActiveSelf());
    EXPECT_TRUE(hair->m_meshFilters[2]->Object().ActiveSelf()) << "still falling from high up";
}

TEST_F(BlackheadsHairTest, ALongPlugIsFreshAfterSetUpAndGoneAfterRemoval) {
    LongBlackheads* plug = MakeLongPlug();
    // Puts the weights, the renderer's object and the after object in the opposite of the fresh
    // state, so SetUp has to reset all three.
    plug->SetBlendShape(70);
    plug->m_skinnedMeshRenderer->Object().SetActive(false);
    plug->m_finalObj->SetActive(true);

    plug->SetUp();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plug->m_skinnedMeshRenderer->GetBlendShapeWeight(i), 0);
    EXPECT_TRUE(plug->m_skinnedMeshRenderer->Object().ActiveSelf());
    EXPECT_FALSE(plug->m_finalObj->ActiveSelf());

    // Called with no progress made: the swap to the after object does not wait for a complete
    // factor.
    plug->SetFinish();
    EXPECT_FALSE(plug->m_skinnedMeshRenderer->Object().ActiveSelf());
    EXPECT_TRUE(plug->m_finalObj->ActiveSelf());
}

}  // namespace
