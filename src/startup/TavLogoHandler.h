#pragma once
// The logo screen: `TavLogoHandler` fades into the next scene while it loads; `VelmoraLogo` plays the
// maker's jingle with it when sound is on.

#include <engine/core/Component.h>

#include <string>

class TavLogoHandler : public engine::Component {
public:
    static constexpr float FADE_SPEED = 2;  // speed factor of the fade into the next scene

    std::string m_nextScene = "IngameScene";  // the scene that follows the logo

protected:
    void Start() override;  // fades and loads the next scene
};

class VelmoraLogo : public engine::Component {
protected:
    void Start() override;  // the jingle on its object's audio source, when sound is on
};
