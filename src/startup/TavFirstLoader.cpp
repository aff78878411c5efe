#include "startup/TavFirstLoader.h"

#include "data/TavMusicSave.h"

#include <engine/core/Log.h>
#include <engine/core/Scene.h>
#include <engine/core/Sequence.h>

void TavFirstLoader::Awake() {
    TavMusicSave::Init();
    // A shipped game keeps its log quiet; warnings and errors still reach the player's log, so a broken
    // file or store is never silent.
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
}

void TavFirstLoader::Start() { StartSequence(LoadNext()); }

engine::Sequence TavFirstLoader::LoadNext() {
    co_await engine::EndOfFrame();  // the first scene gets two frames on screen
    co_await engine::EndOfFrame();
    m_async = engine::SceneManager::LoadSceneAsync(LOADING_SCENE, engine::LoadSceneMode::Additive);
    if (!m_async) co_return;  // no such scene: the first scene stays up
    m_async->SetAllowSceneActivation(false);
    while (m_async->Progress() <= TAKE_OVER_PROGRESS) co_await engine::NextFrame();
    m_async->SetAllowSceneActivation(true);
    m_async.reset();
}
