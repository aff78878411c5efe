/*
 * Keeps the list of live graphics and answers what depends on a graphic's ancestors: its canvas,
 * its faded colour and whether groups let it be hit. These answers are worked out by walking the
 * parents on each call, so moving an object needs no update here.
 */
#include "engine/ui/Graphic.h"

#include <engine/core/SceneObject.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>

namespace engine {

namespace {

std::vector<Graphic*>& Registry() {
    static std::vector<Graphic*> graphics;  // creation order
    return graphics;
}

}  // namespace

Graphic::Graphic() { Registry().push_back(this); }

Graphic::~Graphic() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // The canvas keeps raw pointers in its drawing list, so this one must leave before the object
    // is gone.
    if (m_drawnBy) m_drawnBy->ForgetGraphic(this);
}

const std::vector<Graphic*>& Graphic::All() { return Registry(); }

Canvas* Graphic::GetCanvas() const {
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        if (Canvas* canvas = Canvas::EnabledOn(t->Object())) return canvas;
    }
    return nullptr;
}

RectTransform* Graphic::GetRectTransform() const { return GetComponent<RectTransform>(); }

Color Graphic::DrawColor() const {
    Color color = m_color;
    color.a *= CanvasGroup::EffectiveAlpha(Object());
    return color;
}

bool Graphic::Raycast(Vector2, const Camera*) const { return CanvasGroup::EffectiveBlocksRaycasts(Object()); }

}  // namespace engine
