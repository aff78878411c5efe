#pragma once
// A headless engine for one test, with the scripted pointer plugged in.

#include <engine/core/Engine.h>
#include <engine/core/Input.h>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

inline constexpr float FRAME = 1.0f / 60.0f;

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { engine.SetInputSource(&pointer); }

    void Frames(int n) { engine.RunFrames(n, FRAME); }

    // Runs frames until the condition holds; false when it still does not after maxFrames.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 60 * 20) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (condition()) return true;
            Frames(1);
        }
        return condition();
    }

    engine::Engine engine;
    engine::ScriptedInput pointer;
};

}  // namespace testsupport
