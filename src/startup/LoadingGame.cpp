#include "startup/LoadingGame.h"

#include <engine/core/Scene.h>
#include <engine/core/Time.h>

void LoadingGame::Start() {
    m_async = engine::SceneManager::LoadSceneAsync(m_nextScene, engine::LoadSceneMode::Single);
    if (m_async) m_async->SetAllowSceneActivation(false);
    m_fTimer = 0;
}

void LoadingGame::Update() {
    m_fTimer += engine::Time::DeltaTime();
    if (m_async && !m_async->AllowSceneActivation() && m_async->Progress() >= TAKE_OVER_PROGRESS &&
        m_fTimer > MIN_SHOW_TIME) {
        m_async->SetAllowSceneActivation(true);
        IsGameLoaded = true;
    }
}
