#include "startup/TavGameLoader.h"

#include "data/TavMusicSave.h"
#include "data/UserData.h"
#include "services/TavAdsHandler.h"
#include "text/TavLocalizer.h"
#include "ui/UIHandler.h"

#include <engine/core/Log.h>
#include <engine/core/Time.h>

engine::SpritePtr TavGameLoader::GameIcon() { return _i ? _i->m_gameIcon : nullptr; }

void TavGameLoader::Awake() {
    engine::Time::SetTargetFrameRate(TARGET_FRAME_RATE);
    UserData::Init();
    engine::Log::SetMinLevel(engine::LogLevel::Warning);  // quiet, but broken data is still reported
    _i = this;
    TavMusicSave::Init();
    theLocalizer::Initialize();
    m_services.facebookInit.Emit();
    m_services.crossPromotionInit.Emit();
    m_services.nativeShareInit.Emit();
    Tav::TavAdsHandler::Initialize();
    // The interface root survives scene loads, so a second entry into this scene finds it and makes none.
    if (!UIHandler::I() && UIPrefab) UIPrefab();
}

void TavGameLoader::Start() {
    m_services.appsFlyerInit.Emit();
    m_services.flurryInit.Emit();
    Tav::TavAdsHandler::Initialize();
}

void TavGameLoader::OnDestroy() {
    if (_i == this) _i = nullptr;
}

void GameLoader::Awake() {
    // The engine reads one pointer, the first finger, already: there is no multi-touch to switch off.
    TavGameLoader::Awake();
}
