#pragma once
// The win page: the number of the level and the meter toward the next tool. At level start it takes the
// next tool and its progress; after a win it fills the meter to the booked progress, hands over to the
// unlock page when the tool is complete, and then shows the continue button, which starts the next level.
// Handed back from the unlock page, it fades in again showing the new tool where the meter was. Its share
// button shares a picture of the cleaned nose.

#include "gameplay/ToolEntity.h"
#include "ui/UIPage.h"

#include <engine/core/Ref.h>
#include <engine/core/Sequence.h>
#include <engine/core/Signal.h>
#include <engine/ui/Sprite.h>

#include <optional>
#include <string>
#include <unordered_map>

namespace engine {
class Image;
class RichLabel;
class SceneObject;
}  // namespace engine
class ResourcesManager;

class UIWinNew : public UIPage {
public:
    // The level label is the day label (gameplay/DayLabel.h).
    static constexpr const char* PERCENT_TEXT = "{0}%";  // the meter as a whole percentage
    static constexpr float FILL_SPEED = 0.5f;            // share of the meter filled per second
    static constexpr float FILL_DELAY = 1;               // seconds before the meter starts to fill
    static constexpr float POP_WAIT = 0.5f;              // seconds after the percentage pops

    // The hand-over to the unlock page, which the interface's builder connects; unconnected, the page
    // goes on as if there were no unlock page.
    struct UnlockFlow {
        engine::Signal<ToolEntity::Tool> unlockDue;  // a tool is complete: UIShowUnlockTool.ShowUnlock(tool)
        engine::Signal<bool&> isUnlockPageEnabled;   // asked while waiting: set when the unlock page shows
    };

    // The share button's request, which the interface's builder connects to the share service; unconnected,
    // the button does nothing.
    struct ShareFlow {
        engine::Signal<> shareDue;  // the player asked to share the picture on the screen
    };

    // The continue button's offer of the maker's other games, which the interface's builder connects to the
    // cross-promotion page; unconnected (or when no offer shows), continue starts the next level at once.
    struct OfferFlow {
        engine::Signal<bool&> offerDue;        // asked at each continue: set when an offer now shows
        engine::Signal<bool&> isOfferShowing;  // asked while it shows: the next level starts once it is gone
    };

    static inline UIWinNew* I = nullptr;  // the live win page; null when none

    using UIPage::SetUp;
    void SetUp(bool editor) override;  // the page's references, found by name when missing
    void SetUp();                      // at level start: level number, next tool, its progress
    void ShowUnlockProgress();         // after a win: opens the page and fills the meter
    void OnButtonClicked(engine::Button* button) override;
    void OnMessageReceiver(MB mbSent, const std::string& id) override;  // the quit question's answer

    static int RoundHalfToEven(float value);           // nearest whole number, halves to the even one
    static std::string GetPercentageText(float fill);  // "12%" for 0.125

    engine::Ref<engine::RichLabel> m_dayText;           // the level number, from 1
    engine::Ref<engine::Image> m_meter;                 // progress toward the next tool
    engine::Ref<engine::RichLabel> m_percentageText;    // the meter as a percentage
    engine::Ref<engine::SceneObject> m_continueButton;  // "ContinueButton"
    engine::Ref<engine::SceneObject> m_shareButton;     // "ShareButton"
    engine::Ref<engine::SceneObject> m_unlockHolder;    // the next tool's icon, outline, meter and percentage
    engine::Ref<engine::SceneObject> m_unlockedHolder;  // the tool just unlocked, after the unlock page
    engine::Ref<engine::Image> m_unlockedImage;         // its icon
    std::optional<ToolEntity::ToolUnlock> m_toolUnlock;  // the next tool still locked, or none
    engine::Ref<ResourcesManager>
        m_rsManager;  // the unlock table; the level's own one is taken at level start
    engine::Ref<engine::Image> m_outLineImage;                         // outline of the next tool
    engine::Ref<engine::Image> m_iconImage;                            // icon of the next tool
    std::unordered_map<std::string, engine::SpritePtr> m_toolSprites;  // tool pictures by their table names
    UnlockFlow m_unlockFlow;
    ShareFlow m_shareFlow;
    OfferFlow m_offerFlow;

protected:
    void Awake() override;   // publishes I, then the page's creation step
    void Update() override;  // the fade; hidden (and so fading in again after it) while the unlock page shows
    void OnDestroy() override;         // clears I
    void OnBackButtonDown() override;  // nothing lies behind the page: the quit question

private:
    engine::Sequence FillMeter();    // the meter's fill toward the booked progress and what follows
    engine::Sequence ShareCleanNose();
    engine::Sequence ContinueAfterOffer();  // the next level once the offer has been closed  // steps aside for one drawn frame and asks for its share
    float TargetPercentage() const;  // progress toward m_toolUnlock now
    void WritePercentage();
    void ShowSprite(engine::Image* image, const std::string& name);
    bool IsUnlockPageEnabled();

    engine::SequenceId m_fillSequence = 0;
    bool m_hiddenForShare = false;  // the frame being drawn shows the patient without the page
};
