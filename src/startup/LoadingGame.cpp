#include "startup/LoadingGame.h"

#include <engine/core/Scene.h>
#include <engine/core/Time.h>

void LoadingGame::Start() {
    m_async = engine::SceneManager::LoadSceneAsync(m_nextScene, engine::LoadSceneMode::Single);
    if (m_async) m_async->SetAllowSceneActivation(false);
    m_fTimer = 0;
}

void LoadingGame::Update() {
    const float frame = engine::Time::DeltaTime();
    m_fTimer += frame;
    // A scene allowed to take over does so at the end of the next frame, which still shows this screen: it
    // is allowed as soon as the screen will have been up for the hold by then. Allowed only once the hold
    // had passed, it would keep the screen up for one frame more than designed before the level appears.
    if (m_async && !m_async->AllowSceneActivation() && m_async->Progress() >= TAKE_OVER_PROGRESS &&
        m_fTimer + frame > MIN_SHOW_TIME) {
        m_async->SetAllowSceneActivation(true);
        IsGameLoaded = true;
    }
}
