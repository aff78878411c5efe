#pragma once
// The game's service start-up: when created it sets the frame rate, reads the player's progress and sound
// switches, starts the localiser and the services, and creates the persistent interface root unless one
// already exists; when its scene starts it starts the analytics and the ads once more. `GameLoader` is the
// game's own loader, which also reads one finger only.

#include <engine/core/Component.h>
#include <engine/core/Signal.h>
#include <engine/ui/Sprite.h>

#include <functional>

namespace engine {
class SceneObject;
}

class TavGameLoader : public engine::Component {
public:
    static constexpr int TARGET_FRAME_RATE = 60;

    // The services' start-up steps, emitted in this order (the first three while the loader is created,
    // the last two when its scene starts); the services connect to them before the loading scene is built.
    // Each service keeps to one instance when started again.
    struct Services {
        engine::Signal<> facebookInit;        // FacebookHandler.Init()
        engine::Signal<> crossPromotionInit;  // the cross-promotion handler's instance
        engine::Signal<> nativeShareInit;     // TavNativeShare.Initialize()
        engine::Signal<> appsFlyerInit;       // TavAppsFlyer.Initialize()
        engine::Signal<> flurryInit;          // TavFlurry.Initialize()
    };

    static inline TavGameLoader* _i = nullptr;  // the live loader, or none

    // services: the start-up steps to emit; they outlive the loader (the program's record).
    explicit TavGameLoader(Services& services) : m_services(services) {}

    static engine::SpritePtr GameIcon();  // the live loader's game icon, none without a live loader

    std::function<engine::SceneObject*()> UIPrefab;  // makes the interface root; unset: no interface
    engine::SpritePtr m_gameIcon;                    // shown by the rating popup

protected:
    void Awake() override;      // the start-up steps, in order
    void Start() override;      // analytics, then the ads' start-up again
    void OnDestroy() override;  // no longer the live loader

private:
    Services& m_services;
};

class GameLoader : public TavGameLoader {
public:
    using TavGameLoader::TavGameLoader;

protected:
    void Awake() override;  // one finger only, then the loader's start-up
};
