/*
 * Keeps copies in m_list, parented to the pool's object, and builds them through MakeCopy. In
 * auto-return mode copies stay listed and Get searches for an inactive one; in take-out mode Get
 * removes the front copy and Return appends it again. Get, Return, DisableAll and ResetPool prune
 * first, because copies may have been destroyed elsewhere. The template must be set before the
 * pool can grow.
 */
#include "framework/TavObjectPool.h"

#include "framework/TavHelper.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/Transform.h>

#include <algorithm>
#include <cstddef>

namespace Tav {
namespace {

constexpr const char* TAG = "Pool";

}  // namespace

void TavObjectPool::Awake() { RebuildListFromChildren(); }

void TavObjectPool::Prune() {
    std::erase_if(m_list, [](const engine::Ref<engine::SceneObject>& copy) {
        // A copy awaiting destruction can still be referenced until the frame ends, so an empty
        // reference is not the only sign of a lost one.
        return !copy || copy->IsDestroyPending();
    });
}

void TavObjectPool::RebuildListFromChildren() {
    m_list.clear();
    for (engine::Transform* child : GetTransform().Children()) {
        if (!child->Object().IsDestroyPending()) m_list.push_back(child->Object().SelfRef());
    }
}

void TavObjectPool::Discard(engine::SceneObject* obj) {
    // Detached first, so the pool stops counting it now even though the engine frees it at the frame's end.
    obj->GetTransform().SetParent(nullptr);
    engine::Destroy(obj);
}

void TavObjectPool::DiscardFront(size_t count) {
    // Taken out of the list in one step, so that shrinking a big pool costs linear time.
    const auto end = m_list.begin() + static_cast<std::ptrdiff_t>(std::min(count, m_list.size()));
    const std::vector<engine::Ref<engine::SceneObject>> dropped(m_list.begin(), end);
    // The list shrinks before anything is discarded, so it never holds a copy that is on its way
    // out.
    m_list.erase(m_list.begin(), end);
    for (const engine::Ref<engine::SceneObject>& copy : dropped) {
        if (copy) Discard(copy.Get());
    }
}

// Failures are logged here, so callers simply stop at nullptr.
engine::SceneObject* TavObjectPool::MakeCopy() {
    if (!m_prefab.IsValid()) {
        engine::Log::Error(TAG, "pool '" + Name() + "' has no template; no copy made");
        return nullptr;
    }
    engine::SceneObject* copy = m_prefab.build();
    if (!copy) {
        engine::Log::Error(TAG, "template '" + m_prefab.name + "' of pool '" + Name() + "' made no copy");
        return nullptr;
    }
    copy->GetTransform().SetParent(&GetTransform(), false);
    copy->SetActive(false);
    return copy;
}

// Get does not mark a copy as used. In auto-return mode the caller must activate it before the
// next call, or the same copy is handed out again.
engine::SceneObject* TavObjectPool::Get() {
    Prune();
    if (!m_autoReturn) {
        // Growth raises the capacity too, so the extra copies fit when they come back: 10 with a
        // step of 5 becomes 15. A step of 0 keeps the size fixed.
        if (m_list.empty() && m_step > 0) CreateMore(m_step, true);
        if (m_list.empty()) return nullptr;
        engine::SceneObject* copy = m_list.front().Get();
        m_list.erase(m_list.begin());
        return copy;
    }
    // After growth the second pass finds one of the new inactive copies.
    for (;;) {
        for (const engine::Ref<engine::SceneObject>& copy : m_list) {
            if (!copy->ActiveSelf()) return copy.Get();
        }
        if (m_visual) return m_list.empty() ? nullptr : m_list.front().Get();
        const size_t before = m_list.size();
        // At least one copy is added, even when m_step is 0 or negative.
        CreateMore(std::max(1, m_step), true);
        if (m_list.size() == before) return nullptr;  // the template made nothing; already logged
    }
}

void TavObjectPool::Return(engine::SceneObject* obj) {
    if (!obj || m_autoReturn || obj->IsDestroyPending()) return;
    Prune();
    // A copy given back twice must not be handed out twice.
    const bool held =
        std::any_of(m_list.begin(), m_list.end(),
                    [obj](const engine::Ref<engine::SceneObject>& copy) { return copy.Get() == obj; });
    if (held) return;
    // Parenting an object below its own descendant would make a cycle in the scene tree.
    if (GetTransform().IsChildOf(obj->GetTransform())) {
        engine::Log::Error(TAG,
                           "pool '" + Name() + "' cannot take back '" + obj->Name() + "', which holds it");
        return;
    }
    // The signed comparison makes a capacity of zero or less discard each returned copy.
    if (static_cast<int>(m_list.size()) < m_count) {
        obj->GetTransform().SetParent(&GetTransform());
        obj->SetActive(false);
        m_list.push_back(obj->SelfRef());
    } else {
        Discard(obj);
    }
}

// In auto-return mode this frees all copies at once; in take-out mode those handed out are not
// listed and stay as they are.
void TavObjectPool::DisableAll() {
    Prune();
    for (const engine::Ref<engine::SceneObject>& copy : m_list) copy->SetActive(false);
}

void TavObjectPool::ResetPool(int count, bool clear) {
    m_count = count;
    Prune();
    // With 8 copies and a count of 5, the first 3 are dropped, in use or not. With clear, all 8 go
    // and 5 new ones are built.
    const size_t keep = clear ? 0 : std::min(m_list.size(), static_cast<size_t>(std::max(0, count)));
    DiscardFront(m_list.size() - keep);
    // m_count is already set, so bAdd is false to avoid counting the new copies twice.
    CreateMore(count - static_cast<int>(m_list.size()), false);
}

void TavObjectPool::CreateMore(int count, bool bAdd) {
    if (count <= 0) return;
    if (bAdd) m_count += count;
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* copy = MakeCopy();
        if (!copy) return;
        m_list.push_back(copy->SelfRef());
    }
}

// Copies already listed stay and are not counted toward count.
void TavObjectPool::SetUpPool(const PoolTemplate& prefab, int count) {
    m_prefab = prefab;
    m_count = count;
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* copy = MakeCopy();
        if (!copy) return;
        m_list.push_back(copy->SelfRef());
    }
}

void TavObjectPool::SetUpPool(bool editor) {
    if (editor) {
        // Discard detaches each child and so changes the parent's child list; the loop needs its
        // own copy of it.
        const std::vector<engine::Transform*> children = GetTransform().Children();
        for (engine::Transform* child : children) Discard(&child->Object());
    }
    RebuildListFromChildren();
    const size_t target = static_cast<size_t>(std::max(0, m_count));  // a negative capacity holds nothing
    if (m_list.size() > target) DiscardFront(m_list.size() - target);
    while (m_list.size() < target) {
        engine::SceneObject* copy = MakeCopy();
        if (!copy) return;
        // Numbers follow the list size, so with two copies held the next one ends in "-3".
        copy->SetName(Format("{0}-{1}", m_prefab.name, m_list.size() + 1));
        m_list.push_back(copy->SelfRef());
    }
}

void TavObjectPool::CreatePool() { SetUpPool(true); }

TavObjectPool* TavObjectPool::CreatePool(const PoolTemplate& prefab, int count, engine::Transform* parent,
                                         bool editor) {
    engine::SceneObject* object = engine::CreateObject(prefab.name + "Pool", parent);
    TavObjectPool* pool = object->AddComponent<TavObjectPool>();
    // Template and capacity must be in place before SetUpPool, which reads both.
    pool->m_prefab = prefab;
    pool->m_count = count;
    pool->SetUpPool(editor);
    return pool;
}

}  // namespace Tav
