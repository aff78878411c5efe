#pragma once
// Copies of one template kept ready as inactive children of the pool's object, handed out and taken back
// without being destroyed. In auto-return mode a copy is free while inactive; in take-out mode Get removes
// it from the pool and Return puts it back.

#include "framework/PoolTemplate.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/SceneObject.h>

#include <cstddef>
#include <vector>

namespace Tav {

class TavObjectPool : public engine::Component {
public:
    PoolTemplate m_prefab;     // what the copies are made from
    int m_count = 0;           // capacity: the copies the pool is meant to hold
    int m_step = 5;            // growth when a request finds no free copy
    bool m_autoReturn = true;  // auto-return mode (else take-out)
    bool m_visual = false;     // auto-return: when all are busy, reuse the first copy instead of growing
    std::vector<engine::Ref<engine::SceneObject>> m_list;  // the copies, in creation order

    // A copy to use, left inactive for the caller to activate; nullptr when the pool has none to give.
    engine::SceneObject* Get();
    // Take-out mode: back into the pool, or destroyed when it is full. Ignored in auto-return mode.
    void Return(engine::SceneObject* obj);
    void DisableAll();  // deactivates every copy
    // New capacity; destroys copies from the front (all of them when clear) and makes up the rest.
    void ResetPool(int count, bool clear);
    void CreateMore(int count, bool bAdd);  // count new copies; bAdd raises the capacity by count too
    void SetUpPool(const PoolTemplate& prefab, int count);  // sets template and capacity, makes count copies
    void SetUpPool(bool editor);  // fits the children to the capacity; editor starts from no children
    void CreatePool();            // rebuilds every copy from the template

    // A new object "<template>Pool" under parent (if any) carrying a pool of count copies.
    static TavObjectPool* CreatePool(const PoolTemplate& prefab, int count, engine::Transform* parent,
                                     bool editor);

protected:
    void Awake() override;  // finds copies already under the pool's object

private:
    void Prune();  // forgets copies destroyed by someone else
    void RebuildListFromChildren();
    engine::SceneObject* MakeCopy();  // built, placed under the pool's object, inactive; or nullptr
    static void Discard(engine::SceneObject* obj);  // detached at once and destroyed
    void DiscardFront(size_t count);                // the first count copies leave the list and are discarded
};

}  // namespace Tav
