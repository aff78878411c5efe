#pragma once
// The loading scene: loads the next scene in the background and lets it take over once it is nearly
// loaded and the loading screen has been up for at least half a second.

#include <engine/core/Component.h>

#include <memory>
#include <string>

namespace engine {
class AsyncOperation;
}

class LoadingGame : public engine::Component {
public:
    static constexpr float TAKE_OVER_PROGRESS = 0.85f;  // the load's progress it waits to reach
    static constexpr float MIN_SHOW_TIME = 0.5f;        // the loading screen stays up at least this long, s

    static inline bool IsGameLoaded = false;  // a loading scene has let the next scene take over

    std::string m_nextScene;                          // the scene to load (scene-set)
    std::shared_ptr<engine::AsyncOperation> m_async;  // the background load
    float m_fTimer = 0;                               // seconds since this scene started

protected:
    void Start() override;   // starts the load with activation held
    void Update() override;  // lets it take over when it is time
};
