#pragma once
// A message box with a title, a message and up to three answer buttons; the chosen answer goes back to the
// page that opened the box, with the identifier it gave.

#include "ui/MB.h"
#include "ui/UIPage.h"

#include <engine/core/Ref.h>
#include <engine/math/Math.h>

#include <array>
#include <string>
#include <string_view>

namespace engine {
class RectTransform;
}

class TavText;

class UITavMessageBox : public UIPage {
public:
    static constexpr const char* PRIMARY_BUTTON = "PrimaryButton";
    static constexpr const char* SECONDARY_BUTTON = "SecondaryButton";
    static constexpr const char* TERTIARY_BUTTON = "TertiaryButton";
    static constexpr const char* DARK_PANEL = "DarkPanel";  // answers the first button while it shows
    // Language tags of the answers' captions, indexed by MB.
    static constexpr std::array<std::string_view, static_cast<size_t>(MB::COUNT)> l_szMBText = {
        "MB_YES",      "MB_NO",    "MB_OK",    "MB_CANCEL", "MB_QUIT",
        "MB_CONTINUE", "MB_RETRY", "MB_LATER", "MB_RATE",   "MB_WATCH"};

    static UITavMessageBox* Instance() { return instance.Get(); }  // the live box, or null
    static std::string_view AnswerName(MB answer);                 // "OK", "NO", … ; "INVALID" otherwise

    // Opens the box; a button whose answer is MB::INVALID stays hidden. receiver may be null.
    void ShowMessage(const std::string& sHeader, const std::string& sMessage, MB primary, MB secondary,
                     MB tertirary, UIPage* receiver, const std::string& sID);
    void SetTitleText(std::string_view s);                  // when the label exists
    void SetMessageText(std::string_view s);                // when the label exists
    void SetSecondaryText(std::string_view s);              // when the label exists
    void SetTertiaryRichText(std::string_view s);           // when the label exists
    void UpdateBox();                                       // texts, captions, which buttons show and where
    void OnButtonClicked(engine::Button* button) override;  // after the base click, acts on the name

    engine::Ref<engine::RectTransform> m_primaryButton;    // "PrimaryButton"
    engine::Ref<engine::RectTransform> m_secondaryButton;  // "SecondaryButton"
    engine::Ref<engine::RectTransform> m_tertiaryButton;   // "TertiaryButton"
    engine::Ref<TavText> m_titleText;                      // title
    engine::Ref<TavText> m_messageText;                    // message
    engine::Ref<TavText> m_secondaryText;                  // caption of the second button
    engine::Ref<TavText> m_tertiaryText;                   // caption of the third button
    engine::Ref<UIPage> m_receiver;                        // gets the answer, or none
    std::string m_sReceiverID;                             // handed back with the answer
    MB m_primary = MB::INVALID;                            // answer of each button; INVALID hides it
    MB m_secondary = MB::INVALID;                          // answer of the second button
    MB m_terriary = MB::INVALID;                           // answer of the third button
    std::string m_sHeader;                                 // title given to ShowMessage
    std::string m_sMessage;                                // message given to ShowMessage
    engine::Vector2 m_vSecondaryOrgPos{0};  // anchored place of the second button when the box was made
    engine::Vector2 m_vTertiaryOrgPos{0};   // anchored place of the third button when the box was made
    // The cream panel behind the box, when the page has one: it is cut to the rows of buttons that show, so
    // that no empty band stays where the first button or the lower row is hidden.
    engine::Ref<engine::RectTransform> m_panel;

protected:
    void Awake() override;             // publishes the page, then its creation steps
    void Update() override;            // keeps a lone second or third button centred
    void OnDestroy() override;         // forgets the page
    void OnBackButtonDown() override;  // answers with the last button shown

private:
    void Answer(MB answer);  // tells the receiver, then closes
    void PlaceButtons();     // the two places, or their midpoint for a lone button
    void FitPanel();         // the panel and the texts above the buttons closed up on the rows shown

    struct Made {  // the layout as the page was made
        engine::Vector2 primary{0}, panelPos{0}, panelSize{0}, title{0}, message{0};
    } m_made;
    static inline engine::Ref<UITavMessageBox> instance;
};
