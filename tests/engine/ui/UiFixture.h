#pragma once
// A headless engine with an event system and one overlay canvas, and builders for interface elements.

#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/EventSystem.h>
#include <engine/ui/GraphicRaycaster.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include <string>

namespace uitest {

inline constexpr float SCREEN_W = 540;  // the engine's default portrait screen
inline constexpr float SCREEN_H = 960;

// An overlay canvas with its raycaster.
inline engine::Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    engine::RectTransform* rect = engine::RectTransform::Create(name);
    auto* canvas = rect->Object().AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    rect->Object().AddComponent<engine::GraphicRaycaster>();
    return canvas;
}

// An element centred on its anchor point at the parent's centre, offset by position.
inline engine::RectTransform* MakeRect(const std::string& name, engine::Component& parent,
                                       engine::Vector2 position, engine::Vector2 size) {
    engine::RectTransform* rect = engine::RectTransform::Create(name, &parent.GetTransform());
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    return rect;
}

inline engine::Image* MakeImage(const std::string& name, engine::Component& parent, engine::Vector2 position,
                                engine::Vector2 size) {
    return MakeRect(name, parent, position, size)->Object().AddComponent<engine::Image>();
}

// A button with an image as its target graphic, counting its clicks into clicks.
inline engine::Button* MakeButton(const std::string& name, engine::Component& parent,
                                  engine::Vector2 position, engine::Vector2 size, int* clicks = nullptr) {
    engine::Image* image = MakeImage(name, parent, position, size);
    auto* button = image->Object().AddComponent<engine::Button>();
    button->SetTargetGraphic(image);
    if (clicks) button->OnClick().AddListener([clicks] { ++*clicks; });
    return button;
}

class UiTest : public testsupport::EngineTest {
protected:
    UiTest() : eventSystem(engine::CreateObject("EventSystem")->AddComponent<engine::EventSystem>()) {}

    engine::Vector2 Centre() const { return {SCREEN_W / 2, SCREEN_H / 2}; }
    void Tap(engine::Vector2 at) {
        pointer.Tap(at);
        Frames(3);
    }
    engine::SceneObject* TopHit(engine::Vector2 at) {
        engine::PointerEventData data;
        data.position = at;
        std::vector<engine::RaycastResult> results;
        eventSystem->RaycastAll(data, results);
        return results.empty() ? nullptr : results.front().gameObject;
    }

    engine::EventSystem* eventSystem;
};

}  // namespace uitest
