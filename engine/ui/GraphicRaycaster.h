#pragma once
// The standard hit test of one canvas: the canvas' drawn graphics that are ray-cast targets, whose
// rectangle holds the pointer and whose canvas groups let hits through, topmost (greatest depth) first.

#include <engine/physics/LayerMask.h>
#include <engine/ui/EventSystem.h>

#include <vector>

namespace engine {

class Canvas;
class Graphic;

class GraphicRaycaster : public BaseRaycaster {
public:
    enum class BlockingObjects { None, ThreeD };  // scene geometry that hides a camera canvas behind it

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    Camera* EventCamera() const override;      // the canvas' camera on a camera canvas; else null
    int SortOrderPriority() const override;    // an overlay canvas: its sorting order; else the base
    int RenderOrderPriority() const override;  // an overlay canvas: its render order; else the base

    Canvas* GetCanvas() const;  // the canvas on the same object, or null
    bool IgnoreReversedGraphics() const { return m_ignoreReversed; }  // skip elements turned away
    void SetIgnoreReversedGraphics(bool ignore) { m_ignoreReversed = ignore; }
    BlockingObjects Blocking() const { return m_blocking; }
    void SetBlocking(BlockingObjects blocking) { m_blocking = blocking; }
    LayerMask BlockingMask() const { return m_blockingMask; }
    void SetBlockingMask(LayerMask mask) { m_blockingMask = mask; }

    // The canvas' graphics under the pointer, topmost first (depth descending); reversed and blocked
    // ones are not filtered here.
    static void RaycastGraphics(const Canvas& canvas, const Camera* eventCamera, Vector2 screenPoint,
                                std::vector<Graphic*>& hits);

private:
    bool m_ignoreReversed = true;
    BlockingObjects m_blocking = BlockingObjects::None;
    LayerMask m_blockingMask = LayerMask::All();
    std::vector<Graphic*> m_scratch;
};

}  // namespace engine
