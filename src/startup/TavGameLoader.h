#pragma once
// The game's service start-up: when created it sets the frame rate, reads the player's progress and sound
// switches, starts the localiser and the services, and creates the persistent interface root unless one
// already exists; when its scene starts it starts the analytics and the ads once more. `GameLoader` is the
// game's own loader, which also reads one finger only.

#include <engine/core/Component.h>
#include <engine/ui/Sprite.h>

#include <functional>

namespace engine {
class SceneObject;
}

class TavGameLoader : public engine::Component {
public:
    static constexpr int TARGET_FRAME_RATE = 60;

    // Start-ups of services the game does not have yet (social network, cross-promotion, native share,
    // attribution and analytics); an empty one does nothing. Each keeps to one instance when called again.
    struct ServiceHooks {
        std::function<void()> facebookInit;        // FacebookHandler.Init()
        std::function<void()> crossPromotionInit;  // the cross-promotion handler's instance
        std::function<void()> nativeShareInit;     // TavNativeShare.Initialize()
        std::function<void()> appsFlyerInit;       // TavAppsFlyer.Initialize()
        std::function<void()> flurryInit;          // TavFlurry.Initialize()
    };

    static inline TavGameLoader* _i = nullptr;  // the live loader, or none
    static inline ServiceHooks s_services;      // filled in by the services as they come

    static engine::SpritePtr GameIcon();  // the live loader's game icon, none without a live loader

    std::function<engine::SceneObject*()> UIPrefab;  // makes the interface root; unset: no interface
    engine::SpritePtr m_gameIcon;                    // shown by the rating popup

protected:
    void Awake() override;      // the start-up steps, in order
    void Start() override;      // analytics, then the ads' start-up again
    void OnDestroy() override;  // no longer the live loader
};

class GameLoader : public TavGameLoader {
protected:
    void Awake() override;  // one finger only, then the loader's start-up
};
