/*
 * Decides which canvas draws each graphic, in what order and at what scale. ForceUpdateCanvases
 * drives it: it clears the old numbering, sorts the canvases that sort on their own, places the
 * roots, then walks each tree to lay out elements and number graphics. The canvases share one
 * registry, kept by the constructor and destructor. Root, camera and scale are found by climbing
 * the hierarchy at each call, so a reparented canvas needs no notification.
 */
#include "engine/ui/Canvas.h"

#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/core/StableSort.h>
#include <engine/render/Camera.h>
#include <engine/ui/Graphic.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

std::vector<Canvas*>& AllCanvases() {
    static std::vector<Canvas*> canvases;  // creation order
    return canvases;
}

// The search starts at the parent, so a canvas does not find itself. Disabled canvases are passed
// over: switching off a root turns the canvases directly below it into roots.
Canvas* CanvasAbove(const Canvas& canvas) {
    for (const Transform* t = canvas.GetTransform().Parent(); t; t = t->Parent()) {
        if (Canvas* found = Canvas::EnabledOn(t->Object())) return found;
    }
    return nullptr;
}

bool NearlyEqual(Vector3 a, Vector3 b) { return glm::all(glm::lessThan(glm::abs(a - b), Vector3{1e-5f})); }

// Walks the tree below a canvas that sorts on its own: lays out the elements and numbers the graphics in
// hierarchy order into the canvas that sorts them.
void Visit(SceneObject& object, Canvas& scope, std::vector<Graphic*>& drawn) {
    if (!object.ActiveInHierarchy()) return;
    Canvas* own = Canvas::EnabledOn(object);
    // A nested canvas without its own sorting is walked through instead, and its graphics join the
    // list of scope.
    if (own && own != &scope && own->SortsOnItsOwn()) return;  // numbered on its own pass
    // Each element on its own: the walk reaches every element of the tree.
    if (RectTransform* rect = object.GetComponent<RectTransform>(); rect && !(own && own->IsRootCanvas())) {
        // A root canvas is left out because PlaceRoot has already set its transform.
        rect->ApplyOwnLayout();
    }
    object.ForEachComponent<Graphic>([&drawn](Graphic* graphic) {
        if (graphic->IsActiveAndEnabled() && !graphic->IsDestroyPending()) drawn.push_back(graphic);
        return true;
    });
    // The object's own graphics are already in the list, so a parent is numbered below its
    // children: panel 0, its label 1, the panel's next sibling 2.
    for (Transform* child : object.GetTransform().Children()) Visit(child->Object(), scope, drawn);
}

}  // namespace

Canvas* Canvas::EnabledOn(const SceneObject& object) {
    // Canvases are few (every one is made by AddComponent, so it has its object): an object that none of
    // them sits on needs no cast of its components.
    const auto& all = AllCanvases();
    if (std::none_of(all.begin(), all.end(), [&](const Canvas* c) { return &c->Object() == &object; }))
        return nullptr;
    Canvas* found = nullptr;
    object.ForEachComponent<Canvas>([&found](Canvas* canvas) {
        if (canvas->IsEnabled()) found = canvas;
        return found == nullptr;
    });
    return found;
}

Canvas::Canvas() { AllCanvases().push_back(this); }

Canvas::~Canvas() {
    auto& all = AllCanvases();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // Graphics can outlive their canvas, so those still pointing here are reset to undrawn.
    for (Graphic* graphic : m_graphics) {
        if (graphic->m_drawnBy == this) {
            graphic->m_drawnBy = nullptr;
            graphic->m_depth = Graphic::NOT_DRAWN;
        }
    }
}

void Canvas::SetWorldCamera(Camera* camera) { m_camera = camera ? camera->RefAs<Camera>() : Ref<Camera>(); }

bool Canvas::IsRootCanvas() const { return CanvasAbove(*this) == nullptr; }

Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    while (Canvas* above = CanvasAbove(*root)) root = above;
    return root;
}

bool Canvas::SortsOnItsOwn() const { return m_overrideSorting || IsRootCanvas(); }

// Without its own sorting a canvas takes the order of the nearest enabled canvas above, and so on
// upwards: a nested canvas set to 9 under a root set to 5 reports 5.
int Canvas::SortingOrder() const {
    if (SortsOnItsOwn()) return m_sortingOrder;
    const Canvas* above = CanvasAbove(*this);
    return above ? above->SortingOrder() : m_sortingOrder;
}

// A root in camera mode with no camera set counts as an overlay, so sizes and placement fall back
// to the screen.
bool Canvas::IsCameraCanvas() const {
    const Canvas* root = const_cast<Canvas*>(this)->RootCanvas();
    return root->m_renderMode == RenderMode::ScreenSpaceCamera && root->m_camera.Get() != nullptr;
}

Camera* Canvas::EventCamera() const {
    return IsCameraCanvas() ? const_cast<Canvas*>(this)->RootCanvas()->m_camera.Get() : nullptr;
}

Vector2 Canvas::PixelSize() const {
    if (const Camera* camera = EventCamera()) return {camera->PixelWidth(), camera->PixelHeight()};
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

float Canvas::ScaleFactor() const {
    const Canvas* root = const_cast<Canvas*>(this)->RootCanvas();
    // Only the root's scaler counts; one on a nested canvas has no effect here.
    const CanvasScaler* scaler = root->GetComponent<CanvasScaler>();
    return scaler && scaler->IsEnabled() ? scaler->ComputeScaleFactor(PixelSize()) : 1.0f;
}

Vector2 Canvas::Size() const {
    if (!IsRootCanvas()) {
        const RectTransform* rect = GetComponent<RectTransform>();
        if (!rect) return Vector2{0};
        const Rect r = rect->GetRect();
        return {r.width, r.height};
    }
    // The size is in canvas units: 1920x1080 pixels at a factor of 1.5 give 1280x720.
    return PixelSize() / ScaleFactor();
}

// An overlay root sits at the screen centre with one world unit per pixel. A camera root sits
// m_planeDistance in front of the camera, turned with it, and is scaled so that its height fills
// the view.
void Canvas::PlaceRoot() {
    if (!IsRootCanvas()) return;
    const float scale = ScaleFactor();
    Transform& t = GetTransform();
    Vector3 position;
    Quaternion rotation{1, 0, 0, 0};
    float worldPerPixel = 1;
    if (const Camera* camera = EventCamera()) {
        const Transform& view = camera->GetTransform();
        const Rect pixels = camera->PixelRect();
        position = view.Position() + view.Forward() * m_planeDistance;
        rotation = view.Rotation();
        // World height of the view at the canvas plane. With a 60 degree field of view at distance
        // 10 it is 2 * 10 * tan(30°), about 11.55; over 1080 pixels that makes about 0.0107 units
        // per pixel.
        const float viewHeight =
            camera->Orthographic()
                ? 2 * camera->OrthographicSize()
                : 2 * m_planeDistance * std::tan(camera->FieldOfView() * 0.5f * math::DEG2RAD);
        worldPerPixel = pixels.height > 0 ? viewHeight / pixels.height : 1;
    } else {
        position = {Screen::Width() * 0.5f, Screen::Height() * 0.5f, 0};
    }
    if (!NearlyEqual(t.Position(), position)) t.SetPosition(position);
    // A quaternion and its negative are the same rotation, hence the absolute value. The limit
    // lets differences below about 0.16 degrees pass as equal.
    if (glm::abs(glm::dot(t.Rotation(), rotation)) < 1 - 1e-6f) t.SetRotation(rotation);
    const Vector3 localScale{worldPerPixel * scale};
    if (!NearlyEqual(t.LocalScale(), localScale)) t.SetLocalScale(localScale);
}

void Canvas::ForgetGraphic(const Graphic* graphic) {
    m_graphics.erase(std::remove(m_graphics.begin(), m_graphics.end(), graphic), m_graphics.end());
}

std::vector<Canvas*> Canvas::SortedCanvases() {
    std::vector<Canvas*> sorted;
    SortedCanvases(sorted);
    return sorted;
}

void Canvas::SortedCanvases(std::vector<Canvas*>& sorted) {
    sorted.clear();
    for (Canvas* canvas : AllCanvases()) {
        if (canvas->IsActiveAndEnabled() && !canvas->IsDestroyPending() && canvas->SortsOnItsOwn()) {
            sorted.push_back(canvas);
        }
    }
    // Camera canvases draw with their camera, in camera depth order; overlays draw over everything.
    StableSortSmall(sorted.begin(), sorted.end(), [](const Canvas* a, const Canvas* b) {
        const Camera* ca = a->EventCamera();
        const Camera* cb = b->EventCamera();
        if ((ca != nullptr) != (cb != nullptr)) return ca != nullptr;
        if (ca && cb && ca->Depth() != cb->Depth()) return ca->Depth() < cb->Depth();
        // The layer outranks the order: layer 1 with order 0 comes after layer 0 with order 100.
        if (a->SortingLayerId() != b->SortingLayerId()) return a->SortingLayerId() < b->SortingLayerId();
        return a->SortingOrder() < b->SortingOrder();
    });
}

void Canvas::ForceUpdateCanvases() {
    // Reset before the walk, so a graphic that no canvas reaches this time, such as one on an
    // inactive object, stays marked as not drawn.
    for (Graphic* graphic : Graphic::All()) {
        graphic->m_depth = Graphic::NOT_DRAWN;
        graphic->m_drawnBy = nullptr;
    }
    for (Canvas* canvas : AllCanvases()) canvas->m_graphics.clear();
    // The list is kept for the next frame's update; an update started from inside this one gets its own.
    static std::vector<Canvas*> kept;
    std::vector<Canvas*> sorted = std::move(kept);
    SortedCanvases(sorted);
    // Roots first, so that nested canvases are laid out inside a placed parent.
    for (Canvas* canvas : sorted) {
        // This needs its own pass: a nested canvas with order -1 sorts ahead of its root with
        // order 0 and would otherwise be laid out first.
        if (canvas->IsRootCanvas()) canvas->PlaceRoot();
    }
    int renderOrder = 0;
    for (Canvas* canvas : sorted) {
        canvas->m_renderOrder = renderOrder++;
        // Depth restarts at 0 for each canvas, so depths compare only within one canvas; across
        // canvases m_renderOrder decides.
        int depth = 0;
        Visit(canvas->Object(), *canvas, canvas->m_graphics);
        for (Graphic* graphic : canvas->m_graphics) {
            graphic->m_depth = depth++;
            graphic->m_drawnBy = canvas;
        }
    }
    kept = std::move(sorted);
}

// Zero, negative and NaN factors become 1, since Size divides by the result.
void CanvasScaler::SetScaleFactor(float factor) { m_scaleFactor = factor > 0 ? factor : 1; }

// NaN fails the first comparison and becomes 0.
void CanvasScaler::SetMatchWidthOrHeight(float match) { m_match = match >= 0 ? (match <= 1 ? match : 1) : 0; }

float CanvasScaler::ComputeScaleFactor(Vector2 pixelSize) const {
    if (m_scaleMode == ScaleMode::ConstantPixelSize) return m_scaleFactor;
    // A zero size would give a zero ratio, whose logarithm is minus infinity.
    if (m_referenceResolution.x <= 0 || m_referenceResolution.y <= 0 || pixelSize.x <= 0 ||
        pixelSize.y <= 0) {
        return 1;
    }
    const float widthRatio = pixelSize.x / m_referenceResolution.x;
    const float heightRatio = pixelSize.y / m_referenceResolution.y;
    switch (m_screenMatchMode) {
    // For a 1920x1080 reference on 1280x1080 pixels the ratios are 0.667 and 1. Expand takes
    // 0.667, so the canvas grows to 1920x1620 units; Shrink takes 1 and gives 1280x1080.
    case ScreenMatchMode::Expand: return std::min(widthRatio, heightRatio);
    case ScreenMatchMode::Shrink: return std::max(widthRatio, heightRatio);
    case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    // Blending logarithms makes doubling and halving cancel out: ratios 2 and 0.5 at match 0.5
    // give 1, where a plain average would give 1.25.
    const float logWidth = std::log2(widthRatio);
    const float logHeight = std::log2(heightRatio);
    return std::exp2(logWidth + (logHeight - logWidth) * m_match);
}

}  // namespace engine
