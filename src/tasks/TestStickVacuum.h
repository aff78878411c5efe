#pragma once
// The vacuum stick: one scene object that keeps pulling every loose piece of a removed pimple handed to it.

#include "tasks/MinorAcne.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/physics/PhysicsMaterial.h>
#include <engine/physics/Rigidbody.h>

#include <vector>

class TestStickVacuum : public engine::Component, public MinorAcne::PieceCatcher {
public:
    static constexpr float PULL_ACCELERATION = 5;  // units per second squared along the stick's up axis

    static TestStickVacuum* I;  // the live stick, or none

    engine::PhysicsMaterialPtr GetPhysicMat() const override { return m_physicMat; }
    void
    Attach(engine::Rigidbody* body) override;  // pulled from now on; becomes the stick's child, pose kept

    engine::PhysicsMaterialPtr m_physicMat;  // given to the loose pieces' colliders
    std::vector<engine::Ref<engine::Rigidbody>>
        m_attachedList;  // bodies being pulled, for the stick's lifetime

protected:
    void Awake() override;      // becomes the instance and the pimples' piece catcher
    void Update() override;     // pulls every attached body
    void OnDestroy() override;  // stops being either, if it still is
};
