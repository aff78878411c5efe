#pragma once
// The two-step rating prompt: after a few openings it asks whether the player likes the game, and some
// openings later asks for a store rating; the game clock stops while it is open. Both steps are asked at
// most once, ever.

#include "ui/UIPage.h"

#include <engine/core/Ref.h>
#include <engine/ui/Sprite.h>

namespace engine {
class Image;
class Label;
class SceneObject;
}  // namespace engine

class UITavRatePopup : public UIPage {
public:
    static constexpr const char* TAV_GAME_RATED = "TAV_GAME_RATED";       // stored 1: the rating was asked
    static constexpr const char* TAV_GAME_LIKE = "TAV_GAME_DO_YOU_LIKE";  // stored 1: the question was asked
    static constexpr const char* GAME_NAME = "Snubble";                   // the game's display name
    static constexpr const char* YES_BUTTON = "YesButton";    // closes; the rating request comes later
    static constexpr const char* RATE_BUTTON = "RateButton";  // opens the store page; never asks again
    static constexpr const char* EXIT_BUTTON = "ExitButton";  // closes; never asks again

    static inline int RateCount = 0;  // openings counted in this run; not stored

    static UITavRatePopup* I() { return _i.Get(); }  // the live prompt, or null
    static bool ShowRatePopup();                     // asks the prompt to open; true when it is open now

    void Enable(bool bEnable) override;  // counts the opening and opens only when a step is due
    void SetRated();                     // both steps count as asked, stored at once
    void OnButtonClicked(engine::Button* button) override;  // after the base click, acts on the name

    engine::Ref<engine::Image> m_gamIcon;             // the game's icon on the question bar
    engine::Ref<engine::Image> m_gamIconRate;         // the game's icon on the rating bar
    engine::Ref<engine::Label> m_rateText;            // the question
    bool m_likeShown = false;                         // mirror of TAV_GAME_DO_YOU_LIKE
    bool m_rateShown = false;                         // mirror of TAV_GAME_RATED
    engine::Ref<engine::SceneObject> m_doYouLikeBar;  // the question bar
    engine::Ref<engine::SceneObject> m_rateBar;       // the rating bar
    engine::SpritePtr m_gameIcon;                     // the game's icon for both bars; none: as authored

protected:
    void Awake() override;             // publishes the page, then its creation steps
    void Start() override;             // question text (the table's DO_YOU_LIKE) and icons
    void Update() override;            // the fade runs late in the frame instead
    void LateUpdate() override;        // the page's fade step
    void OnDestroy() override;         // forgets the page
    void OnBackButtonDown() override;  // closes, as the question's yes does: nothing more is stored

private:
    void Close();  // disabled and hidden at once
    static inline engine::Ref<UITavRatePopup> _i;
};
