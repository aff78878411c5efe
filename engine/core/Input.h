#pragma once
// One pointer (a finger, or the primary mouse button), the back key and the screen size, sampled once at the
// start of every frame. Positions are in pixels with the origin at the bottom left of the screen.

#include <engine/math/Math.h>

#include <deque>
#include <functional>

namespace engine {

// What an input source reports for one frame.
struct InputSample {
    bool pointerDown = false;    // the finger touches / the button is held
    Vector2 pointerPosition{0};  // pixels, origin bottom left
    bool backPressed = false;    // the back key went down since the last sample
    int screenWidth = 0;         // 0 keeps the current size
    int screenHeight = 0;
};

// Where the frame's input comes from: the window's events, or a script in tests and the autoplay bot.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual InputSample Poll(const InputSample& previous) = 0;  // called once a frame
};

class Input {
public:
    static bool GetPointerDown();      // went down this frame
    static bool GetPointer();          // is down
    static bool GetPointerUp();        // went up this frame
    static Vector2 PointerPosition();  // pixels, origin bottom left; the last known place when up
    static Vector2 PointerDelta();     // movement since the last frame
    static bool GetBackKeyDown();      // the back key went down this frame
    // A back key press from outside the input source (the browser's back button): the next frame sees it,
    // whichever source drives the pointer (the window, or the bot).
    static void QueueBackPress();

    static bool IsPointerOverInterface();  // the pointer is on an interface element; false when none answers
    static void SetPointerOverInterfaceQuery(std::function<bool()> query);  // nullptr: no interface

    struct State {
        InputSample current, previous;
        bool down = false, up = false;
        std::function<bool()> pointerOverInterface;  // asked by IsPointerOverInterface; dies with the engine
    };
    static State& Current();                                       // the running engine's input state
    static void Install(State* state);                             // used by the engine
    static void Advance(State& state, const InputSample& sample);  // the frame's edges from a new sample
};

class Screen {
public:
    static int Width();  // pixels
    static int Height();
    static float Aspect();                       // width / height
    static void SetSize(int width, int height);  // as a resize or a test would
    static float Dpi();
    static void SetDpi(float dpi);
};

// A scripted pointer: tests and the bot queue what a player's finger does, one step a frame.
class ScriptedInput : public InputSource {
public:
    void Press(Vector2 position);   // the finger goes down here
    void MoveTo(Vector2 position);  // the finger (down or not) moves here
    void Release();                 // the finger lifts where it is
    void Tap(Vector2 position);     // press, then release a frame later
    void PressBack();
    void Hold(int frames);                         // keep the current state this many frames
    bool Idle() const { return m_steps.empty(); }  // every queued step was taken
    size_t PendingSteps() const { return m_steps.size(); }

    InputSample Poll(const InputSample& previous) override;

private:
    struct Step {
        enum class Kind { Press, Move, Release, Back, Hold } kind;
        Vector2 position{0};
    };
    std::deque<Step> m_steps;
    bool m_down = false;
    Vector2 m_position{0};
};

}  // namespace engine
