/*
 * Registers itself as the catcher for loose pieces, takes each body as a child once, and
 * accelerates the bodies along its own up axis every frame.
 */
#include "tasks/TestStickVacuum.h"

#include <engine/core/SceneObject.h>

#include <algorithm>

TestStickVacuum* TestStickVacuum::I = nullptr;

void TestStickVacuum::Awake() {
    I = this;
    MinorAcne::m_pieceCatcher = this;
}

void TestStickVacuum::OnDestroy() {
    // Another stick may have taken these slots since; the checks keep this one from clearing that
    // registration.
    if (I == this) I = nullptr;
    if (MinorAcne::m_pieceCatcher == this) MinorAcne::m_pieceCatcher = nullptr;
}

void TestStickVacuum::Attach(engine::Rigidbody* body) {
    if (!body) return;
    const bool known =
        std::any_of(m_attachedList.begin(), m_attachedList.end(),
                    [body](const engine::Ref<engine::Rigidbody>& r) { return r.Get() == body; });
    // A second entry for the same body would double its pull from 5 to 10.
    if (known) return;
    m_attachedList.push_back(body->RefAs<engine::Rigidbody>());
    body->GetTransform().SetParent(&GetTransform(), true);
}

void TestStickVacuum::Update() {
    const engine::Vector3 pull = GetTransform().Up() * PULL_ACCELERATION;
    for (const engine::Ref<engine::Rigidbody>& body : m_attachedList) {
        // A piece destroyed with its pimple's object is simply skipped; the list keeps its place.
        if (engine::Rigidbody* b = body.Get()) b->AddForce(pull, engine::ForceMode::Acceleration);
    }
}
