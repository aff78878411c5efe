#pragma once
// The first scene's loader: reads the sound switches, quiets the log, keeps the first scene up for two
// frames and then loads "LoadingScene" in the background, letting it take over once it is nearly loaded.

#include <engine/core/Component.h>
#include <engine/core/Sequence.h>

#include <memory>

namespace engine {
class AsyncOperation;
}

class TavFirstLoader : public engine::Component {
public:
    static constexpr const char* LOADING_SCENE = "LoadingScene";  // the scene loaded next
    static constexpr float TAKE_OVER_PROGRESS = 0.815f;           // the load's progress it waits to pass

    std::shared_ptr<engine::AsyncOperation> m_async;  // the background load, or none

protected:
    void Awake() override;  // sound switches; log down to warnings and errors
    void Start() override;  // starts the loading sequence

private:
    engine::Sequence LoadNext();
};
