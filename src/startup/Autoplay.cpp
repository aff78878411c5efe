#include "startup/Autoplay.h"

#include "data/UserData.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/Character.h"
#include "gameplay/Head.h"
#include "gameplay/LevelEntity.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Randomizer.h"
#include "gameplay/ResourcesManager.h"
#include "gameplay/TaskEntity.h"
#include "gameplay/ToolEntity.h"
#include "tasks/StripsTask.h"
#include "ui/UIHandler.h"
#include "ui/UIPage.h"
#include "ui/UIShowUnlockTool.h"

#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/device/Haptics.h>
#include <engine/render/Camera.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>
#include <array>

namespace {

constexpr float MIN_GAIN = 0.2f;
constexpr float MAX_GAIN = 5;
constexpr float GAIN_BLEND = 0.3f;  // share of a new measurement in the learnt gain
constexpr float APPROACH = 0.6f;    // share of the remaining distance covered per frame
constexpr int REGRIP_FRAMES = 3;    // a press the tool has not taken by then is lifted and tried again

engine::Vector2 ScreenSize() {
    return {static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())};
}

bool OnScreen(engine::Vector2 p) {
    const engine::Vector2 size = ScreenSize();
    return p.x >= 0 && p.y >= 0 && p.x <= size.x && p.y <= size.y;
}

engine::Vector2 ClampToScreen(engine::Vector2 p) {
    const engine::Vector2 size = ScreenSize();
    return {std::clamp(p.x, 0.0f, size.x), std::clamp(p.y, 0.0f, size.y)};
}

// The screen point the tool aims at: its aim marker, else its tip.
bool AimOf(ToolEntity& tool, engine::Vector3& aim) {
    const engine::Transform* marker = tool.m_targetMarker ? tool.m_targetMarker : tool.GetToolMarker();
    if (!marker) return false;
    aim = LevelManager::GetScreenPos(marker->Position());
    return true;
}

// The unlocked tool kinds the patient's head has no task object for: a level drawn from them cannot start.
std::string ToolsWithoutTask(const LevelManager& manager) {
    const ResourcesManager* resources = manager.m_rsManager.Get();
    const CharacterHandler* handler = manager.m_characterHandler.Get();
    const CharacterEntity* character = handler ? handler->m_character.Get() : nullptr;
    const HeadManager* head = character ? character->m_headManager.Get() : nullptr;
    std::string names;
    if (!resources) return names;
    for (const ToolEntity::ToolUnlock* row : resources->GetUnlockedList()) {
        if (head && head->GetTask(row->m_tool)) continue;
        names += (names.empty() ? "" : ",") + std::string(ToolEntity::ToolName(row->m_tool));
    }
    return names;
}

}  // namespace

Autoplay::Autoplay(engine::ScriptedInput& pointer, int levels, std::FILE* out)
    : m_pointer(pointer), m_out(out), m_levels(levels) {
    if (m_levels <= 0) m_finished = true;
    // Every page that opens is logged, also one opened and hidden again within a frame.
    UIHandler::s_onPageEnabled = [this](UIPage& page) {
        if (m_finished) return;
        const std::string& name = page.Object().Name();
        if (name == m_lastPage) return;
        m_lastPage = name;
        std::fprintf(m_out, "page %s\n", name.c_str());
        std::fflush(m_out);
    };
}

Autoplay::~Autoplay() { UIHandler::s_onPageEnabled = nullptr; }

void Autoplay::BeforeFrame() {
    if (m_finished) return;
    if (m_allWon) {
        AwaitLastWinPage();
        return;
    }
    if (TapThroughPages()) {
        if (LevelManager* manager = LevelManager::I;
            manager && manager->m_isGameFinished && m_manager.Get() == manager && !m_reported) {
            EndLevel(*manager);
        }
        if (++m_waitFrames > MAX_WAIT_FRAMES) Fail(STATUS_FAILED, "stuck on the page " + m_frontPage);
        return;
    }
    LevelManager* manager = LevelManager::I;
    const bool inPlay = manager && manager->m_isGameStarted;
    if (inPlay && m_manager.Get() != manager) BeginLevel(*manager);
    if (m_finished) return;
    if (!inPlay || m_manager.Get() != manager) {
        if (++m_waitFrames > MAX_WAIT_FRAMES) Fail(STATUS_FAILED, "no level started within the wait");
        return;
    }
    if (manager->m_isGameFinished) {
        if (!m_reported) EndLevel(*manager);
        if (++m_waitFrames > MAX_WAIT_FRAMES) Fail(STATUS_FAILED, "the next level did not start");
        return;
    }
    ++m_frames;
    if (m_frames > MAX_LEVEL_FRAMES) {
        Fail(STATUS_FAILED, "level " + std::to_string(m_levelNumber) + " is stuck after " +
                                std::to_string(m_frames) + " frames");
        return;
    }
    Play(*manager);
}

void Autoplay::Stop(const std::string& reason) {
    if (m_finished) return;
    Fail(STATUS_FAILED, reason);
}

void Autoplay::BeginLevel(LevelManager& manager) {
    m_manager = manager.RefAs<LevelManager>();
    m_reported = false;
    m_frames = 0;
    m_waitFrames = 0;
    m_target.Reset();
    m_down = false;  // a new scene starts with the finger taken as up
    m_untouchedFrames = 0;
    m_gain = 1;
    m_peeling = false;
    m_pullDir = engine::Vector2(0);
    m_levelNumber = UserData::GetLastLevel() + 1;
    m_map = UserData::GetLastMapID();
    m_kind = LevelKindName(Randomizer::GetLevelKind(Randomizer::CURRENT, Randomizer::CURRENT));
    engine::Haptics::ResetCounts();

    m_tools.clear();
    std::string unplayable;
    const LevelEntity* level = manager.m_level.Get();
    if (level) {
        for (const engine::Ref<TaskEntity>& task : level->m_taskList) {
            if (!task) continue;
            const char* name = ToolEntity::ToolName(task->m_type);
            m_tools += (m_tools.empty() ? "" : ",") + std::string(name);
            if (task->m_type == ToolEntity::Tool::None || task->m_type >= ToolEntity::Tool::Count)
                unplayable += (unplayable.empty() ? "" : ",") + std::string(name);
        }
    }
    const std::string where = "level " + std::to_string(m_levelNumber) + " map " + std::to_string(m_map);
    if (m_tools.empty()) {
        Fail(STATUS_UNPLAYABLE, where + " cannot be played yet: it drew from tools without a task (" +
                                    ToolsWithoutTask(manager) + ")");
    } else if (!unplayable.empty()) {
        Fail(STATUS_UNPLAYABLE, where + " needs " + unplayable + ", which the bot cannot play yet");
    }
}

AcneEntity* Autoplay::ChooseTarget(LevelManager& manager, engine::Vector3 aim) {
    LevelEntity* level = manager.m_level.Get();
    TaskEntity* task = level ? level->m_currTask.Get() : nullptr;
    if (!task) return nullptr;
    const std::vector<AcneEntity*>& left = task->m_currList;
    if (AcneEntity* current = m_target.Get();
        current && std::find(left.begin(), left.end(), current) != left.end()) {
        return current;
    }
    AcneEntity* nearest = nullptr;
    float best = 0;
    for (AcneEntity* candidate : left) {
        if (!candidate) continue;
        const float distance = glm::length(candidate->GetScreenPos() - aim);
        if (!nearest || distance < best) {
            nearest = candidate;
            best = distance;
        }
    }
    m_target = nearest ? nearest->RefAs<AcneEntity>() : engine::Ref<AcneEntity>();
    return nearest;
}

void Autoplay::Play(LevelManager& manager) {
    LevelEntity* level = manager.m_level.Get();
    if (level && level->m_currTask && Peel(*level->m_currTask)) return;
    ToolEntity* tool = level ? level->GetCurrTool() : nullptr;
    engine::Vector3 aim{0};
    if (!level || !level->m_currTask || !tool || !tool->IsShowing() || !AimOf(*tool, aim)) {
        Lift();  // between two tasks: nothing to work on
        return;
    }
    AcneEntity* target = ChooseTarget(manager, aim);
    if (!target) {
        Lift();
        return;
    }
    if (!m_down) {
        m_finger = ClampToScreen({aim.x, aim.y});  // the finger goes onto the tool
        m_pointer.Press(m_finger);
        m_down = true;
        m_untouchedFrames = 0;
        m_lastMove = engine::Vector2(0);
        return;
    }
    if (!tool->IsActivating()) {
        // The tool was not ready for the press (still sliding in): lift and press again.
        if (++m_untouchedFrames > REGRIP_FRAMES)
            Lift();
        else
            m_pointer.Hold(1);
        return;
    }
    m_untouchedFrames = 0;
    if (AcneEntity* held = level->m_currTask->GetCurrAcne();
        held && tool->m_tool == ToolEntity::Tool::Tweezers) {
        PullPlug(*held);
        return;
    }
    m_pullDir = engine::Vector2(0);

    const float moved = glm::length(m_lastMove);
    if (moved > 1) {
        const engine::Vector2 seen{aim.x - m_lastAim.x, aim.y - m_lastAim.y};
        const float gain = std::clamp(glm::dot(seen, m_lastMove) / (moved * moved), MIN_GAIN, MAX_GAIN);
        m_gain += (gain - m_gain) * GAIN_BLEND;
    }
    const engine::Vector3 goal = target->GetScreenPos();
    const engine::Vector2 error{goal.x - aim.x, goal.y - aim.y};
    engine::Vector2 step{0};
    if (glm::length(error) > AIM_TOLERANCE) {
        step = error * (APPROACH / m_gain);
        const float length = glm::length(step);
        if (length > MAX_STEP) step *= MAX_STEP / length;
    }
    m_lastAim = aim;
    MoveFinger(m_finger + step);
}

void Autoplay::MoveFinger(engine::Vector2 to) {
    if (!OnScreen(to)) {
        Lift();  // out of room: the finger lets go and grips the tool again where it is
        return;
    }
    m_lastMove = to - m_finger;
    m_finger = to;
    if (m_lastMove == engine::Vector2(0))
        m_pointer.Hold(1);
    else
        m_pointer.MoveTo(m_finger);
}

void Autoplay::PullPlug(AcneEntity& held) {
    // Straight up or down the face, whichever has more room, away from where the plug is rooted.
    if (m_pullDir == engine::Vector2(0)) {
        const engine::Vector3 root = held.GetScreenPos();
        m_pullDir = root.y < ScreenSize().y / 2 ? engine::Vector2(0, 1) : engine::Vector2(0, -1);
    }
    MoveFinger(m_finger + m_pullDir * PULL_STEP);
    m_lastMove = engine::Vector2(0);  // the aim learns nothing from a pull: the tool is held by the plug
}

bool Autoplay::Peel(TaskEntity& task) {
    auto* strips = dynamic_cast<StripsTask*>(&task);
    if (!strips || !strips->IsStripsModeActivated() || !strips->m_flipEffectTM) return false;
    if (strips->m_isStripsEnd || strips->IsFinished()) {
        Lift();  // the strip slides off by itself
        m_peeling = false;
        return true;
    }
    if (!m_peeling) {
        // The finger that painted lets go first; the peel is a new touch above the strip's middle.
        if (m_down) {
            Lift();
            return true;
        }
        const engine::Vector3 middle = LevelManager::GetScreenPos(strips->m_flipEffectTM->Position());
        m_finger = ClampToScreen({middle.x, middle.y + PEEL_TOUCH_OFFSET});
        m_pointer.Press(m_finger);
        m_down = true;
        m_peeling = true;
        return true;
    }
    MoveFinger(m_finger + engine::Vector2(0, -PEEL_STEP));
    if (!m_down) m_peeling = false;  // ran out of screen: start the peel again
    return true;
}

namespace {

// Buttons that move a player on, best first. The store rating and the video offers are never taken: a
// player who just wants to go on skips them.
constexpr const char* GO_ON_BUTTONS[] = {"ContinueButton", "NextButton",     "NoThanksButton", "ReplayButton",
                                         "GotItButton",    "ExitButton",     "YesButton",      "BackButton",
                                         "MainMenuButton", "SecondaryButton"};

constexpr const char* WIN_PAGE = "UIWinNew";  // the page a won level ends on

// The page shows its button that goes on to the next level.
bool OffersToGoOn(const UIPage& page) {
    return std::any_of(page.m_buttons.begin(), page.m_buttons.end(),
                       [](const engine::Ref<engine::Button>& b) {
                           return b && b->Object().Name() == "ContinueButton" &&
                                  b->Object().ActiveInHierarchy() && b->IsInteractable();
                       });
}

// Pages that close on a tap anywhere once their hint shows.
// The cross-promotion's corner banner stands in front of the end pages without covering their buttons.
bool IsCornerBanner(const UIPage& page) { return page.Object().Name() == "UITavCrossPromotionBanner"; }

bool ClosesOnTap(const std::string& page) { return page == "UIShowUnlockTool" || page == "UIUnlockTools"; }

bool CentreOnScreen(const engine::Button& button, engine::Vector2& centre) {
    const engine::RectTransform* rect = button.GetComponent<engine::RectTransform>();
    if (!rect) return false;
    const std::array<engine::Vector3, 4> corners = rect->WorldCorners();
    engine::Vector3 middle = (corners[0] + corners[2]) * 0.5f;
    const engine::Canvas* canvas = rect->GetCanvas();
    if (const engine::Camera* camera = canvas ? canvas->EventCamera() : nullptr)
        middle = camera->WorldToScreenPoint(middle);
    centre = {middle.x, middle.y};
    return OnScreen(centre);
}

}  // namespace

bool Autoplay::TapThroughPages() {
    UIHandler* handler = UIHandler::I();
    UIPage* front = nullptr;
    if (handler) {
        for (UIPage* page : handler->ActivedMenus()) {
            if (page && page->IsEnabled() && page->Object().ActiveInHierarchy() && !IsCornerBanner(*page)) {
                front = page;
                break;
            }
        }
    }
    if (!front) {
        m_tapping = false;
        return false;
    }
    const std::string name = front->Object().Name();
    if (name != m_frontPage) {
        m_frontPage = name;
        m_tapPause = 0;
    }
    if (m_down && !m_tapping) Lift();  // a finger left down from play lets go first
    if (m_tapping) {
        m_pointer.Release();
        m_down = false;
        m_tapping = false;
        m_tapPause = TAP_PAUSE_FRAMES;
        return true;
    }
    if (m_tapPause > 0) {
        --m_tapPause;
        return true;
    }
    if (front->TransitionFactor() < PAGE_SHOWN) return true;

    engine::Vector2 target{0};
    bool found = false;
    if (ClosesOnTap(name)) {
        if (front->m_timer <= UIShowUnlockTool::HINT_DELAY) return true;
        target = ScreenSize() * 0.5f;
        found = true;
    }
    for (const char* wanted : GO_ON_BUTTONS) {
        if (found) break;
        for (const engine::Ref<engine::Button>& button : front->m_buttons) {
            if (!button || button->Object().Name() != wanted || !button->IsInteractable()) continue;
            if (CentreOnScreen(*button, target)) {
                found = true;
                break;
            }
        }
    }
    if (!found) return true;  // nothing to take yet: the page is still working
    m_pointer.Press(target);
    m_down = true;
    m_tapping = true;
    return true;
}

void Autoplay::EndLevel(LevelManager& manager) {
    m_reported = true;
    Lift();
    int removed = 0;
    if (const LevelEntity* level = manager.m_level.Get()) {
        for (const engine::Ref<TaskEntity>& task : level->m_taskList) {
            if (task) removed += static_cast<int>(task->m_acneEntities.size() - task->m_currList.size());
        }
    }
    std::fprintf(m_out, "level %d map %d %s tools %s targets %d frames %d haptics %d%s\n", m_levelNumber,
                 m_map, m_kind.c_str(), m_tools.c_str(), removed, m_frames, engine::Haptics::TotalCount(),
                 manager.m_isWin ? (manager.m_isWinSaved ? "" : " not saved") : " lost");
    std::fflush(m_out);
    if (!manager.m_isWin) {
        Fail(STATUS_FAILED, "level " + std::to_string(m_levelNumber) + " was lost");
        return;
    }
    if (!manager.m_isWinSaved) {
        // A demo that went on would print wins nobody keeps.
        Fail(STATUS_NOT_SAVED,
             "level " + std::to_string(m_levelNumber) + " was won but the progress could not be saved");
        return;
    }
    if (++m_won >= m_levels) {
        m_allWon = true;
        m_waitFrames = 0;
    }
}

void Autoplay::AwaitLastWinPage() {
    UIHandler* handler = UIHandler::I();
    UIPage* front = nullptr;
    UIPage* win = nullptr;
    if (handler) {
        for (UIPage* page : handler->ActivedMenus()) {
            if (!page || !page->IsEnabled() || !page->Object().ActiveInHierarchy() || IsCornerBanner(*page)) continue;
            if (!front) front = page;
            if (!win && page->Object().Name() == WIN_PAGE) win = page;
        }
    }
    // The page has played out, as a player sees it, once it is faded in and offers to go on.
    if (win && win->TransitionFactor() >= PAGE_FULLY_SHOWN && OffersToGoOn(*win)) {
        m_finished = true;
        return;
    }
    if (++m_waitFrames > MAX_WAIT_FRAMES) {
        Fail(STATUS_FAILED, "the last level's win page did not show");
        return;
    }
    if (front && front != win) TapThroughPages();  // a page in front of it (a tool unlock) is closed
}

void Autoplay::Lift() {
    if (!m_down) return;
    m_pointer.Release();
    m_down = false;
}

void Autoplay::Fail(int status, const std::string& line) {
    std::fprintf(m_out, "autoplay: %s\n", line.c_str());
    std::fflush(m_out);
    m_status = status;
    m_finished = true;
}
