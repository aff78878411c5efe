#pragma once
// Several object pools under one object, one per template, reached by the template's name.

#include "framework/ObjectPoolSettings.h"
#include "framework/PoolTemplate.h"
#include "framework/TavObjectPool.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

#include <map>
#include <string>
#include <vector>

namespace Tav {

class TavCategoryPool : public engine::Component {
public:
    std::vector<PoolTemplate> m_prefabs;                        // one pool each
    ObjectPoolSettings m_poolSettings;                          // given to every pool CreatePools makes
    std::map<std::string, engine::Ref<TavObjectPool>> m_pools;  // pools by their template's name

    // Enters every direct child carrying a pool under its template's name, in child order.
    virtual void SetUp(bool editor);
    engine::SceneObject* Get(const std::string& category);  // nullptr (logged) for an unknown category
    void Return(const std::string& category, engine::SceneObject* obj);  // logged for an unknown category
    void CreatePools();  // replaces every child with one new pool per template, then enters them

protected:
    void Awake() override;  // runs SetUp(false)

private:
    TavObjectPool* Find(const std::string& category, const char* action);
};

}  // namespace Tav
