#pragma once
// Starts the next level by reloading the in-game scene. When created it also makes a level object from a
// template chosen by the kind of the current level; until level entities exist the templates are plain
// object builders, and nothing reads the made object back. Create it during a frame, as scene components
// are, so that the load it asks for happens at the end of that frame.

#include "framework/PoolTemplate.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/SceneObject.h>

#include <vector>

class LevelLoader : public engine::Component {
public:
    static constexpr const char* INGAME_SCENE = "IngameScene";  // the scene every level is played in

    std::vector<Tav::PoolTemplate> m_lvlPrefabs;       // templates of normal levels, scene-set
    std::vector<Tav::PoolTemplate> m_lvlBonusPrefabs;  // templates of bonus levels, scene-set
    std::vector<Tav::PoolTemplate> m_lvlBossPrefabs;   // templates of boss levels, scene-set

    static inline engine::Ref<engine::SceneObject> _LoadedLevel;  // made by the last template pick

    static bool Load();  // reloads the in-game scene, replacing the current ones; false when it is unknown

protected:
    void Awake() override;  // the template pick, then Load()
};
