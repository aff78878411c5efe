#pragma once
// A standalone page with the progress bar toward the next tool: the meter fills up to the current share,
// then a hint invites a tap, and a tap closes the page.

#include "gameplay/ToolEntity.h"
#include "ui/UIPage.h"

#include <engine/core/Ref.h>
#include <engine/core/Sequence.h>

namespace engine {
class Image;
class RichLabel;
class SceneObject;
}  // namespace engine

class ResourcesManager;

class UIUnlockTools : public UIPage {
public:
    static constexpr const char* PERCENT_FORMAT = "{0}%";  // the meter as a whole percentage
    static constexpr float FILL_RATE = 0.5f;               // meter fill added per second
    static constexpr float START_WAIT = 1;                 // seconds before the meter moves
    static constexpr float HINT_WAIT = 0.5f;               // seconds after the meter stops before the hint

    static UIUnlockTools* I() { return s_instance.Get(); }  // the live page, or null

    using UIPage::SetUp;        // the page's reference look-up stays reachable
    void SetUp();               // the next tool to unlock and the meter at its share
    void ShowUnlockProgress();  // opens the page and fills the meter; nothing when every tool is unlocked
    void UpdateText();          // writes the meter as a percentage
    void Enable(bool bEnable) override;  // disabling also hides the page at once

    engine::Ref<engine::SceneObject> m_3dHolder;           // holder of the tool model (authoring only)
    engine::Ref<engine::RichLabel> m_titleText;            // title (authoring only)
    engine::Ref<engine::Image> m_meter;                    // progress toward the next tool, 0 to 1
    engine::Ref<engine::RichLabel> m_percentageText;       // the meter as "{0}%"
    engine::Ref<engine::SceneObject> m_tapToContinueText;  // the hint that invites a tap
    const ToolEntity::ToolUnlock* m_toolUnlock = nullptr;  // the next locked tool; a row of m_rsManager
    engine::Ref<ResourcesManager> m_rsManager;             // source of the unlock table

protected:
    void Awake() override;      // publishes the page, then its creation steps
    void OnEnable() override;   // the canvas renders for the current main camera
    void Update() override;     // a tap closes the page once the hint shows
    void OnDestroy() override;  // forgets the page

private:
    ResourcesManager* Resources();  // the unlock table's owner, found in the scene when not set
    engine::Sequence FillMeter();
    static inline engine::Ref<UIUnlockTools> s_instance;
};
