/*
 * Builds the game's interface out of code and keeps it in one root object that outlasts scene
 * changes. BuildInterfaceRoot creates the root with its click sound and input handlers, runs the
 * caller's page builders in list order, then adds the fade cover and the pool of text popups. The
 * Make functions and AddSlideIn are the pieces for filling a page; they return the component or
 * object they made so that the caller can go on configuring it. Each page, the fade and the popup
 * pool carry a canvas of their own, and the sorting orders of these canvases decide what covers
 * what.
 */
#include "scenes/InterfaceBuild.h"

#include "art/InterfaceArt.h"
#include "art/Sounds.h"
#include "framework/TavEventSysHandler.h"
#include "text/TavLocalizer.h"
#include "ui/FadeOutScreen.h"
#include "ui/RadiusRaycaster.h"
#include "ui/TavTextPopup.h"
#include "ui/UIHandler.h"
#include "ui/UIMovHelper.h"

#include <engine/audio/AudioClip.h>
#include <engine/audio/AudioSource.h>
#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/EventSystem.h>
#include <engine/ui/Image.h>
#include <engine/ui/Label.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>

#include <algorithm>

namespace InterfaceBuild {

namespace {

constexpr float BUTTON_TEXT_SHARE = 0.42f;  // a button's caption is this share of its height
// The cap takes over once a button is higher than about 152 units, since 152.4 * 0.42 is 64.
constexpr float MAX_BUTTON_FONT_SIZE = 64;  // reference units
const engine::Color BUTTON_TEXT_COLOR{0.2f, 0.32f, 0.36f, 1};  // dark teal on the mint button

constexpr const char* DARK_PANEL = "DarkPanel";
constexpr const char* MARKER_OUT = "markerOut";
constexpr int POPUP_SORTING_ORDER = 32766;  // popups draw over the pages, under the fade
constexpr engine::Vector2 POPUP_SIZE{600, 120};

// Position and size count in reference units when the parent lies under a canvas from
// AddScaledCanvas, so they need no adjusting to the real screen.
engine::RectTransform* MakeRect(engine::Transform* parent, const std::string& name, engine::Vector2 pos,
                                engine::Vector2 size) {
    engine::RectTransform* rect = engine::RectTransform::Create(name, parent);
    rect->SetAnchoredPosition(pos);
    rect->SetSizeDelta(size);
    return rect;
}

engine::RectTransform* MakeStretched(engine::Transform* parent, const std::string& name) {
    engine::RectTransform* rect = engine::RectTransform::Create(name, parent);
    rect->SetStretch();
    return rect;
}

// The scaler works per canvas, so each separately sorted layer needs this call to keep the same
// scale as the others.
void AddScaledCanvas(engine::SceneObject& object, int sortingOrder) {
    auto* canvas = object.AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
    canvas->SetSortingOrder(sortingOrder);
    auto* scaler = object.AddComponent<engine::CanvasScaler>();
    scaler->SetScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({REFERENCE_WIDTH, REFERENCE_HEIGHT});
    // The pages are laid out on the reference portrait screen: on any other shape (a tall phone, a wide
    // desktop window) all of it stays on screen, and stretched backgrounds still fill the whole screen.
    scaler->SetScreenMatchMode(engine::CanvasScaler::ScreenMatchMode::Expand);
}

// The tag only decides whether the localizer is added; its value is not passed on. The label must
// therefore already hold the tag as its text before this call. With an empty tag the label keeps
// its literal text.
void Localise(engine::SceneObject& object, const std::string& tag) {
    if (tag.empty()) return;
    object.AddComponent<TavLocalizerText>();  // takes the label's text as its tag when it wakes
}

void BuildFadeOverlay(engine::Transform* root) {
    engine::RectTransform* page = MakeStretched(root, FADE_NAME);
    AddScaledCanvas(page->Object(), FADE_SORTING_ORDER);
    engine::RectTransform* cover = MakeStretched(&page->GetTransform(), "FadeImage");
    auto* image = cover->Object().AddComponent<engine::Image>();
    // Clear, disabled and deaf to touches: the cover spans the whole screen above the pages, so in
    // any other starting state it could hide them or swallow their input.
    image->SetColor(engine::Color::Clear());
    image->SetRaycastTarget(false);
    image->SetEnabled(false);
    auto* fade = page->Object().AddComponent<FadeOutScreen>();
    fade->m_overlay = image->RefAs<engine::Image>();
}

// The popups are all made up front, stacked at the same position, and handed to the handler in
// creation order. Their text ignores touches because the pool lies over the pages and would
// otherwise block the buttons beneath it.
void BuildTextPopups(engine::Transform* root) {
    engine::RectTransform* pool = MakeStretched(root, POPUPS_NAME);
    AddScaledCanvas(pool->Object(), POPUP_SORTING_ORDER);
    auto* handler = pool->Object().AddComponent<TavTextPopupHandler>();
    for (int i = 0; i < TEXT_POPUP_COUNT; ++i) {
        engine::RectTransform* popupRect = MakeRect(&pool->GetTransform(), "TextPopup", {0, 0}, POPUP_SIZE);
        engine::RectTransform* textRect = MakeStretched(&popupRect->GetTransform(), "Text");
        auto* label = textRect->Object().AddComponent<engine::RichLabel>();
        label->SetRaycastTarget(false);
        auto* popup = popupRect->Object().AddComponent<TavTextPopup>();
        popup->m_text = label->RefAs<engine::RichLabel>();
        handler->m_texts.push_back(popup->RefAs<TavTextPopup>());
    }
}

}  // namespace

// The caller adds the page's content after this returns, so on a modal page the dark panel is the
// first child. Pages share sorting order 0, which leaves them under the popups.
engine::SceneObject* MakePageObject(engine::Transform* root, const std::string& name, bool modal) {
    engine::RectTransform* rect = MakeStretched(root, name);
    engine::SceneObject& page = rect->Object();
    AddScaledCanvas(page, 0);
    page.AddComponent<engine::CanvasGroup>();
    page.AddComponent<RadiusRaycaster>();
    if (modal) {
        engine::RectTransform* dark = MakeStretched(&page.GetTransform(), DARK_PANEL);
        auto* image = dark->Object().AddComponent<engine::Image>();
        image->SetColor({0, 0, 0, DARK_PANEL_ALPHA});
        // As a raycast target the panel catches the touches that miss the page's buttons.
        image->SetRaycastTarget(true);
        // The panel takes a touch only where no button is near: every button outranks it.
        auto* touch = dark->Object().AddComponent<RadiusTouchUI>();
        // The panel already stretches over the page, so it needs no extra touch margin around its
        // edges.
        touch->m_touchRadiusLeft = touch->m_touchRadiusTop = 0;
        touch->m_touchRadiusRight = touch->m_touchRadiusBottom = 0;
        touch->m_priority = RadiusTouchUI::Priority::Low;
    }
    return &page;
}

// The touch target is the button's own image. An empty tag makes a button without a caption child,
// for callers that put something else on its face.
engine::Button* MakeButton(engine::Transform* parent, const std::string& name, engine::Vector2 pos,
                           engine::Vector2 size, const std::string& labelTag) {
    engine::RectTransform* rect = MakeRect(parent, name, pos, size);
    auto* image = rect->Object().AddComponent<engine::Image>();
    // Sliced drawing stretches the middle of the sprite and keeps its borders, so one picture
    // serves buttons of any proportion.
    image->SetSprite(Art::GetSprite(Art::BUTTON));
    image->SetType(engine::Image::Type::Sliced);
    image->SetRaycastTarget(true);
    auto* button = rect->Object().AddComponent<engine::Button>();
    button->SetTargetGraphic(image);
    // A finger covers more than the button's face: a touch just beside it still presses it.
    rect->Object().AddComponent<RadiusTouchUI>();
    if (!labelTag.empty()) {
        engine::RectTransform* labelRect = MakeStretched(&rect->GetTransform(), "Label");
        auto* label = labelRect->Object().AddComponent<engine::Label>();
        label->SetText(labelTag);
        // A button 100 units high gets a caption of size 42, one 200 units high gets 64 rather
        // than 84.
        label->SetFontSize(
            std::min(size.y * BUTTON_TEXT_SHARE, MAX_BUTTON_FONT_SIZE));  // readable on the button
        label->SetColor(BUTTON_TEXT_COLOR);
        // The caption covers the whole button, so it must let touches through to the image below.
        label->SetRaycastTarget(false);
        Localise(labelRect->Object(), labelTag);
    }
    return button;
}

// A tag wins over the text, which is used only when the tag is empty. The text is then shown as
// given, without a localizer.
engine::Label* MakeLabel(engine::Transform* parent, const std::string& name, engine::Vector2 pos,
                         engine::Vector2 size, const std::string& tag, float fontSize,
                         const std::string& text) {
    engine::RectTransform* rect = MakeRect(parent, name, pos, size);
    auto* label = rect->Object().AddComponent<engine::Label>();
    label->SetText(tag.empty() ? text : tag);
    label->SetFontSize(fontSize);
    label->SetRaycastTarget(false);
    Localise(rect->Object(), tag);
    return label;
}

engine::Image* MakeImage(engine::Transform* parent, const std::string& name, engine::Vector2 pos,
                         engine::Vector2 size, engine::Color color, bool raycastTarget) {
    engine::RectTransform* rect = MakeRect(parent, name, pos, size);
    auto* image = rect->Object().AddComponent<engine::Image>();
    image->SetColor(color);
    image->SetRaycastTarget(raycastTarget);
    return image;
}

// The offset is kept as the local position of a child marker, so it is measured from the target in
// the target's own space: an offset of (300, 0, 0) puts the marker 300 units along its x axis. The
// helper itself receives only the smoothing time. A null target yields null, so the result needs a
// check when the target may be absent.
UIMovHelper* AddSlideIn(engine::SceneObject* target, engine::Vector3 offset, float smoothTime) {
    if (!target) return nullptr;
    engine::SceneObject* marker = engine::CreateObject(MARKER_OUT, &target->GetTransform());
    marker->GetTransform().SetLocalPosition(offset);
    auto* helper = target->AddComponent<UIMovHelper>();
    helper->m_fSmoothDampTime = smoothTime;
    return helper;
}

engine::SceneObject* BuildInterfaceRoot(const std::vector<PageBuilder>& pages) {
    engine::Engine& running = engine::Engine::Get();
    // Everything is created and wired inside the batch, so references such as the fade's overlay
    // and the popup list are filled in before it ends. Each begin needs its matching end below.
    running.BeginCreationBatch();
    engine::SceneObject* root = running.CreateObject(ROOT_NAME);
    auto* click = root->AddComponent<engine::AudioSource>();
    // The click of every button, made in code like the game's other sounds.
    click->SetClip(engine::AudioClip::FromSamples(Tav::SOUND_CLICK, Tav::MakeSoundSamples(Tav::SOUND_CLICK),
                                                  1, Tav::SOUND_RATE));
    // Without this the click would sound once as soon as the source wakes.
    click->SetPlayOnAwake(false);
    root->AddComponent<UIHandler>();
    root->AddComponent<RadiusRaycastHandler>();
    root->AddComponent<engine::EventSystem>();
    root->AddComponent<Tav::TavEventSysHandler>();  // what the player last pressed, for gameplay to ask
    for (const PageBuilder& build : pages) {
        // An empty builder is skipped, as calling an empty std::function would throw.
        if (build) build(&root->GetTransform());
    }
    BuildFadeOverlay(&root->GetTransform());
    BuildTextPopups(&root->GetTransform());
    running.DontDestroyOnLoad(root);
    running.EndCreationBatch();
    return root;
}

}  // namespace InterfaceBuild
