/*
 * Checks scene-hierarchy transforms through a live engine fixture: a test builds a few objects,
 * changes a transform and reads the effect on a relative or on the same one. World values combine
 * the local ones with the parent's position, rotation and scale, so the tests write on one side of
 * that relation and read on the other. Reparenting, angle conversion, child order with path
 * lookup, and the enable callbacks triggered by a change of parent are covered the same way.
 */
#include "support/Checks.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>

#include <gtest/gtest.h>

using namespace engine;
using testsupport::EngineTest;

namespace {

using testsupport::ExpectNear;

using Transforms = EngineTest;

}  // namespace

TEST_F(Transforms, AChildFollowsItsParentsPositionRotationAndScale) {
    Transform& parent = CreateObject("parent")->GetTransform();
    Transform& child = CreateObject("child", &parent)->GetTransform();
    parent.SetPosition({1, 2, 3});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale(Vector3{2});
    child.SetLocalPosition({0, 0, 1});

    // Scale applies first, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), turns
    // to (2, 0, 0) and moves by (1, 2, 3).
    ExpectNear(child.Position(), {3, 2, 3});  // local +z of a parent turned 90 degrees about y is world +x
    ExpectNear(child.Forward(), {1, 0, 0});
    ExpectNear(child.LossyScale(), Vector3{2});
    ExpectNear(parent.InverseTransformPoint(child.Position()), {0, 0, 1});

    parent.SetPosition({0, 0, 0});  // the child's cached world values must follow
    ExpectNear(child.Position(), {2, 0, 0});
}

TEST_F(Transforms, ReparentingKeepsTheWorldPoseUnlessToldOtherwise) {
    Transform& a = CreateObject("a")->GetTransform();
    Transform& b = CreateObject("b")->GetTransform();
    Transform& item = CreateObject("item")->GetTransform();
    a.SetPosition({10, 0, 0});
    a.SetEulerAngles({0, 0, 90});
    item.SetPosition({1, 1, 1});

    // The new parent is moved and turned, so holding the world pose means recomputing the local
    // one: world (1, 1, 1) becomes local (1, 9, 1).
    item.SetParent(&a);
    ExpectNear(item.Position(), {1, 1, 1});
    ExpectNear(item.Up(), {0, 1, 0});

    item.SetParent(&b, false);
    ExpectNear(item.Position(), item.LocalPosition());
    EXPECT_EQ(item.Parent(), &b);
    EXPECT_EQ(a.ChildCount(), 0);
    EXPECT_EQ(&item.Root(), &b);
}

TEST_F(Transforms, EulerAnglesInDegreesRoundTripThroughTheTransform) {
    Transform& t = CreateObject("t")->GetTransform();
    const Vector3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {10, 20, 30}, {350, 200, 5}};
    for (Vector3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        t.SetEulerAngles(e);
        const Vector3 back = t.EulerAngles();
        // The same rotation, whatever triple represents it.
        ExpectNear(math::Euler(back) * Vector3{0.3f, 0.5f, 0.8f}, math::Euler(e) * Vector3{0.3f, 0.5f, 0.8f});
        // Angles must come back wrapped into [0, 360), so a full turn has to read as 0.
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
    }
}

TEST_F(Transforms, SiblingOrderAndPathLookupsFollowTheHierarchy) {
    Transform& root = CreateObject("root")->GetTransform();
    Transform& first = CreateObject("first", &root)->GetTransform();
    Transform& second = CreateObject("second", &root)->GetTransform();
    CreateObject("leaf", &second);
    EXPECT_EQ(second.GetSiblingIndex(), 1);
    // Moving the later child to index 0 pushes the other one to index 1.
    second.SetSiblingIndex(0);
    EXPECT_EQ(root.GetChild(0), &second);
    EXPECT_EQ(first.GetSiblingIndex(), 1);
    EXPECT_NE(root.Find("second/leaf"), nullptr);
    EXPECT_EQ(root.Find("first/leaf"), nullptr);
    EXPECT_EQ(root.Find(""), nullptr);
}

TEST_F(Transforms, ReparentingUnderAnInactiveParentDisablesAndBack) {
    struct Counter : Component {
        int enables = 0, disables = 0;
        void OnEnable() override { ++enables; }
        void OnDisable() override { ++disables; }
    };
    SceneObject* off = CreateObject("off");
    off->SetActive(false);
    SceneObject* item = CreateObject("item");
    auto* counter = item->AddComponent<Counter>();
    item->GetTransform().SetParent(&off->GetTransform());
    EXPECT_FALSE(item->ActiveInHierarchy());
    EXPECT_EQ(counter->disables, 1);
    item->GetTransform().SetParent(nullptr);
    EXPECT_TRUE(item->ActiveInHierarchy());
    // Adding the component to an active object gave the first enable; leaving the inactive parent
    // gives the second.
    EXPECT_EQ(counter->enables, 2);
}
