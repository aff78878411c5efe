/*
 * Turns one input sample a frame into the state that the pointer and back key queries read.
 * Input::Advance keeps the last sample, stores the new one and derives the press and release
 * edges, and the queries read whichever state Install selected. The screen size lives apart in
 * g_screen, which Advance updates from samples that carry a size. ScriptedInput makes such samples
 * from a queue of steps.
 */
#include "engine/core/Input.h"

#include <utility>

namespace engine {
namespace {

Input::State g_defaultInput;
Input::State* g_input = &g_defaultInput;
// Kept outside State, so a press queued between frames waits for the next Advance, whichever state
// that call is given.
bool g_backQueued = false;

struct ScreenState {
    int width = 540;
    int height = 960;
    float dpi = 160;
};
ScreenState g_screen;

}  // namespace

Input::State& Input::Current() { return *g_input; }
// Null selects the default state, so the queries can use g_input without a check. The pointer is
// borrowed: a state must stay alive while it is installed.
void Input::Install(State* state) { g_input = state ? state : &g_defaultInput; }

void Input::Advance(State& state, const InputSample& sample) {
    // The old sample must be saved before it is overwritten, because the edges below compare the
    // two. Samples up, down, down give down = true on the second frame and false on the third.
    state.previous = state.current;
    state.current = sample;
    if (g_backQueued) state.current.backPressed = true;
    g_backQueued = false;
    state.down = sample.pointerDown && !state.previous.pointerDown;
    state.up = !sample.pointerDown && state.previous.pointerDown;
    if (sample.screenWidth > 0 && sample.screenHeight > 0)
        Screen::SetSize(sample.screenWidth, sample.screenHeight);
}

bool Input::GetPointerDown() { return g_input->down; }
bool Input::GetPointer() { return g_input->current.pointerDown; }
bool Input::GetPointerUp() { return g_input->up; }
Vector2 Input::PointerPosition() { return g_input->current.pointerPosition; }
Vector2 Input::PointerDelta() { return g_input->current.pointerPosition - g_input->previous.pointerPosition; }
bool Input::GetBackKeyDown() { return g_input->current.backPressed; }
void Input::QueueBackPress() { g_backQueued = true; }

bool Input::IsPointerOverInterface() {
    return g_input->pointerOverInterface ? g_input->pointerOverInterface() : false;
}

void Input::SetPointerOverInterfaceQuery(std::function<bool()> query) {
    g_input->pointerOverInterface = std::move(query);
}

int Screen::Width() { return g_screen.width; }
int Screen::Height() { return g_screen.height; }
float Screen::Aspect() {
    // The cast forces a float division: 540 by 960 gives 0.5625, where integers would give 0.
    return g_screen.height > 0 ? static_cast<float>(g_screen.width) / g_screen.height : 1.0f;
}

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    g_screen.width = width;
    g_screen.height = height;
}

float Screen::Dpi() { return g_screen.dpi; }
void Screen::SetDpi(float dpi) { g_screen.dpi = dpi > 0 ? dpi : g_screen.dpi; }

void ScriptedInput::Press(Vector2 position) { m_steps.push_back({Step::Kind::Press, position}); }
void ScriptedInput::MoveTo(Vector2 position) { m_steps.push_back({Step::Kind::Move, position}); }
void ScriptedInput::Release() { m_steps.push_back({Step::Kind::Release, {}}); }

void ScriptedInput::Tap(Vector2 position) {
    Press(position);
    Release();
}

void ScriptedInput::PressBack() { m_steps.push_back({Step::Kind::Back, {}}); }

void ScriptedInput::Hold(int frames) {
    for (int i = 0; i < frames; ++i) m_steps.push_back({Step::Kind::Hold, {}});
}

InputSample ScriptedInput::Poll(const InputSample& previous) {
    InputSample sample;
    // m_down and m_position carry over between calls, so an empty queue or a Hold repeats the last
    // pointer state. Press, Hold(2), Release polls as down, down, down, up.
    sample.pointerDown = m_down;
    sample.pointerPosition = m_position;
    (void)previous;
    // One step a frame, so that a press and its release are always seen in different frames,
    // exactly as a finger's would be.
    if (!m_steps.empty()) {
        const Step step = m_steps.front();
        m_steps.pop_front();
        switch (step.kind) {
        case Step::Kind::Press:
            m_down = true;
            m_position = step.position;
            break;
        case Step::Kind::Move: m_position = step.position; break;
        case Step::Kind::Release: m_down = false; break;
        // Set on this sample alone, so the back press lasts one poll.
        case Step::Kind::Back: sample.backPressed = true; break;
        case Step::Kind::Hold: break;
        }
        sample.pointerDown = m_down;
        sample.pointerPosition = m_position;
    }
    return sample;
}

}  // namespace engine
