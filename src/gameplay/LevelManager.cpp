#include "gameplay/LevelManager.h"

#include "audio/GameSounds.h"
#include "audio/TavAudioManager.h"
#include "data/UserData.h"
#include "effects/CombineEffect.h"
#include "framework/TavHelper.h"
#include "gameplay/Character.h"
#include "gameplay/DayLabel.h"
#include "gameplay/HandTUTHandler.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/Randomizer.h"
#include "gameplay/TaskEntity.h"
#include "gameplay/ToolHandler.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/render/Camera.h>
#include <engine/ui/RichLabel.h>

#include <cmath>

namespace {

constexpr float GLIDE_SPEED = 2;  // extra camera speed factor while gliding in, and toward the end view

// The current tool of the level's tool owner, or null.
ToolEntity* CurrentTool(const engine::Ref<ToolHandler>& handler) {
    const ToolHandler* tools = handler.Get();
    return tools ? tools->m_currTool : nullptr;
}

}  // namespace

LevelManager::~LevelManager() {
    if (I == this) I = nullptr;
}

void LevelManager::Awake() {
    I = this;
    if (LevelEntity* level = m_level.Get()) level->GetTransform().SetParent(&GetTransform());
}

void LevelManager::OnDestroy() {
    if (I == this) I = nullptr;
}

void LevelManager::Start() {
    if (LevelEntity* level = m_level.Get()) {
        level->GetTransform().SetParent(&GetTransform());
        level->SetUp(this);
    }
    if (HandTUTHandler* hand = m_tutHandler.Get()) hand->Hide();
    if (ToolEntity* tool = CurrentTool(m_toolHandler)) tool->DisableTool(0);
    const LevelStarted level{UserData::GetLastLevel() + 1};
    if (engine::RichLabel* day = m_dayText.Get())
        day->SetText(DayLabel());
    m_events.setUp.Emit(level);
    StartGame();
}

void LevelManager::StartGame() {
    if (m_isGameStarted) return;
    _replay = false;
    m_stateTimer = 0;
    m_isGameStarted = true;
    if (LevelEntity* level = m_level.Get()) level->StartGame();
    m_events.started.Emit(LevelStarted{UserData::GetLastLevel() + 1});
    if (ToolEntity* tool = CurrentTool(m_toolHandler)) tool->ActiveTool();
    if (HandTUTHandler* hand = m_tutHandler.Get()) hand->ShowDragControl();
}

void LevelManager::Update() {
    m_stateTimer += engine::Time::DeltaTime();
    if (!m_isGameStarted) return;

    HandTUTHandler* hand = m_tutHandler.Get();
    ToolEntity* tool = CurrentTool(m_toolHandler);
    if (hand && hand->IsShowing() && hand->CanHide() && tool && tool->IsActivating()) hand->Hide();

    if (m_isGameFinished) {
        UpdateEndGame();
        return;
    }
    if (LevelEntity* level = m_level.Get()) level->OnUpdate(this);
    // Glides in slowly during the first second of play, then follows the anchor tightly.
    if (CameraFollow* camera = m_cameraHandler.Get()) {
        camera->UpdateCam(m_ingameView, m_camOffset,
                          GLIDE_SPEED * engine::math::Clamp01(1 - m_stateTimer) + END_CAM_SPEED);
    }
}

void LevelManager::UpdateEndGame() {
    LevelEntity* level = m_level.Get();
    // A lost level leaves the patient as the player left them: the targets stay on the dirty nose under
    // the lose page, and only the head eases back to rest. The clean-up and the joy belong to a win.
    if (level && m_isWin) level->UpdateEndGame();
    if (level && !m_isWin) level->EaseHeadToRest(false);
    const float t = m_stateTimer;
    if (m_isWin && t >= CLEAN_TIME) {
        if (CharacterEntity* character = level ? level->m_character.Get() : nullptr) character->Clean();
    }
    CameraFollow* camera = m_cameraHandler.Get();
    if (!camera) return;
    if (t < END_VIEW_TIME) {
        camera->UpdateCam(m_ingameView, m_camOffset, END_CAM_SPEED);
    } else {
        // Swings slowly at first and settles one second later.
        const float speed = GLIDE_SPEED * engine::math::Clamp01(END_VIEW_TIME + 1 - t) + END_CAM_SPEED;
        camera->UpdateCam(m_endView, m_camOffset, speed);
    }
}

void LevelManager::EndGame(bool isWin) {
    if (m_isGameFinished) return;
    m_stateTimer = 0;
    m_isGameFinished = true;
    m_isWin = isWin;
    m_isWinSaved = false;
    LevelEnded ended;
    ended.isWin = isWin;
    if (isWin) {
        const UserData::WinBooking booking = UserData::BookWin(Randomizer::GetLevelNumber(Randomizer::CURRENT));
        m_isWinSaved = booking.saved;
        ended.saved = booking.saved;
        ended.levelID = booking.levelId;
        if (CombineEffect* effect = m_winEffect.Get()) effect->Play();
        Tav::TavAudioManager::Play(Tav::SOUND_WIN, 1, 0, false);
    } else {
        ended.levelID = UserData::GetFlurryLevelID();
        ShowDisappointment();
    }
    // On a win the id is read after the counters moved, so it carries the new level count.
    ended.fbLevelID = UserData::GetFBLevelID();
    m_events.ended.Emit(ended);
    StartSequence(EndSequence());
}

void LevelManager::ShowDisappointment() {
    LevelEntity* level = m_level.Get();
    CharacterEntity* character = level ? level->m_character.Get() : nullptr;
    if (Head* head = character ? character->GetHead() : nullptr) head->SetSate(LOST_FACE);
}

engine::Sequence LevelManager::EndSequence() {
    m_stateTimer = 0;
    if (LevelEntity* level = m_level.Get()) level->EndGame();
    co_await engine::Seconds(HUD_OFF_TIME);
    if (engine::SceneObject* hud = m_hudUI.Get()) hud->SetActive(false);
    if (ToolEntity* tool = CurrentTool(m_toolHandler)) tool->DisableTool(0);
    // The gesture hint goes with the tool: a level ended before the first touch (given up) would
    // otherwise keep pointing at a tool that is gone, over the end pages.
    if (HandTUTHandler* hand = m_tutHandler.Get()) hand->Hide();
    if (!m_isWin) {
        m_events.endPageDue.Emit(EndPageDue{false});
        co_return;
    }
    co_await engine::Seconds(WIN_PAGE_TIME - HUD_OFF_TIME);
    m_events.endPageDue.Emit(EndPageDue{true});
}

void LevelManager::OnTaskActivate(TaskEntity* taskEntity) {
    // The task names its tool; the tools hear it from here rather than reading it back from the level.
    const ToolEntity::Tool kind = taskEntity ? taskEntity->m_type : ToolEntity::Tool::None;
    if (ToolHandler* tools = m_toolHandler.Get()) tools->SetUp(kind);
    if (MousePainter* painter = m_mousePainter.Get()) painter->SetEnabled(kind == ToolEntity::Tool::Strips);
    m_events.taskChanged.Emit(TaskChanged{kind});
}

void LevelManager::ShowSwipeTUT() {
    if (HandTUTHandler* hand = m_tutHandler.Get()) hand->ShowDownControl();
}

void LevelManager::HideTUT() {
    HandTUTHandler* hand = m_tutHandler.Get();
    if (hand && hand->IsShowing() && hand->CanHide()) hand->Hide();
}

int LevelManager::GetCoinsAdded() const { return UserData::GetCoins() - m_oldCoins; }

engine::Vector3 LevelManager::GetWorldPos(engine::Vector3 screenPosition, float z) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return engine::Vector3(0, 0, z);
    const engine::Ray ray = camera->ScreenPointToRay(engine::Vector3(screenPosition.x, screenPosition.y, 0));
    _plane = engine::Plane(engine::math::FORWARD, engine::Vector3(0, 0, z));
    // The line of the ray meets the plane even behind its origin; only a parallel ray misses it.
    const float along = glm::dot(ray.direction, _plane.normal);
    if (std::fabs(along) < 1e-6f) return ray.origin;
    return ray.GetPoint(-_plane.GetDistanceToPoint(ray.origin) / along);
}

engine::Vector3 LevelManager::GetScreenPos(engine::Vector3 worldPos) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return engine::Vector3(0);
    engine::Vector3 screen = camera->WorldToScreenPoint(worldPos);
    screen.z = 0;
    return screen;
}
