/*
 * Moves one alpha value up or down on each drawing pass and makes scene switches wait until it
 * reaches the dark end. DrawPass, run from a render hook while the component is enabled, changes
 * m_fAlpha; Update reads it together with the load's progress. LoadScene starts loading at once
 * and Update darkens when the load is ready, while LoadSceneAsync darkens first and Update then
 * starts the load. The direction stays at +1 after the switch until another call changes it.
 */
#include "ui/FadeOutScreen.h"

#include <engine/core/Engine.h>
#include <engine/core/Scene.h>
#include <engine/core/Time.h>
#include <engine/ui/Image.h>

#include <algorithm>

namespace {

constexpr float DRAW_THRESHOLD = 0.00001f;  // the overlay is drawn above this alpha
constexpr float LOAD_HELD_AT = 0.9f;        // a held load reports this progress once ready
constexpr float DARK = 0.999f;
constexpr float CLEAR = 0.001f;

// The black overlay texture. The game has no packaged images, so it is made here under its resource name.
engine::TexturePtr LoadFadeTexture() {
    auto texture = std::make_shared<engine::Texture>(FadeOutScreen::TEXTURE_PATH, 1, 1,
                                                     engine::Color32::FromColor(engine::Color::Black()));
    return texture;
}

}  // namespace

void FadeOutScreen::Awake() {
    m_fadeOutTexture = LoadFadeTexture();
    m_textureChecked = true;
    m_fAlpha = 0;
    m_nFadeDir = -1;
}

void FadeOutScreen::OnEnable() {
    // Hook number 0 means not hooked, so a second enable adds no second hook, which would move the
    // alpha twice a pass.
    if (m_drawHook != 0) return;
    const engine::Ref<FadeOutScreen> self = RefAs<FadeOutScreen>();
    m_drawHook = engine::Engine::Get().AddStageHook(engine::FrameStage::Render, [self](float) {
        if (FadeOutScreen* fade = self.Get()) fade->DrawPass(engine::Time::DeltaTime());
    });
}

void FadeOutScreen::OnDisable() {
    if (m_drawHook == 0) return;
    if (engine::Engine* running = engine::Engine::Current()) running->RemoveStageHook(m_drawHook);
    m_drawHook = 0;
}

void FadeOutScreen::OnDestroy() {
    OnDisable();
    Tav::Singleton<FadeOutScreen>::OnDestroy();
}

void FadeOutScreen::DrawPass(float deltaTime) {
    if (!m_textureChecked || !m_fadeOutTexture) {
        m_textureChecked = true;
        if (!m_fadeOutTexture) m_fadeOutTexture = LoadFadeTexture();
    }
    // At speed 2, factor 1 and 0.016 s, an alpha of 0.5 darkens to 0.532. The clamp lets the
    // direction stay set after the fade has ended.
    m_fAlpha = std::clamp(
        m_fAlpha + m_fFadeSpeed * static_cast<float>(m_nFadeDir) * deltaTime * m_fSpeedFactor, 0.0f, 1.0f);
    if (engine::Image* overlay = m_overlay.Get()) {
        if (!overlay->GetSprite() && m_fadeOutTexture) {
            overlay->SetSprite(engine::Sprite::Create("black_bg", m_fadeOutTexture, {0, 0, 1, 1}));
        }
        overlay->SetColor({1, 1, 1, m_fAlpha});
        overlay->SetEnabled(m_fAlpha > DRAW_THRESHOLD);
    }
}

void FadeOutScreen::Update() {
    if (m_async && !m_async->IsDone() && m_async->Progress() >= LOAD_HELD_AT &&
        !m_async->AllowSceneActivation()) {
        // Entered on the LoadScene path; after LoadSceneAsync the direction is already +1 and the
        // fade keeps its own speed.
        if (m_nFadeDir != 1) {
            m_nFadeDir = 1;
            m_fSpeedFactor = 1;
        }
        if (m_fAlpha >= DARK) m_async->SetAllowSceneActivation(true);
    }
    if (!m_sceneToLoad.empty() && m_nFadeDir == 1 && m_fAlpha >= DARK) {
        m_async = engine::SceneManager::LoadSceneAsync(m_sceneToLoad, engine::LoadSceneMode::Single);
        if (m_async) m_async->SetAllowSceneActivation(false);  // an unknown scene is logged by the loader
        // Cleared so that the load starts once; the block above handles the new load from the next
        // update on.
        m_sceneToLoad.clear();
    }
}

float FadeOutScreen::LoadScene(const std::string& sScene, float speed) {
    if (sScene.empty()) {
        m_async.reset();
        return 0;
    }
    m_async = engine::SceneManager::LoadSceneAsync(sScene, engine::LoadSceneMode::Single);
    if (!m_async) return 0;  // an unknown scene is logged by the loader; the screen stays as it is
    m_async->SetAllowSceneActivation(false);
    m_nFadeDir = -1;
    m_fSpeedFactor = speed;
    // The time of a full darkening at factor 1, 0.5 s by default, without the time the load takes.
    return 1 / m_fFadeSpeed;
}

void FadeOutScreen::LoadSceneAsync(const std::string& sScene, float speed) {
    m_async.reset();
    m_sceneToLoad.clear();
    if (sScene.empty()) return;
    m_sceneToLoad = sScene;
    m_nFadeDir = 1;
    m_fSpeedFactor = speed;
}

float FadeOutScreen::BeginFade(int direction, float fSpeedFactor) {
    m_nFadeDir = direction;
    m_fSpeedFactor = fSpeedFactor;
    return 1 / (m_fFadeSpeed * fSpeedFactor);
}

bool FadeOutScreen::IsFinished(int n) const { return n == -1 ? m_fAlpha <= CLEAR : m_fAlpha >= DARK; }
