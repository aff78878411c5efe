/*
 * Checks that the vacuum stick takes in a loose piece without moving it, pulls it along its own up
 * axis, and clears its global registrations when destroyed.
 */
#include "support/EngineFixture.h"
#include "tasks/MinorAcne.h"
#include "tasks/TestStickVacuum.h"

#include <engine/physics/Rigidbody.h>

#include <gtest/gtest.h>

using testsupport::EngineTest;

namespace {

using VacuumStick = EngineTest;

}  // namespace

TEST_F(VacuumStick, AnAttachedPieceKeepsItsPlaceThenIsPulledAlongTheSticksUpAxis) {
    engine::SceneObject* stickObj = engine::CreateObject("VacuumStick");
    stickObj->GetTransform().SetPosition({1, 2, 3});
    stickObj->GetTransform().SetEulerAngles({0, 0, 90});  // its up axis points along world -x
    TestStickVacuum* stick = stickObj->AddComponent<TestStickVacuum>();
    EXPECT_EQ(TestStickVacuum::I, stick);
    EXPECT_EQ(MinorAcne::m_pieceCatcher, stick) << "removed pimples hand their pieces to the live stick";

    engine::SceneObject* piece = engine::CreateObject("Piece");
    piece->GetTransform().SetPosition({0.5f, 0.25f, 0});
    auto* body = piece->AddComponent<engine::Rigidbody>();
    // Without gravity the stick's pull is what moves the piece, so its vertical speed has to stay
    // near zero.
    body->SetUseGravity(false);
    stick->Attach(body);
    stick->Attach(body);  // twice: still one entry
    EXPECT_EQ(stick->m_attachedList.size(), 1u);
    EXPECT_EQ(piece->GetTransform().Parent(), &stickObj->GetTransform());
    EXPECT_NEAR(piece->GetTransform().Position().x, 0.5f, 1e-5f) << "its world place is kept";
    EXPECT_NEAR(piece->GetTransform().Position().y, 0.25f, 1e-5f);

    Frames(60);  // one second of 5 units/s² along world -x
    // From rest the ideal figures are a speed of 5 and a path of 2.5 units; the bounds of 3 and 1
    // leave room for the physics step.
    EXPECT_LT(body->Velocity().x, -3.0f);
    EXPECT_NEAR(body->Velocity().y, 0.0f, 1e-3f);
    EXPECT_LT(piece->GetTransform().Position().x, 0.5f - 1.0f);

    // The piece became a child of the stick, so it is not used after this; one frame lets the
    // destruction take effect.
    engine::Destroy(stickObj);
    Frames(1);
    EXPECT_EQ(TestStickVacuum::I, nullptr);
    EXPECT_EQ(MinorAcne::m_pieceCatcher, nullptr) << "no dangling catcher once the stick is gone";
}
