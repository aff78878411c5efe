#pragma once
// The page that presents a newly unlocked tool: its model bobs gently, a hint invites a tap after a moment,
// and the first tap once the hint shows closes the page.

#include "gameplay/ToolEntity.h"
#include "ui/UIPage.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

#include <vector>

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

// One tool's presentation under the unlock page's holder.
class UIToolNode : public engine::Component {
public:
    ToolEntity::Tool m_tool = ToolEntity::Tool::None;  // the tool it presents
};

class UIShowUnlockTool : public UIPage {
public:
    static constexpr float HINT_DELAY = 1.25f;      // seconds after enabling before the hint shows
    static constexpr float BOB_RATE = 1.25f;        // half swings per second (× π in the sine)
    static constexpr float BOB_AMPLITUDE = 0.045f;  // depth swing of the holder

    static UIShowUnlockTool* I() { return s_instance.Get(); }  // the live page, or null

    void ShowUnlock(ToolEntity::Tool tool);  // enables the page with only that tool's nodes showing

    engine::Ref<engine::SceneObject> m_tapToContinueText;  // the hint that invites a tap
    std::vector<engine::Ref<UIToolNode>> m_nodes;          // one presentation per tool
    engine::Ref<engine::SceneObject> m_holder;             // carries the nodes and bobs

protected:
    void Awake() override;             // publishes the page, then its creation steps
    void OnEnable() override;          // the canvas renders for the current main camera
    void Update() override;            // hint, tap to close, bobbing
    void OnDestroy() override;         // forgets the page
    void OnBackButtonDown() override;  // as a tap: closes once the hint shows

private:
    static inline engine::Ref<UIShowUnlockTool> s_instance;
};
