/*
 * These tests join rigid bodies with hinge joints, let the simulation run frame by frame, and
 * check where the bodies end up. Most use a small dynamic ball that falls as soon as nothing holds
 * it, so its height shows whether a joint works. The joint is tied either to the world or to a
 * kinematic grip, and it belongs to the object whose component it is, with the other body set as
 * the connected one. Cases in a loop share one physics world, so each destroys its objects and
 * runs another frame before the next begins.
 */
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/Time.h>
#include <engine/physics/Collider.h>
#include <engine/physics/HingeJoint.h>
#include <engine/physics/Physics.h>
#include <engine/physics/Rigidbody.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace engine;
using testsupport::EngineTest;

namespace {

// The degrees a rotation turns about a unit axis, in the sense of math::AngleAxis.
float TurnAbout(Quaternion rotation, Vector3 axis) {
    const float along = glm::dot(Vector3(rotation.x, rotation.y, rotation.z), axis);
    // A unit quaternion holds the axis times the sine of half the angle, and its cosine in w, so
    // doubling the arc tangent gives the turn: 0.707 and 0.707 give 45, hence 90 degrees. The
    // negated quaternion is the same rotation but gives -270, which DeltaAngle folds back to 90.
    return math::DeltaAngle(0, glm::degrees(2.0f * std::atan2(along, rotation.w)));
}

// The fixture's helpers place an object before they add its components, so a body begins at the
// given position.
class PhysicsJointTest : public EngineTest {
protected:
    // A small dynamic ball.
    Rigidbody* Ball(const std::string& name, Vector3 position) {
        SceneObject* object = CreateObject(name);
        object->GetTransform().SetPosition(position);
        object->AddComponent<SphereCollider>()->SetRadius(0.05f);
        return object->AddComponent<Rigidbody>();
    }

    // A kinematic body without colliders, as a tool's grip point carries.
    Rigidbody* Grip(Vector3 position) {
        SceneObject* object = CreateObject("grip");
        object->GetTransform().SetPosition(position);
        auto* body = object->AddComponent<Rigidbody>();
        // Kinematic bodies are not moved by gravity or by the joint, so the grip stays where the
        // test puts it.
        body->SetIsKinematic(true);
        return body;
    }

    // The tweezers' way of taking hold: the body goes to the grip, then the grip is hinged to it.
    HingeJoint* TakeHold(Rigidbody& grip, Rigidbody& body) {
        // The move must come first: the connected anchor is worked out from where the two bodies
        // are when they are joined, so the ball ends up held at its centre.
        body.SetPosition(grip.GetTransform().Position());
        auto* joint = grip.Object().AddComponent<HingeJoint>();
        joint->SetConnectedBody(&body);
        return joint;
    }
};

}  // namespace

TEST_F(PhysicsJointTest, AHingeToTheWorldSwingsItsBodyOnACircleAcrossItsLocalAxis) {
    struct Case {
        const char* what;
        Vector3 euler;      // the body's starting rotation
        Vector3 localAxis;  // chosen so that the world axis lies along z
    };
    const Case cases[] = {{"unturned body, axis z", {0, 0, 0}, {0, 0, 1}},
                          {"body turned about y, axis x", {0, 90, 0}, {1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigidbody* body = Ball("bob", {1, 0, 0});
        Transform& t = body->GetTransform();
        t.SetRotation(math::Euler(c.euler));
        auto* joint = body->Object().AddComponent<HingeJoint>();
        // The world origin is converted into the body's space after the rotation is set; with the
        // order swapped the hinge would sit elsewhere for the turned body.
        joint->SetAnchor(t.InverseTransformPoint({0, 0, 0}));
        joint->SetAxis(c.localAxis);
        const Vector3 worldAxis = math::Normalized(t.TransformDirection(c.localAxis));
        ASSERT_TRUE(joint->IsHolding());
        // Without a connected body the connected anchor is in world space, so it has to be the
        // origin.
        EXPECT_LT(glm::length(joint->ConnectedAnchor()), 1e-5f);  // the world point under the anchor

        float lowest = 0, worstRadius = 0, worstOffAxis = 0;
        // The ball starts level with the hinge at distance 1. A free swing from there reaches the
        // bottom after about 0.6 s, well within these 90 frames.
        for (int i = 0; i < 90; ++i) {
            Frames(1);
            const Vector3 p = t.Position();
            lowest = std::min(lowest, p.y);
            worstRadius = std::max(worstRadius, std::abs(glm::length(p) - 1.0f));
            // Movement along the axis would mean that the ball leaves the plane of its circle. The
            // absolute value makes the check indifferent to which way along z the axis points.
            worstOffAxis = std::max(worstOffAxis, std::abs(glm::dot(p, worldAxis)));
        }
        EXPECT_LT(lowest, -0.9f);  // it swung down through the bottom
        EXPECT_LT(worstRadius, 0.02f);
        EXPECT_LT(worstOffAxis, 0.01f);
        Destroy(&body->Object());
        Frames(1);
    }
}

TEST_F(PhysicsJointTest, LimitsKeepTheHingeAngleWithinTheirRange) {
    struct Case {
        const char* what;
        bool useLimits;
        JointLimits limits;
        float lowestAtLeast;  // the lowest angle reached may not go below this
        float lowestAtMost;   // and must reach at least this far
    };
    // Each range allows the solver about 3 degrees around the lower limit. The reversed pair has
    // the same bounds as the ordered one, so the limits must work in either order. The free case
    // only has to swing past -80, which shows that the other cases are held by their limits.
    const Case cases[] = {{"free", false, {}, -360, -80},
                          {"down to -30", true, {-30, 10}, -33, -27},
                          {"reversed range", true, {10, -30}, -33, -27},
                          {"locked", true, {0, 0}, -3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigidbody* body = Ball("bob", {1, 0, 0});
        auto* joint = body->Object().AddComponent<HingeJoint>();
        // Seen from the ball at x = 1, this is the world origin, so the arm is one unit long and
        // starts out level.
        joint->SetAnchor({-1, 0, 0});
        joint->SetAxis({0, 0, 1});
        joint->SetLimits(c.limits);
        joint->SetUseLimits(c.useLimits);
        float lowest = 0;
        for (int i = 0; i < 60; ++i) {
            Frames(1);
            // Falling from the +x side turns the ball negatively about +z, so the lowest angle is
            // the furthest swing.
            lowest = std::min(lowest, joint->Angle());
            // The angle is the turn of this object about the axis, as its transform shows it.
            EXPECT_NEAR(math::DeltaAngle(0, joint->Angle()),
                        TurnAbout(body->GetTransform().Rotation(), {0, 0, 1}), 1.0f);
        }
        EXPECT_GE(lowest, c.lowestAtLeast);
        EXPECT_LE(lowest, c.lowestAtMost);
        Destroy(&body->Object());
        Frames(1);
    }
}

TEST_F(PhysicsJointTest, TheAutomaticConnectedAnchorHoldsTheBodyWhereItWasWhenJoined) {
    struct Case {
        const char* what;
        bool moveBodyToGrip;
        Vector3 expectedAnchor;  // in the held body's local space
    };
    // The anchor is the grip's position seen from the ball. With the ball at x = 0.3 and the grip
    // at 0 it is -0.3; once the ball has moved onto the grip it is zero.
    const Case cases[] = {{"body moved to the grip first", true, {0, 0, 0}},
                          {"body left beside the grip", false, {-0.3f, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigidbody* grip = Grip({0, 1, 0});
        Rigidbody* body = Ball("plug end", {0.3f, 1, 0});
        if (c.moveBodyToGrip) {
            body->SetPosition({0, 1, 0});
            EXPECT_EQ(body->Position(), Vector3(0, 1, 0));  // the simulation has it there before any step
        }
        auto* joint = grip->Object().AddComponent<HingeJoint>();
        joint->SetConnectedBody(body);
        const Vector3 anchor = joint->ConnectedAnchor();
        EXPECT_LT(glm::length(anchor - c.expectedAnchor), 1e-5f);

        // The separation at the time of joining is the length the hinge has to keep: 0 in the
        // first case, 0.3 in the second.
        const Vector3 gap = body->GetTransform().Position() - grip->GetTransform().Position();
        for (int i = 0; i < 60; ++i) {  // game code drags the grip sideways by its transform
            // Sixty moves of 0.01 bring the grip to x = 0.6, which is checked below.
            grip->GetTransform().Translate({0.01f, 0, 0}, Space::World);
            Frames(1);
        }
        const Vector3 gripAt = grip->GetTransform().Position();
        EXPECT_NEAR(gripAt.x, 0.6f, 1e-4f);
        EXPECT_LT(glm::length(body->GetTransform().TransformPoint(anchor) - gripAt), 0.02f);
        // Only the distance is compared, because the ball may swing around the grip while it is
        // dragged.
        EXPECT_NEAR(glm::length(body->GetTransform().Position() - gripAt), glm::length(gap), 0.02f);
        Destroy(&grip->Object());
        Destroy(&body->Object());
        Frames(1);
    }
}

TEST_F(PhysicsJointTest, AJointKeepsHoldingWhileAHeldBodyIsRebuilt) {
    struct Case {
        const char* what;
        std::function<void(Rigidbody& held)> change;
    };
    // Each change touches the held body or its shape while the joint is in use, and the joint has
    // to carry on without being set up again.
    const Case cases[] = {
        {"a collider added", [](Rigidbody& held) { held.Object().AddComponent<BoxCollider>(); }},
        {"its scale changed", [](Rigidbody& held) { held.GetTransform().SetLocalScale(Vector3(2)); }},
        {"its body switched off and on",
         [](Rigidbody& held) {
             held.SetEnabled(false);
             held.SetEnabled(true);
         }},
        {"made kinematic and back",
         [](Rigidbody& held) {
             held.SetIsKinematic(true);
             held.SetIsKinematic(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigidbody* grip = Grip({0, 2, 0});
        Rigidbody* body = Ball("held", {0, 1, 0});
        // The ball starts one unit below the grip and is brought up to y = 2 here, which is the
        // height checked at the end.
        HingeJoint* joint = TakeHold(*grip, *body);
        Frames(10);
        c.change(*body);
        // A ball that came loose would fall several units in this second, far beyond the tolerance
        // of 0.02.
        Frames(60);
        EXPECT_TRUE(joint->IsHolding());
        EXPECT_LT(glm::length(body->GetTransform().Position() - Vector3(0, 2, 0)), 0.02f);
        Destroy(&grip->Object());
        Destroy(&body->Object());
        Frames(1);
    }
}

TEST_F(PhysicsJointTest, AJointLetsGoWhenItOrEitherBodyGoes) {
    struct Case {
        const char* what;
        std::function<void(HingeJoint& joint, Rigidbody& held)> release;
        bool atOnce;  // before the frame's destruction step, as a joint asked to go does
        bool connectedForgotten;
    };
    // Asking for the joint or its object to be destroyed, or switching the joint off, ends the
    // hold at once. Destroying either body works only when the frame carries the destruction out.
    // The joint forgets its connected body only if that body itself is gone; losing the grip's
    // body leaves the reference in place.
    const Case cases[] = {
        {"joint destroyed", [](HingeJoint& joint, Rigidbody&) { Destroy(&joint); }, true, false},
        {"joint's object destroyed", [](HingeJoint& joint, Rigidbody&) { Destroy(&joint.Object()); }, true,
         false},
        {"joint switched off", [](HingeJoint& joint, Rigidbody&) { joint.SetEnabled(false); }, true, false},
        {"grip body destroyed",
         [](HingeJoint& joint, Rigidbody&) { Destroy(joint.GetComponent<Rigidbody>()); }, false, false},
        {"held object destroyed", [](HingeJoint&, Rigidbody& held) { Destroy(&held.Object()); }, false, true},
        {"held body destroyed", [](HingeJoint&, Rigidbody& held) { Destroy(&held); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rigidbody* grip = Grip({0, 2, 0});
        Rigidbody* body = Ball("held", {0, 1, 0});
        HingeJoint* joint = TakeHold(*grip, *body);
        SphereCollider* ball = body->GetComponent<SphereCollider>();
        Frames(10);
        ASSERT_TRUE(joint->IsHolding());

        // The raw joint pointer may be dead after the frames below, whereas this reference then
        // tests false.
        const Ref<HingeJoint> alive = joint->RefAs<HingeJoint>();
        const Ref<SceneObject> gripObject = grip->Object().SelfRef();  // the release may destroy either side
        const Ref<SceneObject> heldObject = body->Object().SelfRef();
        c.release(*joint, *body);
        // Stepping physics directly leaves the frame's destruction step undone, so the joint can
        // still be asked here even when it is due to be destroyed.
        Physics::Simulate(Time::FixedDeltaTime());
        EXPECT_EQ(joint->IsHolding(), !c.atOnce);
        Frames(30);
        // The joint outlives four of the six releases: when it is switched off, and when one of
        // the bodies or the held object goes.
        if (alive) {
            EXPECT_FALSE(alive->IsHolding());
            EXPECT_EQ(alive->ConnectedBody() == nullptr, c.connectedForgotten);
        }
        // This condition also protects the ball pointer, since the collider is gone when the held
        // object was destroyed. With only its body destroyed, the ball has nothing left to make it
        // fall.
        if (!c.connectedForgotten) {
            EXPECT_LT(ball->GetTransform().Position().y, 1.9f);  // it fell
        }

        if (gripObject) Destroy(gripObject.Get());
        if (heldObject) Destroy(heldObject.Get());
        Frames(1);
    }
    // The last frame destroyed the remaining bodies, and the physics world must not outlive them.
    EXPECT_FALSE(Physics::HasWorld());
}

TEST_F(PhysicsJointTest, AJointWithoutABodyOnItsObjectHoldsOnceOneIsAdded) {
    SceneObject* grip = CreateObject("grip");
    grip->GetTransform().SetPosition({0, 2, 0});
    Rigidbody* body = Ball("held", {0, 2, 0});
    auto* joint = grip->AddComponent<HingeJoint>();
    joint->SetConnectedBody(body);
    // The connection is already set, but a joint needs a body on its own object before it can
    // hold.
    EXPECT_FALSE(joint->IsHolding());
    Frames(10);
    EXPECT_LT(body->GetTransform().Position().y, 2.0f);  // nothing held it

    // The ball has been falling, so both its place and its speed are reset; otherwise it would
    // join away from the grip and still moving.
    body->SetPosition({0, 2, 0});
    body->SetVelocity({0, 0, 0});
    grip->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // Adding the body is enough to bring the waiting joint to life, without a frame or another
    // call to the joint.
    EXPECT_TRUE(joint->IsHolding());
    Frames(30);
    EXPECT_NEAR(body->GetTransform().Position().y, 2.0f, 0.02f);
}

TEST_F(PhysicsJointTest, ABodyReparentedUnderAMovingObjectKeepsItsWorldPoseAndMovesWithIt) {
    SceneObject* stick = CreateObject("stick");
    stick->GetTransform().SetPosition({1, 2, 3});
    stick->GetTransform().SetRotation(math::Euler(0, 30, 0));
    stick->GetTransform().SetLocalScale(Vector3(2));
    Rigidbody* body = Ball("piece", {0, 1, 0});
    // Without gravity the ball has no motion of its own, so a change of pose can come only from
    // the reparenting or the parent.
    body->SetUseGravity(false);
    Transform& t = body->GetTransform();
    t.SetRotation(math::Euler(10, 20, 30));
    Frames(1);
    const Vector3 position = t.Position();
    const Quaternion rotation = t.Rotation();
    const Bounds bounds = body->GetComponent<SphereCollider>()->GetBounds();

    // Passing true keeps the world pose, although the parent is moved, turned and scaled by 2; the
    // local values have to make up for it.
    t.SetParent(&stick->GetTransform(), true);
    Frames(1);
    EXPECT_LT(glm::length(t.Position() - position), 1e-4f);
    EXPECT_LT(glm::length(body->Position() - position), 1e-4f);
    EXPECT_LT(math::Angle(t.Rotation(), rotation), 0.01f);
    const Bounds after = body->GetComponent<SphereCollider>()->GetBounds();
    // If the parent's scale reached the collider, the extents would double.
    EXPECT_LT(glm::length(after.extents - bounds.extents), 1e-4f);  // the shape kept its world size

    for (int i = 0; i < 10; ++i) {
        stick->GetTransform().Translate({0.1f, 0, 0}, Space::World);
        Frames(1);
    }
    // Ten moves of 0.1 carry the parent, and the ball with it, one unit along x.
    EXPECT_LT(glm::length(t.Position() - (position + Vector3(1, 0, 0))), 1e-3f);
    // The simulated body must have followed as well, not just the transform.
    EXPECT_LT(glm::length(body->Position() - t.Position()), 1e-4f);
}
