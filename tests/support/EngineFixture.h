#pragma once
// A headless engine for one test, with the scripted pointer plugged in.

#include <engine/core/Engine.h>
#include <engine/core/Input.h>

#include <gtest/gtest.h>

namespace testsupport {

inline constexpr float FRAME = 1.0f / 60.0f;

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { engine.SetInputSource(&pointer); }

    void Frames(int n) { engine.RunFrames(n, FRAME); }

    engine::Engine engine;
    engine::ScriptedInput pointer;
};

}  // namespace testsupport
