#pragma once
// Work the loading scene does while it holds its screen: the parts of the next scene that are made once
// and kept (its textures and pictures), one step a frame, so that the next scene is quick to build when it
// takes over. A step skipped because the scene went early is done by the next scene itself, on first use.

#include <engine/core/Component.h>

#include <functional>
#include <vector>

class LoadingPreparations : public engine::Component {
public:
    std::vector<std::function<void()>> m_steps;  // in order, one a frame (scene-set)

    size_t StepsDone() const { return m_done; }

protected:
    void Update() override;  // the next step, while there is one

private:
    size_t m_done = 0;
};
