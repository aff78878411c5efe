#pragma once
// Authoring helpers of the interface: the persistent interface root with its page registry, and the page
// objects, buttons, labels, images and slide-ins that the page builders put under it. Positions and sizes
// are in the pages' reference units (a 1080 × 1920 portrait screen), relative to the parent's centre.

#include <engine/math/Math.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Button;
class Image;
class Label;
class SceneObject;
class Transform;
}  // namespace engine

class UIMovHelper;

namespace InterfaceBuild {

inline constexpr float REFERENCE_WIDTH = 1080;  // the pages' authored screen
inline constexpr float REFERENCE_HEIGHT = 1920;
inline constexpr float DARK_PANEL_ALPHA = 0.6f;            // dimming of a modal page
inline constexpr const char* ROOT_NAME = "InterfaceRoot";  // the persistent interface root
inline constexpr const char* FADE_NAME = "FadeOverlay";    // the screen fade's page
inline constexpr const char* POPUPS_NAME = "TextPopups";   // the floating text pool
inline constexpr int FADE_SORTING_ORDER = 32767;           // the fade draws over every page
inline constexpr int TEXT_POPUP_COUNT = 8;                 // popups in the pool

using PageBuilder = std::function<void(engine::Transform* root)>;  // adds one page under the root

// A page object stretched over the screen: overlay Canvas, CanvasScaler (1080 × 1920), CanvasGroup and
// RadiusRaycaster; when modal, a first child "DarkPanel" (full screen, black at 0.6 alpha, hit target of
// low rank, so that a touch near a button goes to the button).
// The caller adds its UIPage subclass.
engine::SceneObject* MakePageObject(engine::Transform* root, const std::string& name, bool modal);
// An Image + Button named name, with a label child localised by labelTag (empty: no label); a
// RadiusTouchUI lets a touch within the finger radius beside it press it.
engine::Button* MakeButton(engine::Transform* parent, const std::string& name, engine::Vector2 pos,
                           engine::Vector2 size, const std::string& labelTag);
// A Label localised by tag (empty: text as given); not a hit target.
engine::Label* MakeLabel(engine::Transform* parent, const std::string& name, engine::Vector2 pos,
                         engine::Vector2 size, const std::string& tag, float fontSize = 48,
                         const std::string& text = "");
// A plain Image of that colour; not a hit target unless raycastTarget.
engine::Image* MakeImage(engine::Transform* parent, const std::string& name, engine::Vector2 pos,
                         engine::Vector2 size, engine::Color color = engine::Color::White(),
                         bool raycastTarget = false);
// A UIMovHelper on target whose hidden place is offset away (a "markerOut" child at offset).
UIMovHelper* AddSlideIn(engine::SceneObject* target, engine::Vector3 offset, float smoothTime = 0.25f);

// The persistent interface root: UIHandler with its click AudioSource, RadiusRaycastHandler, an
// EventSystem with its TavEventSysHandler; then every page builder in order (one page per child), then the
// fade overlay page with FadeOutScreen and the floating text pool. Survives scene loads.
engine::SceneObject* BuildInterfaceRoot(const std::vector<PageBuilder>& pages = {});

}  // namespace InterfaceBuild
