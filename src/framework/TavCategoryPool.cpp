/*
 * Keeps a lookup from template name to pool and passes each request on to the pool it finds. The
 * lookup is built from the child objects, on waking and again after the pools are recreated, so a
 * pool added as a child later is not found until SetUp runs again.
 */
#include "framework/TavCategoryPool.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/Transform.h>

namespace Tav {
namespace {

constexpr const char* TAG = "Pool";

}  // namespace

void TavCategoryPool::Awake() { SetUp(false); }

void TavCategoryPool::SetUp(bool) {
    m_pools.clear();
    for (engine::Transform* child : GetTransform().Children()) {
        if (child->Object().IsDestroyPending()) continue;
        TavObjectPool* pool = child->Object().GetComponent<TavObjectPool>();
        if (!pool) continue;
        const std::string& name = pool->m_prefab.name;
        // emplace leaves an existing entry alone, so the first child with a name keeps it.
        if (!m_pools.emplace(name, pool->RefAs<TavObjectPool>()).second) {
            engine::Log::Error(TAG,
                               "'" + Name() + "' has a second pool of '" + name + "'; the first is used");
        }
    }
}

TavObjectPool* TavCategoryPool::Find(const std::string& category, const char* action) {
    const auto found = m_pools.find(category);
    // An entry whose pool has since been destroyed reads as null and is treated like an unknown
    // category.
    if (found != m_pools.end() && found->second) return found->second.Get();
    engine::Log::Error(TAG, "'" + Name() + "' has no pool of '" + category + "'; " + action);
    return nullptr;
}

engine::SceneObject* TavCategoryPool::Get(const std::string& category) {
    TavObjectPool* pool = Find(category, "no copy given");
    return pool ? pool->Get() : nullptr;
}

void TavCategoryPool::Return(const std::string& category, engine::SceneObject* obj) {
    if (TavObjectPool* pool = Find(category, "the object is left as it is")) pool->Return(obj);
}

void TavCategoryPool::CreatePools() {
    // Iterates over a copy, because detaching a child changes the parent's own list.
    const std::vector<engine::Transform*> children = GetTransform().Children();
    for (engine::Transform* child : children) {
        // Detached first, so that the SetUp below does not meet the old pools even if their
        // destruction is still pending.
        child->SetParent(nullptr);
        engine::Destroy(&child->Object());
    }
    for (const PoolTemplate& prefab : m_prefabs) {
        TavObjectPool* pool =
            TavObjectPool::CreatePool(prefab, m_poolSettings.m_count, &GetTransform(), false);
        pool->m_step = m_poolSettings.m_step;
        pool->m_visual = m_poolSettings.m_visual;
        pool->m_autoReturn = m_poolSettings.m_autoReturn;
    }
    SetUp(true);  // the pools just made replace the ones that were destroyed
}

}  // namespace Tav
