/*
 * Fills the box, lays it out and hands one answer back. ShowMessage stores the request in the
 * fields, UpdateBox turns them into texts and visible buttons, and PlaceButtons with FitPanel
 * close up the gaps. The layout is computed from positions recorded in Awake, so it can be
 * repeated each frame. A click or the back key picks the stored answer of a button and goes
 * through Answer, which tells the receiver and closes the box.
 */
#include "ui/UITavMessageBox.h"

#include "text/TavLocalizer.h"

#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>
#include <engine/ui/RectTransform.h>

namespace {

constexpr const char* LOG_TAG = "UITavMessageBox";

// Indexed by the value of MB, so the order here must follow the enum, as the tags in l_szMBText
// must.
constexpr std::array<std::string_view, static_cast<size_t>(MB::COUNT)> ANSWER_NAMES = {
    "YES", "NO", "OK", "CANCEL", "QUIT", "CONTINUE", "RETRY", "LATER", "RATE", "WATCH"};

// Guards both table lookups: INVALID or any other value outside the range must not become an
// index.
bool IsAnswer(MB answer) { return answer >= MB::YES && answer < MB::COUNT; }

// The caption of an answer in the current language; empty for a missing tag or no answer.
std::string Caption(MB answer) {
    if (!IsAnswer(answer)) return {};
    theLocalizer* localizer = theLocalizer::I();
    // Without a localizer the caption is empty and the box still opens.
    return localizer ? localizer->GetText(UITavMessageBox::l_szMBText[static_cast<size_t>(answer)])
                     : std::string();
}

void SetActive(const engine::Ref<engine::RectTransform>& rect, bool active) {
    if (rect) rect->Object().SetActive(active);
}

bool IsShown(const engine::Ref<engine::RectTransform>& rect) { return rect && rect->Object().ActiveSelf(); }

engine::RectTransform* RectOf(const engine::Ref<TavText>& label) {
    return label ? label->Object().GetComponent<engine::RectTransform>() : nullptr;
}

void SetLabel(const engine::Ref<TavText>& label, std::string_view s) {
    if (label) label->SetText(s);
}

}  // namespace

std::string_view UITavMessageBox::AnswerName(MB answer) {
    return IsAnswer(answer) ? ANSWER_NAMES[static_cast<size_t>(answer)] : std::string_view("INVALID");
}

// Records the authored layout before PlaceButtons first moves anything. Later placement starts
// from these values and not from the current positions; otherwise the shifts would add up frame
// after frame.
void UITavMessageBox::Awake() {
    instance = RefAs<UITavMessageBox>();
    UIPage::Awake();
    if (m_secondaryButton) m_vSecondaryOrgPos = m_secondaryButton->AnchoredPosition();
    if (m_tertiaryButton) m_vTertiaryOrgPos = m_tertiaryButton->AnchoredPosition();
    if (m_primaryButton) m_made.primary = m_primaryButton->AnchoredPosition();
    if (m_panel) {
        m_made.panelPos = m_panel->AnchoredPosition();
        m_made.panelSize = m_panel->SizeDelta();
    }
    if (engine::RectTransform* title = RectOf(m_titleText)) m_made.title = title->AnchoredPosition();
    if (engine::RectTransform* message = RectOf(m_messageText)) m_made.message = message->AnchoredPosition();
}

void UITavMessageBox::OnDestroy() {
    // Only the published box clears the pointer, so destroying an older copy leaves a newer one
    // reachable.
    if (instance.Get() == this) instance.Reset();
    UIPage::OnDestroy();
}

void UITavMessageBox::ShowMessage(const std::string& sHeader, const std::string& sMessage, MB primary,
                                  MB secondary, MB tertirary, UIPage* receiver, const std::string& sID) {
    Enable(true);
    m_sHeader = sHeader;
    m_sMessage = sMessage;
    m_primary = primary;
    m_secondary = secondary;
    m_terriary = tertirary;
    m_receiver = receiver ? receiver->RefAs<UIPage>() : engine::Ref<UIPage>();
    m_sReceiverID = sID;
    // Needs all the fields above: it reads the texts and the three answers from them, not from
    // parameters.
    UpdateBox();
    UpdateSortingOrder();
}

void UITavMessageBox::SetTitleText(std::string_view s) { SetLabel(m_titleText, s); }
void UITavMessageBox::SetMessageText(std::string_view s) { SetLabel(m_messageText, s); }
void UITavMessageBox::SetSecondaryText(std::string_view s) { SetLabel(m_secondaryText, s); }
void UITavMessageBox::SetTertiaryRichText(std::string_view s) { SetLabel(m_tertiaryText, s); }

void UITavMessageBox::UpdateBox() {
    SetTitleText(m_sHeader);
    SetMessageText(m_sMessage);
    // The first button has no caption label in this class: a primary answer decides what is
    // reported and whether the button shows, not what it reads. A hidden button keeps its old
    // caption.
    if (m_secondary != MB::INVALID) SetSecondaryText(Caption(m_secondary));
    if (m_terriary != MB::INVALID) SetTertiaryRichText(Caption(m_terriary));

    // All three go off before the wanted ones go on, so a button that was already showing passes
    // through off and on again when the box is refilled.
    SetActive(m_primaryButton, false);
    SetActive(m_secondaryButton, false);
    SetActive(m_tertiaryButton, false);
    SetActive(m_primaryButton, m_primary != MB::INVALID);
    SetActive(m_secondaryButton, m_secondary != MB::INVALID);
    SetActive(m_tertiaryButton, m_terriary != MB::INVALID);
    PlaceButtons();

    engine::Log::Debug(LOG_TAG, std::string(AnswerName(m_primary)) + " " +
                                    std::string(AnswerName(m_secondary)) + " " +
                                    std::string(AnswerName(m_terriary)));
}

// Starts from the authored places each time, then moves a lone button to the midpoint: places at x
// -150 and 150 put it at x 0. With both or neither showing, the authored places stand.
void UITavMessageBox::PlaceButtons() {
    if (m_secondaryButton) m_secondaryButton->SetAnchoredPosition(m_vSecondaryOrgPos);
    if (m_tertiaryButton) m_tertiaryButton->SetAnchoredPosition(m_vTertiaryOrgPos);
    const engine::Vector2 mid = (m_vSecondaryOrgPos + m_vTertiaryOrgPos) * 0.5f;
    const bool second = IsShown(m_secondaryButton);
    const bool third = IsShown(m_tertiaryButton);
    if (second && !third) m_secondaryButton->SetAnchoredPosition(mid);
    if (third && !second) m_tertiaryButton->SetAnchoredPosition(mid);
    FitPanel();
}

void UITavMessageBox::FitPanel() {
    // The second button's height stands for the whole lower row, so nothing can be fitted without
    // it.
    if (!m_panel || !m_secondaryButton) return;
    // The first button has a row of its own above the second and third: a row that is empty while the other
    // shows is cut out of the panel. Without the first button the title and the message come down onto
    // the lower row; without the lower row the panel's bottom comes up to the first button.
    const float row = m_made.primary.y - m_vSecondaryOrgPos.y;
    // Difference of the two heights; half of it corrects the distance between centres into one
    // between edges. With the first button at y 100 and 80 high, and the second at y -20 and 60
    // high, row is 120 and heights 20: top edges lie 130 apart and bottom edges 110.
    const float heights =
        (m_primaryButton ? m_primaryButton->SizeDelta().y : 0) - m_secondaryButton->SizeDelta().y;
    const bool top = IsShown(m_primaryButton);
    const bool bottom = IsShown(m_secondaryButton) || IsShown(m_tertiaryButton);
    const float down = !top && bottom ? row + heights / 2 : 0;  // from top edge to top edge
    const float up = top && !bottom ? row - heights / 2 : 0;    // from bottom edge to bottom edge
    // At most one of down and up is not zero, and with no button showing both are zero, which
    // restores the full panel. The centre moves by half the cut, so with a centred pivot the
    // opposite edge stays still: a down of 130 lowers the centre by 65 and the top edge by 130.
    m_panel->SetSizeDelta({m_made.panelSize.x, m_made.panelSize.y - down - up});
    m_panel->SetAnchoredPosition({m_made.panelPos.x, m_made.panelPos.y + (up - down) * 0.5f});
    if (engine::RectTransform* title = RectOf(m_titleText))
        title->SetAnchoredPosition(m_made.title - engine::Vector2(0, down));
    if (engine::RectTransform* message = RectOf(m_messageText))
        message->SetAnchoredPosition(m_made.message - engine::Vector2(0, down));
}

void UITavMessageBox::Update() {
    UIPage::Update();
    // Repeated each frame so that a button switched on or off without UpdateBox is also laid out.
    PlaceButtons();
}

void UITavMessageBox::OnButtonClicked(engine::Button* button) {
    UIPage::OnButtonClicked(button);
    MB answer = MB::INVALID;
    // The dimming panel counts as the first button only while that button shows; otherwise the
    // click falls through to the return and the box stays open.
    if (IsName(button, PRIMARY_BUTTON) || (IsName(button, DARK_PANEL) && IsShown(m_primaryButton))) {
        answer = m_primary;
    } else if (IsName(button, SECONDARY_BUTTON)) {
        answer = m_secondary;
    } else if (IsName(button, TERTIARY_BUTTON)) {
        answer = m_terriary;
    } else {
        return;
    }
    Answer(answer);
}

void UITavMessageBox::Answer(MB answer) {
    // The receiver hears the answer before the box closes; without a receiver the box just closes.
    if (UIPage* receiver = m_receiver.Get()) receiver->OnMessageReceiver(answer, m_sReceiverID);
    Enable(false);
}

void UITavMessageBox::OnBackButtonDown() {
    UIPage::OnBackButtonDown();
    // The last button shown is the way out (NO, CANCEL, LATER…): the back key gives that answer.
    if (IsShown(m_tertiaryButton)) {
        Answer(m_terriary);
    } else if (IsShown(m_secondaryButton)) {
        Answer(m_secondary);
    } else if (IsShown(m_primaryButton)) {
        Answer(m_primary);
    }
}
