/*
 * Passes the level's set-up, clean and end steps on to the head manager and keeps the face that
 * set-up returned. SetUp has to come before Clean, since it supplies the face and clears the flag
 * that lets Clean run once. The ambient component is separate and simply rewrites the render
 * settings.
 */
#include "gameplay/Character.h"

#include "gameplay/Head.h"

#include <engine/render/Animator.h>
#include <engine/render/RenderSettings.h>

void CharacterEntity::SetUp() {
    // Without a head manager or a skin the face reference is emptied, so GetHead returns null.
    HeadManager* headManager = m_headManager.Get();
    Head* head = headManager ? headManager->SetUp() : nullptr;
    m_head = head ? head->RefAs<Head>() : engine::Ref<Head>();
    m_isClean = false;
}

void CharacterEntity::EndGame() {
    if (HeadManager* headManager = m_headManager.Get()) headManager->EndGame();
}

void CharacterEntity::Clean() {
    // Repeated calls must not replay the effect or restart the face animation.
    if (m_isClean) return;
    m_isClean = true;
    if (HeadManager* headManager = m_headManager.Get()) headManager->Clean();
    // The face shows its joy without changing its state, so the tasks' last request still stands.
    Head* head = m_head.Get();
    if (head && head->m_animator) head->m_animator->CrossFade(FUN_ANIM, TRANSITION);
}

void LevelAmbientColor::Apply() const {
    engine::RenderSettings::SetAmbientLight(m_ambientColor);
    engine::RenderSettings::SetReflectionIntensity(m_intensity);
    engine::RenderSettings::SetFogStartDistance(m_fogNear);
    engine::RenderSettings::SetFogEndDistance(m_fogFar);
    engine::RenderSettings::SetFogColor(m_fogCol);
    engine::RenderSettings::SetFog(true);
    // The start and end distances above describe a linear fade.
    engine::RenderSettings::SetFogMode(engine::FogMode::Linear);
}

void LevelAmbientColor::Start() { Apply(); }

void LevelAmbientColor::Update() { Apply(); }
