#pragma once
// The finger-radius hit test of the interface. Every page's canvas carries a RadiusRaycaster that picks the
// one best element near a touch (within a touch radius around its rectangle); the one RadiusRaycastHandler
// asks every enabled RadiusRaycaster and reports only the best element of all pages to the event system.
// RadiusTouchUI on an element sets its own radii, an inner offset and a priority.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>
#include <engine/physics/LayerMask.h>
#include <engine/ui/EventSystem.h>

#include <memory>
#include <vector>

namespace engine {
class Camera;
class Canvas;
class Graphic;
}  // namespace engine

class RadiusRaycaster;

// Per-element touch radii (layout units), inner offsets and rank among near elements.
class RadiusTouchUI : public engine::Component {
public:
    enum class Priority : int { Low = 0, Normal = 1, High = 2 };

    bool m_overloadGlobalTouchRadius = true;  // these radii instead of the raycaster's global ones
    float m_touchRadiusLeft = 35;             // extra width accepted to the left
    float m_touchRadiusTop = 35;              // extra height accepted above
    float m_touchRadiusRight = 35;            // extra width accepted to the right
    float m_touchRadiusBottom = 35;           // extra height accepted below
    bool m_useInnerBorderOffset = false;      // grow the own rectangle by the offsets for every test
    float m_innerBorderOffsetLeft = 0;        // positive grows, negative shrinks
    float m_innerBorderOffsetTop = 0;
    float m_innerBorderOffsetRight = 0;
    float m_innerBorderOffsetBottom = 0;
    Priority m_priority = Priority::Normal;  // rank among near elements
};

// The best element of one canvas for one pointer test.
struct RadiusRaycasterResult {
    const engine::PointerEventData* m_eventData = nullptr;  // the pointer event being tested
    RadiusRaycaster* m_rayCaster = nullptr;                 // the raycaster that produced it
    std::vector<engine::RaycastResult> m_list;              // at most one entry in practice

    // Negative puts r1 first: within before near, nearer first, higher canvas order, then lower depth.
    static int Compare(const RadiusRaycasterResult& r1, const RadiusRaycasterResult& r2);
};

class RadiusRaycaster : public engine::BaseRaycaster {
public:
    enum class BlockingObjects : int { None = 0, TwoD = 1, ThreeD = 2, All = 3 };
    static constexpr int kNoEventMaskSet = -1;  // marker of an unset event mask

    // Runs RaycastManual only when no handler exists (the handler runs it otherwise).
    void Raycast(const engine::PointerEventData& eventData,
                 std::vector<engine::RaycastResult>& resultAppendList) override;
    // The test of this canvas; appends at most one result.
    void RaycastManual(const engine::PointerEventData& eventData,
                       std::vector<engine::RaycastResult>& resultAppendList);
    engine::Camera* EventCamera() const override;  // null for an overlay or a camera canvas without one
    int SortOrderPriority() const override;        // overlay: INT_MAX minus the sorting order
    int RenderOrderPriority() const override;      // overlay: INT_MAX minus the render order

    engine::Canvas* canvas() const;  // the canvas on the same object, cached

    // The element search of a canvas: at most one graphic, the best near the pointer, into results.
    static void Raycast(engine::Canvas* canvas, engine::Camera* eventCamera, engine::Vector2 pointerPosition,
                        std::vector<engine::Graphic*>& results, const RadiusRaycaster* caster);
    // Ordering of two candidates of one canvas; negative puts g1 first.
    static int CompareGraphics(engine::Graphic* g1, engine::Graphic* g2, engine::Camera* eventCamera,
                               engine::Vector2 pointerPosition, const RadiusRaycaster* caster);
    // Whether the pointer is inside g (grown by its inner offsets), and the squared gap to it.
    static bool IsWithin(engine::Graphic* g, engine::Camera* eventCamera, engine::Vector2 pointerPosition,
                         const RadiusRaycaster* caster, float& bestDistances);

    bool m_globalRadiusOverload = false;  // give every element of this canvas a touch radius
    float m_globalRadiusOverloadX = 10;   // global radius to the left and right
    float m_globalRadiusOverloadY = 10;   // global radius above and below
    bool ignoreReversedGraphics = true;   // skip elements that face away from the camera
    BlockingObjects blockingObjects = BlockingObjects::None;      // scene geometry that blocks the interface
    engine::LayerMask m_BlockingMask = engine::LayerMask::All();  // layers of the blocking geometry

protected:
    void OnEnable() override;   // joins the handler's list (or the event system when there is no handler)
    void OnDisable() override;  // leaves it

private:
    mutable engine::Ref<engine::Canvas> m_Canvas;                  // looked up on first use
    std::vector<engine::Graphic*> m_RaycastResults;                // scratch list of the current test
    static inline std::vector<engine::Graphic*> s_SortedGraphics;  // scratch list shared by all
    bool m_registeredWithEvents = false;  // standalone: asked by the event system directly
};

// The one raycaster the event system asks for the interface: the single best element of all pages.
class RadiusRaycastHandler : public engine::BaseRaycaster {
public:
    static constexpr int POOL_SIZE = 50;  // results made up front

    static RadiusRaycastHandler* I() { return _instance.Get(); }  // the handler, or null

    // Appends at most one result: the best element of every enabled RadiusRaycaster.
    void Raycast(const engine::PointerEventData& eventData,
                 std::vector<engine::RaycastResult>& resultAppendList) override;
    engine::Camera* EventCamera() const override { return nullptr; }
    void AddToList(RadiusRaycaster* r);                                                 // once
    void RemoveFromList(RadiusRaycaster* r);                                            // when there
    const std::vector<RadiusRaycaster*>& EnabledList() const { return m_enabledList; }  // enabling order
    size_t PoolSize() const { return m_pool.size(); }  // results ready for use

protected:
    void Awake() override;      // publishes the handler and fills the pool
    void OnDestroy() override;  // forgets the handler

private:
    void GiveBack(std::unique_ptr<RadiusRaycasterResult> result);

    std::vector<std::unique_ptr<RadiusRaycasterResult>> m_pool;
    std::vector<RadiusRaycaster*> m_enabledList;
    std::vector<std::unique_ptr<RadiusRaycasterResult>> m_rayCasterResults;
    static inline engine::Ref<RadiusRaycastHandler> _instance;
};
