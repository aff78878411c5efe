#pragma once
// The autoplay bot: plays levels through the scripted pointer as a player would. Each frame it reads where
// the current task's targets and the tool's aim are on the screen and moves the finger to bring the tool
// onto the next target and keep it there; with the tweezers it then drags the held plug out, and once a
// pore strip is ready to peel it touches above the strip and pulls it down. It never calls a game
// operation. Between levels it taps through the pages as a player would: the button that goes on, or
// anywhere on a page that closes on a tap. It prints one line per level played and one per page it
// passes. After the last level it stops once that level's win page has played out, as a demo ends.

#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <cstdio>
#include <string>

namespace engine {
class ScriptedInput;
}
class AcneEntity;
class LevelManager;
class TaskEntity;

class Autoplay {
public:
    static constexpr int STATUS_UNPLAYABLE = 3;        // a level needs a tool the bot cannot play yet
    static constexpr int STATUS_FAILED = 4;            // a level was lost, got stuck or never started
    static constexpr int STATUS_NOT_SAVED = 5;         // a level was won but the store refused its progress
    static constexpr int MAX_LEVEL_FRAMES = 60 * 180;  // a level still running after this is stuck
    static constexpr int MAX_WAIT_FRAMES = 60 * 30;    // longest wait for the next level to start
    static constexpr float MAX_STEP = 30;              // longest finger move in one frame, pixels
    static constexpr float AIM_TOLERANCE = 0.75f;      // the finger rests once the aim is this close, pixels
    static constexpr float PULL_STEP = 6;              // finger move per frame while pulling a plug, pixels
    static constexpr float PEEL_TOUCH_OFFSET = 120;    // the peel starts this far above the strip's middle
    static constexpr float PEEL_STEP = 10;             // finger move per frame while peeling, pixels
    static constexpr int TAP_PAUSE_FRAMES = 20;        // frames between two taps on the same page
    static constexpr float PAGE_SHOWN = 0.9f;          // a page is tapped once its fade is this far in
    static constexpr float PAGE_FULLY_SHOWN = 0.99f;   // the last win page ends the run this far faded in

    Autoplay(engine::ScriptedInput& pointer, int levels, std::FILE* out);
    ~Autoplay();  // stops logging pages
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    void BeforeFrame();  // reads the level and queues this frame's finger step; call before every frame
    bool Finished() const { return m_finished; }  // every level won and its win page shown, or gave up
    int ExitStatus() const { return m_status; }   // 0 once every level was won
    int LevelsWon() const { return m_won; }       // levels won so far
    void Stop(const std::string& reason);         // gives up with one line, as when the frame budget ends

private:
    void BeginLevel(LevelManager& manager);          // records what the level is and checks it can be played
    void Play(LevelManager& manager);                // one frame of finger work
    void EndLevel(LevelManager& manager);            // prints the level's line
    void Lift();                                     // the finger goes up, if it is down
    void Fail(int status, const std::string& line);  // prints "autoplay: line" and finishes with status
    AcneEntity* ChooseTarget(LevelManager& manager, engine::Vector3 aim);  // the target to work on now
    bool Peel(TaskEntity& task);      // the peel gesture of a pore strip; false when there is nothing to peel
    void PullPlug(AcneEntity& held);  // drags a plug held by the tweezers away from its root
    void MoveFinger(engine::Vector2 to);  // one finger step; lifts when it would leave the screen
    bool TapThroughPages();               // works the front page that takes touches; false when no page does
    void AwaitLastWinPage();              // finishes once the last win page has played out to its button

    engine::ScriptedInput& m_pointer;  // the finger the bot moves
    std::FILE* m_out;                  // where the level lines go
    int m_levels;                      // levels to win
    int m_won = 0;                     // levels won so far
    bool m_finished = false;           // nothing more to play
    bool m_allWon = false;             // every level is won; the run ends on the last win page
    int m_status = 0;                  // exit status once finished

    engine::Ref<LevelManager> m_manager;  // the level being played
    bool m_reported = false;              // its line is printed
    int m_levelNumber = 0;                // levels won before it, plus one
    int m_map = 0;                        // map of the level
    std::string m_kind;                   // "normal", "bonus" or "boss"
    std::string m_tools;                  // tool kinds of its tasks, comma-separated
    int m_frames = 0;                     // frames since the level started
    int m_waitFrames = 0;                 // frames without a level in play

    engine::Ref<AcneEntity> m_target;  // the target being worked on
    bool m_down = false;               // the finger is down
    int m_untouchedFrames = 0;         // frames the finger is down but the tool has not taken it
    engine::Vector2 m_finger{0};       // where the finger is, pixels
    engine::Vector3 m_lastAim{0};      // the aim's screen position when the finger last moved
    engine::Vector2 m_lastMove{0};     // the finger's last move, pixels
    float m_gain = 1;                  // aim pixels per finger pixel, learnt while moving
    bool m_peeling = false;            // the finger is down on the strip for the peel
    engine::Vector2 m_pullDir{0};      // screen direction the held plug is dragged in
    std::string m_lastPage;            // the page last printed
    std::string m_frontPage;           // the front page that takes touches, being worked
    bool m_tapping = false;            // a tap's press went down last frame
    int m_tapPause = 0;                // frames left before the next tap
};
