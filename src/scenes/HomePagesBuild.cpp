/*
 * Builds the home page, the settings popup, the two tool unlock pages, the message box, the rating
 * pages and the text popup as object trees under the interface root. Each builder makes the page
 * object, adds pictures, labels and buttons through the small helpers at the top, and adds the
 * page's component last, handing it references to the parts it has to change. Buttons that a page
 * reacts to are named by that page's own constants, so builder and page share one spelling. Parts
 * that start hidden are switched off here, and the rest of the showing and hiding is left to the
 * page components. The builders keep no state between them, so they can run in any order.
 */
#include "scenes/HomePagesBuild.h"

#include "art/InterfaceArt.h"
#include "gameplay/ToolEntity.h"
#include "scenes/EndPagesBuild.h"
#include "scenes/InterfaceBuild.h"
#include "scenes/ToolModels.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/UIHome.h"
#include "ui/UILevelProgress.h"
#include "ui/UISettings.h"
#include "ui/UIShowUnlockTool.h"
#include "ui/UITavMessageBox.h"
#include "ui/UITavRateMenu.h"
#include "ui/UITavRatePopup.h"
#include "ui/UITextPopupMenu.h"
#include "ui/UITournamentProgressNew.h"
#include "ui/UIUnlockTools.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/Label.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>

#include <string>

using engine::Color;
using engine::Vector2;

namespace {

constexpr Color PANEL_COLOR{1.0f, 0.95f, 0.9f, 1};         // warm cream over the panel's white
constexpr Color BAR_COLOR{1.0f, 0.76f, 0.8f, 1};           // pastel pink level bars
constexpr Color METER_COLOR{0.42f, 0.86f, 0.74f, 1};       // mint meters and finished dots
constexpr Color MARK_COLOR{0.96f, 0.45f, 0.5f, 1};         // soft red marks
constexpr Color PANEL_TEXT_COLOR{0.3f, 0.2f, 0.24f, 1};    // dark brown-rose, read on the cream panels
constexpr Color BUTTON_TEXT_COLOR{0.2f, 0.32f, 0.36f, 1};  // dark teal, as the buttons' own captions
// Also enters the position of the bar slot in BuildLevelDots, so a change here moves the end bars
// along with the markers.
constexpr float DOT_SIZE = 80;                             // a level marker of the home's row
constexpr float CORNER_BUTTON_FONT = 30;         // the home's corner buttons fit a caption on one line
constexpr Vector2 CORNER_BUTTON_SIZE{210, 180};  // wide enough for "VIBRATION"
constexpr float CORNER_BUTTON_Y = 800;           // the top corners of the page
// The unlock pages lie this far in front of the main camera, nearer than the patient, so that the tool
// models on them are drawn in front of the scene (world units).
constexpr float UNLOCK_PAGE_DISTANCE = 0.25f;
// Longer than the 400 pixel side of the node image that the model is attached to, so the model is
// not confined to the icon's square.
constexpr float TOOL_MODEL_LENGTH = 520;  // a presented tool's length on the page, reference pixels

// Gives an image one of the interface's pictures, nine-sliced when the picture has a border.
engine::Image* Dress(engine::Image* image, std::string_view sprite) {
    // The sprite has to be set first, because the next line asks the image for it to learn whether
    // it has a border. A picture that gives no sprite, or one without a border, leaves the image's
    // type as it was.
    image->SetSprite(Art::GetSprite(sprite));
    if (image->GetSprite() && image->GetSprite()->HasBorder()) image->SetType(engine::Image::Type::Sliced);
    return image;
}

// Turns a raw component pointer into the engine reference that the page components store. Null
// gives an empty reference instead of a call through a null pointer, so the result of a lookup
// such as GetComponent can be passed straight in.
template <class T> engine::Ref<T> RefOf(T* component) {
    return component ? component->template RefAs<T>() : engine::Ref<T>();
}

// The same for whole objects, used where a page holds the object itself, as with hints, off marks
// and bars, and not one of its components.
engine::Ref<engine::SceneObject> ObjectRef(engine::SceneObject* object) {
    return object ? object->SelfRef() : engine::Ref<engine::SceneObject>();
}

// A string_view does not convert to std::string by itself, and the label and button makers are
// given their tags as strings.
std::string Tag(std::string_view tag) { return std::string(tag); }

// Makes an object with a rectangle and nothing to draw, for holders and slots, or as the base that
// MakeRichLabel adds its label to. The position is set as an anchored one, so it moves with the
// parent.
engine::RectTransform* MakeRect(engine::Transform* parent, const std::string& name, Vector2 pos,
                                Vector2 size) {
    engine::RectTransform* rect = engine::RectTransform::Create(name, parent);
    rect->SetAnchoredPosition(pos);
    rect->SetSizeDelta(size);
    return rect;
}

// A plain label whose text the page writes (no localisation), in the dark text of the cream panels.
TavText* MakeTextLabel(engine::Transform* parent, const std::string& name, Vector2 pos, Vector2 size,
                       float fontSize = 48, const std::string& text = "", Color color = PANEL_TEXT_COLOR) {
    // The tag argument is left empty and the text goes in as the last argument, which keeps the
    // label out of localisation. Callers get the TavText added beside the label, not the label
    // itself, since that is the type the pages hold for text they write.
    engine::Label* label = InterfaceBuild::MakeLabel(parent, name, pos, size, "", fontSize, text);
    label->SetColor(color);
    return label->Object().AddComponent<TavText>();
}

// A label localised by tag, on a cream panel.
engine::Label* MakePanelLabel(engine::Transform* parent, const std::string& name, Vector2 pos, Vector2 size,
                              std::string_view tag, float fontSize = 48) {
    // An empty tag is allowed and gives a label without a caption of its own; the rating popup's
    // question is made this way and filled in by its page.
    engine::Label* label = InterfaceBuild::MakeLabel(parent, name, pos, size, std::string(tag), fontSize);
    label->SetColor(PANEL_TEXT_COLOR);
    return label;
}

// A square button whose localised caption is shrunk to stay on one line inside it.
engine::Button* MakeCornerButton(engine::Transform* parent, const std::string& name, Vector2 pos,
                                 std::string_view tag) {
    engine::Button* button =
        InterfaceBuild::MakeButton(parent, name, pos, CORNER_BUTTON_SIZE, std::string(tag));
    // The caption is found by its child name, "Label", which InterfaceBuild gives it. If no child
    // has that name, the button is still returned and its caption keeps the default size, so a
    // rename there shows up only as captions too wide for the button.
    if (engine::Transform* caption = button->GetTransform().Find("Label")) {
        if (auto* label = caption->Object().GetComponent<engine::Label>())
            label->SetFontSize(CORNER_BUTTON_FONT);
    }
    return button;
}

// A rich label localised by tag, or with no text when the tag is empty.
engine::RichLabel* MakeRichLabel(engine::Transform* parent, const std::string& name, Vector2 pos,
                                 Vector2 size, std::string_view tag) {
    engine::RectTransform* rect = MakeRect(parent, name, pos, size);
    auto* label = rect->Object().AddComponent<engine::RichLabel>();
    // The label takes no part in hit testing, so a tap on its text goes on to what lies beneath
    // it.
    label->SetRaycastTarget(false);
    if (!tag.empty()) {
        // The tag itself is the first text of the label, put there before the localiser component
        // joins it. With an empty tag neither is added, and the label stays blank until its page
        // writes to it.
        label->SetText(std::string(tag));
        rect->Object().AddComponent<TavLocalizerText>();
    }
    return label;
}

// A button without a localised caption, with a label child whose text the page writes.
TavText* MakeButtonWithText(engine::Transform* parent, const std::string& name, Vector2 pos, Vector2 size,
                            const std::string& text = "") {
    engine::Button* button = InterfaceBuild::MakeButton(parent, name, pos, size, "");
    // The text fills the whole button and is its direct child. BuildMessageBoxPage depends on that
    // when it goes from the returned text to the parent to reach the button.
    return MakeTextLabel(&button->GetTransform(), "Text", {0, 0}, size, 48, text, BUTTON_TEXT_COLOR);
}

// The dimming panel of a modal page, made clickable so that the page hears taps on it.
void MakeDarkPanelButton(engine::SceneObject* page) {
    // A page without a child called "DarkPanel" is left unchanged. The button gets no listener
    // here; answering the tap is up to the page.
    if (engine::Transform* dark = page->GetTransform().Find("DarkPanel")) {
        dark->Object().AddComponent<engine::Button>();
    }
}

// The row of three level markers with its bars and the marker template.
UILevelProgress* BuildLevelDots(engine::Transform* parent, Vector2 pos) {
    engine::RectTransform* rect = MakeRect(parent, "LevelProgress", pos, {600, 120});
    engine::Transform* at = &rect->GetTransform();
    engine::RectTransform* holder = MakeRect(at, "Holder", {0, 0}, {0, 100});
    // The row's set-up places the end bars from where the holder puts the first marker; the bars lie in a
    // slot there, so that they flank the markers evenly.
    const float firstMarkerX =
        DOT_SIZE * UILevelProgress::DOT_SPACING * static_cast<float>(1 - UILevelProgress::DOT_COUNT) * 0.5f;
    // With three markers the factor (1 - 3) * 0.5 is -1, so the slot lies one marker step, 80 *
    // DOT_SPACING, left of the centre, where the first marker of a centred row goes. Taking the
    // value from the row's own constants keeps bars and markers together when the spacing or the
    // count changes.
    engine::RectTransform* slot = MakeRect(at, "BarSlot", {firstMarkerX, 0}, {0, 0});
    engine::Transform* bars = &slot->GetTransform();
    engine::Image* startBar = Dress(
        InterfaceBuild::MakeImage(bars, "StartBar", {-250, 0}, {120, 30}, BAR_COLOR), Art::BAR_BACKGROUND);
    engine::Image* endBar =
        Dress(InterfaceBuild::MakeImage(bars, "EndBar", {250, 0}, {120, 30}, BAR_COLOR), Art::BAR_BACKGROUND);
    engine::RichLabel* startText = MakeRichLabel(&startBar->GetTransform(), "Text", {0, 0}, {120, 30}, "");
    engine::RichLabel* endText = MakeRichLabel(&endBar->GetTransform(), "Text", {0, 0}, {120, 30}, "");

    engine::Image* dotImage = Dress(
        InterfaceBuild::MakeImage(at, "DotTemplate", {0, 0}, {DOT_SIZE, DOT_SIZE}, PANEL_COLOR), Art::CIRCLE);
    // The finished mark is as large as the marker and covers it whole, while the fail mark below
    // is 60 across, leaving a 10 pixel ring of the marker visible around it.
    engine::Image* finish = Dress(InterfaceBuild::MakeImage(&dotImage->GetTransform(), "Finish", {0, 0},
                                                            {DOT_SIZE, DOT_SIZE}, METER_COLOR),
                                  Art::CIRCLE);
    engine::Image* fail =
        Dress(InterfaceBuild::MakeImage(&dotImage->GetTransform(), "Fail", {0, 0}, {60, 60}, MARK_COLOR),
              Art::CIRCLE);
    auto* dot = dotImage->Object().AddComponent<UILevelDot>();
    dot->m_finishDot = ObjectRef(&finish->Object());
    dot->m_failDot = ObjectRef(&fail->Object());
    // The template is for copying and is not a marker of the row, so it is switched off before the
    // row sets itself up.
    dotImage->Object().SetActive(false);

    // The references have to be in place before SetUp at the end, which works on the holder, the
    // bars and the marker template. A new field that SetUp reads belongs above that call.
    auto* progress = rect->Object().AddComponent<UILevelProgress>();
    progress->m_startLevelBar = RefOf(startBar->GetRectTransform());
    progress->m_endLevelBar = RefOf(endBar->GetRectTransform());
    progress->m_startLvlText = RefOf(startText);
    progress->m_endLvlText = RefOf(endText);
    progress->m_holder = RefOf(holder);
    progress->m_levelDotPrefab = RefOf(dot);
    progress->SetUp(nullptr);  // nothing else fills the row: it shows its markers from the start
    return progress;
}

// One tool on the unlock page. The tag is both the key of the tool's caption and the ending of its
// node's object name, so two rows with the same tag would give two nodes of the same name. It is a
// view that owns no text and has to point at a constant such as those in LocalizerTags.
struct ToolNodeLook {
    ToolEntity::Tool tool;
    std::string_view tag;
};

// Each node shows the tool's own icon, untinted.
constexpr ToolNodeLook TOOL_NODES[] = {
    {ToolEntity::Tool::ThinSpin, LocalizerTags::TOOL_THIN_PIN},
    {ToolEntity::Tool::Strips, LocalizerTags::TOOL_STRIPS},
    {ToolEntity::Tool::Vacuum, LocalizerTags::TOOL_VACUUM},
    {ToolEntity::Tool::Tweezers, LocalizerTags::TOOL_TWEEZERS},
    {ToolEntity::Tool::Shavers, LocalizerTags::TOOL_SHAVER},
};

}  // namespace

void BuildHomePage(engine::Transform* root) {
    // The batch is a local and lives until the builder returns, so creating the objects, adding
    // the page component and filling its references all happen within it. Every page builder here
    // opens with one, ahead of the page object.
    engine::CreationBatch batch;
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UIHome", false);
    engine::Transform* at = &page->GetTransform();
    MakeCornerButton(at, UIHome::SKIN_BUTTON, {-400, CORNER_BUTTON_Y}, LocalizerTags::SKINS);
    // Kept in a variable, unlike the skin button, because the off mark is hung on it as a child
    // and so stays with the button wherever it is placed.
    engine::Button* vibrate =
        MakeCornerButton(at, UIHome::VIBRATE_BUTTON, {400, CORNER_BUTTON_Y}, LocalizerTags::VIBRATION);
    engine::Image* off = Dress(
        InterfaceBuild::MakeImage(&vibrate->GetTransform(), "VibrateOff", {0, 0}, {120, 20}, MARK_COLOR),
        Art::BAR_BACKGROUND);
    UITournamentProgressNew* map = BuildTournamentMap(at, {0, 450});
    InterfaceBuild::MakeLabel(at, "LevelCaption", {0, 600}, {600, 80}, Tag(LocalizerTags::LEVEL));
    // The returned row is not passed to UIHome: BuildLevelDots has already set it up, and the home
    // page refers only to the tournament map.
    BuildLevelDots(at, {0, 250});
    InterfaceBuild::MakeLabel(at, "TapToPlay", {0, -600}, {800, 100}, Tag(LocalizerTags::TAP_TO_PLAY), 64);

    auto* home = page->AddComponent<UIHome>();
    home->m_vibrateOff = ObjectRef(&off->Object());
    home->m_levelProgression = RefOf(map);
}

// A page drawn by the main camera (its canvas takes the camera when it opens) between it and the patient.
void PlaceBeforeScene(engine::SceneObject& page) {
    // The page must already have its canvas, as the pointer is used straight away. Both unlock
    // pages call this right after MakePageObject.
    auto* canvas = page.GetComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas->SetPlaneDistance(UNLOCK_PAGE_DISTANCE);
}

// Shows a tool that has just been unlocked. The page gets one node for each row of TOOL_NODES, in
// table order, so a new tool needs a row there along with its icon, its model and its caption tag.
void BuildShowUnlockToolPage(engine::Transform* root) {
    engine::CreationBatch batch;
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UIShowUnlockTool", true);
    PlaceBeforeScene(*page);
    engine::Transform* at = &page->GetTransform();
    InterfaceBuild::MakeLabel(at, "Title", {0, 650}, {900, 120}, Tag(LocalizerTags::NEW_TOOL_UNLOCKED), 80);
    engine::RectTransform* holder = MakeRect(at, "Holder", {0, 100}, {600, 600});
    std::vector<engine::Ref<UIToolNode>> nodes;
    // The nodes all lie on the same spot in the middle of the holder and none is switched off
    // here, so it is the page that picks which one is seen, telling them apart by m_tool.
    for (const ToolNodeLook& look : TOOL_NODES) {
        engine::Image* image = InterfaceBuild::MakeImage(
            &holder->GetTransform(), std::string("Node") + std::string(look.tag), {0, 0}, {400, 400});
        Dress(image, Art::ToolIconName(look.tool));
        ToolModels::BuildPresentation(&image->GetTransform(), look.tool, TOOL_MODEL_LENGTH);
        // Picture, model and name hang on the same image, so showing or hiding the node takes all
        // three along. The name sits just below the picture: the image's lower edge is at -200 and
        // the 100 high label, centred at -260, begins at -210.
        InterfaceBuild::MakeLabel(&image->GetTransform(), "Name", {0, -260}, {600, 100}, Tag(look.tag), 64);
        auto* node = image->Object().AddComponent<UIToolNode>();
        node->m_tool = look.tool;
        nodes.push_back(RefOf(node));
    }
    engine::Label* hint = InterfaceBuild::MakeLabel(at, "TapToContinue", {0, -650}, {800, 100},
                                                    Tag(LocalizerTags::TAP_TO_CONTINUE), 56);
    // The hint starts hidden, and the page holds a reference to it so that it can show it when a
    // tap will be accepted.
    hint->Object().SetActive(false);

    auto* unlock = page->AddComponent<UIShowUnlockTool>();
    unlock->m_tapToContinueText = ObjectRef(&hint->Object());
    unlock->m_nodes = std::move(nodes);
    unlock->m_holder = ObjectRef(&holder->Object());
}

// Shows the progress toward the next tool, with a meter and a percentage. The page writes the
// title, the meter and the percentage through references, while the meter's background is fixed
// and therefore not handed over.
void BuildUnlockToolsPage(engine::Transform* root) {
    engine::CreationBatch batch;
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UIUnlockTools", true);
    PlaceBeforeScene(*page);
    engine::Transform* at = &page->GetTransform();
    engine::RichLabel* title = MakeRichLabel(at, "Title", {0, 650}, {900, 120}, LocalizerTags::NEXT_TOOL);
    title->SetFontSize(80);  // as large as the other unlock page's title
    // Nothing is put in this holder here; it only marks the place and size for what the page shows
    // in it.
    engine::RectTransform* holder3d = MakeRect(at, "Holder3D", {0, 150}, {500, 500});
    Dress(InterfaceBuild::MakeImage(at, "MeterBg", {0, -250}, {700, 70}, PANEL_COLOR), Art::BAR_BACKGROUND);
    // The fill is smaller than its background, 680 by 54 in 700 by 70, which leaves a rim of 10 at
    // each end and 8 above and below.
    engine::Image* meter =
        Dress(InterfaceBuild::MakeImage(at, "Meter", {0, -250}, {680, 54}, METER_COLOR), Art::BAR_FILL);
    // This has to follow Dress, which makes the image nine-sliced when the picture has a border;
    // in the other order the fill amount would no longer shape the bar. The amount starts at 0, so
    // the meter is empty until the page sets it.
    meter->SetType(engine::Image::Type::Filled);
    meter->SetFillMethod(engine::Image::FillMethod::Horizontal);
    meter->SetFillAmount(0);
    engine::RichLabel* percentage = MakeRichLabel(at, "Percentage", {0, -250}, {300, 70}, "");
    engine::Label* hint = InterfaceBuild::MakeLabel(at, "TapToContinue", {0, -650}, {800, 100},
                                                    Tag(LocalizerTags::TAP_TO_CONTINUE), 56);
    hint->Object().SetActive(false);

    auto* unlock = page->AddComponent<UIUnlockTools>();
    unlock->m_3dHolder = ObjectRef(&holder3d->Object());
    unlock->m_titleText = RefOf(title);
    unlock->m_meter = RefOf(meter);
    unlock->m_percentageText = RefOf(percentage);
    unlock->m_tapToContinueText = ObjectRef(&hint->Object());
}

// One box serves every message: the page writes the title, the message and the captions of the
// second and third buttons, while the primary button keeps its localised OK.
void BuildMessageBoxPage(engine::Transform* root) {
    engine::CreationBatch batch;
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UITavMessageBox", true);
    MakeDarkPanelButton(page);
    engine::Transform* at = &page->GetTransform();
    // The labels and buttons that follow are children of the page, not of this panel. Their
    // positions match the panel only because it is centred at 0, so moving the panel alone would
    // leave them behind.
    engine::Image* panel = InterfaceBuild::MakeImage(at, "Panel", {0, 0}, {860, 820}, PANEL_COLOR);
    Dress(panel, Art::PANEL);
    TavText* title = MakeTextLabel(at, "Title", {0, 300}, {800, 110}, 64);
    TavText* message = MakeTextLabel(at, "Message", {0, 90}, {800, 260});
    engine::Button* primary = InterfaceBuild::MakeButton(at, UITavMessageBox::PRIMARY_BUTTON, {0, -130},
                                                         {500, 140}, Tag(LocalizerTags::MB_OK));
    // The lower two buttons share a row: 360 wide and centred at -200 and 200, they reach from
    // -380 to -20 and from 20 to 380, with a gap of 40 between them.
    TavText* secondaryText =
        MakeButtonWithText(at, UITavMessageBox::SECONDARY_BUTTON, {-200, -310}, {360, 130});
    TavText* tertiaryText = MakeButtonWithText(at, UITavMessageBox::TERTIARY_BUTTON, {200, -310}, {360, 130});

    auto* box = page->AddComponent<UITavMessageBox>();
    box->m_primaryButton = RefOf(primary->GetComponent<engine::RectTransform>());
    // MakeButtonWithText returns the text, so the button is reached as its parent. An object put
    // between the two would make this reference, and the tertiary one below, point at the wrong
    // rectangle without any error.
    box->m_secondaryButton = RefOf(
        secondaryText->Object().GetTransform().Parent()->Object().GetComponent<engine::RectTransform>());
    box->m_tertiaryButton =
        RefOf(tertiaryText->Object().GetTransform().Parent()->Object().GetComponent<engine::RectTransform>());
    box->m_titleText = RefOf(title);
    box->m_messageText = RefOf(message);
    box->m_panel = RefOf(panel->GetRectTransform());
    box->m_secondaryText = RefOf(secondaryText);
    box->m_tertiaryText = RefOf(tertiaryText);
}

// Builds the popup's two steps as separate bars, first whether the player likes the game and then
// the request to rate it. Both are centred on the page and left active here, so the page has to
// show one at a time through m_doYouLikeBar and m_rateBar.
void BuildRatePopupPage(engine::Transform* root) {
    engine::CreationBatch batch;
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UITavRatePopup", true);
    engine::Transform* at = &page->GetTransform();

    engine::Image* likeBar =
        Dress(InterfaceBuild::MakeImage(at, "DoYouLikeBar", {0, 0}, {860, 700}, PANEL_COLOR), Art::PANEL);
    engine::Transform* like = &likeBar->GetTransform();
    // The built-in icon is what shows unless the popup is given another one. Each bar has its own
    // image, so the page holds a reference to both.
    engine::Image* icon =
        Dress(InterfaceBuild::MakeImage(like, "GameIcon", {0, 200}, {220, 220}), Art::GAME_ICON);
    // Built without a tag because the page writes the question through m_rateText.
    engine::Label* question = MakePanelLabel(like, "Question", {0, 0}, {800, 120}, "", 64);
    InterfaceBuild::MakeButton(like, UITavRatePopup::YES_BUTTON, {-200, -220}, {340, 130},
                               Tag(LocalizerTags::MB_YES));
    InterfaceBuild::MakeButton(like, UITavRatePopup::EXIT_BUTTON, {200, -220}, {340, 130},
                               Tag(LocalizerTags::MB_NO));

    // Icon, title, message and the two buttons, the last one clear of the panel's bottom edge.
    engine::Image* rateBar =
        Dress(InterfaceBuild::MakeImage(at, "RateBar", {0, 0}, {860, 860}, PANEL_COLOR), Art::PANEL);
    // Positions on this bar are from its own centre, and the rows are packed without gaps at the
    // top: the icon spans 385 to 165, the title 165 to 65 and the message 65 to -75. Making one
    // taller means moving the others.
    engine::Transform* rate = &rateBar->GetTransform();
    engine::Image* rateIcon =
        Dress(InterfaceBuild::MakeImage(rate, "GameIcon", {0, 275}, {220, 220}), Art::GAME_ICON);
    MakePanelLabel(rate, "Title", {0, 115}, {800, 100}, LocalizerTags::RATE_TITLE, 64);
    MakePanelLabel(rate, "Message", {0, -5}, {800, 140}, LocalizerTags::RATE_MESSAGE);
    InterfaceBuild::MakeButton(rate, UITavRatePopup::RATE_BUTTON, {0, -165}, {500, 130},
                               Tag(LocalizerTags::RATE_NOW));
    // The other bar has a button of this name too, so a search by name has to start from the bar
    // or handle both. The button's lower edge is at -365, which is 65 above the panel's edge at
    // -430.
    InterfaceBuild::MakeButton(rate, UITavRatePopup::EXIT_BUTTON, {0, -310}, {400, 110},
                               Tag(LocalizerTags::NOT_NOW));

    auto* popup = page->AddComponent<UITavRatePopup>();
    popup->m_gamIcon = RefOf(icon);
    popup->m_gamIconRate = RefOf(rateIcon);
    popup->m_rateText = RefOf(question);
    popup->m_doYouLikeBar = ObjectRef(&likeBar->Object());
    popup->m_rateBar = ObjectRef(&rateBar->Object());
}

// The component gets no references because nothing on this page changes: the captions are
// localised by tag, and the buttons are known by the names UITavRateMenu declares.
void BuildRateMenuPage(engine::Transform* root) {
    engine::CreationBatch batch;
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UITavRateMenu", true);
    MakeDarkPanelButton(page);
    engine::Transform* at = &page->GetTransform();
    Dress(InterfaceBuild::MakeImage(at, "Panel", {0, 0}, {860, 820}, PANEL_COLOR), Art::PANEL);
    MakePanelLabel(at, "Title", {0, 300}, {800, 110}, LocalizerTags::RATE_TITLE, 64);
    MakePanelLabel(at, "Message", {0, 130}, {800, 160}, LocalizerTags::RATE_MESSAGE);
    InterfaceBuild::MakeButton(at, UITavRateMenu::RATE_BUTTON, {0, -60}, {500, 130},
                               Tag(LocalizerTags::RATE_NOW));
    InterfaceBuild::MakeButton(at, UITavRateMenu::BACK_BUTTON, {-200, -260}, {340, 120},
                               Tag(LocalizerTags::BACK));
    InterfaceBuild::MakeButton(at, UITavRateMenu::MAIN_MENU_BUTTON, {200, -260}, {340, 120},
                               Tag(LocalizerTags::MAIN_MENU));
    page->AddComponent<UITavRateMenu>();
}

namespace {

constexpr Vector2 SWITCH_SIZE{220, 220};  // a settings switch: a square button showing its icon
constexpr float SWITCH_ICON = 150;        // the icon on it, and the off mark over the icon

// A switch of the settings popup: its icon on a square button, the off mark over it and its caption below.
// Gives the off mark.
engine::SceneObject* MakeSwitch(engine::Transform* parent, const std::string& name, Vector2 pos,
                                std::string_view icon, std::string_view tag) {
    engine::Button* button = InterfaceBuild::MakeButton(parent, name, pos, SWITCH_SIZE, "");
    engine::Transform* face = &button->GetTransform();
    Dress(InterfaceBuild::MakeImage(face, "Icon", {0, 0}, {SWITCH_ICON, SWITCH_ICON}), icon);
    // The mark has the same size and centre as the icon, so it covers it exactly. It is left
    // active here; the page switches it to match the setting.
    engine::Image* off =
        Dress(InterfaceBuild::MakeImage(face, "Off", {0, 0}, {SWITCH_ICON, SWITCH_ICON}), Art::OFF_MARK);
    // The caption belongs to the page and not to the button, so its place is worked out from the
    // switch: for a switch at height 160 it is 160 - 110 - 45 = 5, with the button's lower edge at
    // 50.
    MakePanelLabel(parent, name + "Caption", {pos.x, pos.y - SWITCH_SIZE.y * 0.5f - 45}, {260, 70}, tag, 44);
    return &off->Object();
}

}  // namespace

void BuildSettingsPage(engine::Transform* root) {
    engine::CreationBatch batch;
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UISettings", true);
    engine::Transform* at = &page->GetTransform();
    Dress(InterfaceBuild::MakeImage(at, "Panel", {0, 0}, {860, 1000}, PANEL_COLOR), Art::PANEL);
    MakePanelLabel(at, "Title", {0, 390}, {800, 110}, LocalizerTags::SETTINGS, 72);
    // The three switches stand 260 apart and are 220 wide, which leaves 40 between them. Their
    // captions are 260 wide and so meet edge to edge; a longer translation has no spare room at
    // the sides.
    engine::SceneObject* soundOff =
        MakeSwitch(at, UISettings::SOUND_BUTTON, {-260, 160}, Art::SOUND_ICON, LocalizerTags::SOUND);
    engine::SceneObject* vibrateOff =
        MakeSwitch(at, UISettings::VIBRATE_BUTTON, {0, 160}, Art::VIBRATE_ICON, LocalizerTags::VIBRATION);
    engine::SceneObject* analyticsOff =
        MakeSwitch(at, UISettings::ANALYTICS_BUTTON, {260, 160}, Art::ANALYTICS_ICON, LocalizerTags::ANALYTICS);
    InterfaceBuild::MakeButton(at, UISettings::BACK_BUTTON, {0, -190}, {520, 140},
                               Tag(LocalizerTags::CONTINUE));
    InterfaceBuild::MakeButton(at, UISettings::QUIT_BUTTON, {0, -360}, {400, 120},
                               Tag(LocalizerTags::MB_QUIT));

    auto* settings = page->AddComponent<UISettings>();
    settings->m_soundOff = ObjectRef(soundOff);
    settings->m_vibrateOff = ObjectRef(vibrateOff);
    settings->m_analyticsOff = ObjectRef(analyticsOff);
}

// Builds the general text popup, whose text and button caption the page can replace at each
// showing.
void BuildTextPopupPage(engine::Transform* root) {
    engine::CreationBatch batch;
    engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "UITextPopupMenu", true);
    engine::Transform* at = &page->GetTransform();
    engine::Image* bar =
        Dress(InterfaceBuild::MakeImage(at, "Bar", {0, 0}, {860, 600}, PANEL_COLOR), Art::PANEL);
    TavText* text = MakeTextLabel(at, "PopupText", {0, 100}, {800, 260});
    // This panel lies over the area of the text, is 40 taller than it and starts hidden; the page
    // turns it on through m_crownRule.
    engine::Image* crown =
        Dress(InterfaceBuild::MakeImage(at, "CrownRule", {0, 100}, {800, 300}, PANEL_COLOR), Art::PANEL);
    crown->Object().SetActive(false);
    // The caption is looked up once, while the page is built, so the localiser must exist by then.
    // It is plain text without a tag and does not follow a later change of language, but the page
    // can write another caption through m_buttonText.
    TavText* buttonText = MakeButtonWithText(at, UITextPopupMenu::GOT_IT_BUTTON, {0, -180}, {440, 130},
                                             theLocalizer::I()->GetText(LocalizerTags::GOT_IT));

    auto* popup = page->AddComponent<UITextPopupMenu>();
    popup->m_popupText = RefOf(text);
    popup->m_buttonText = RefOf(buttonText);
    popup->m_bar = RefOf(bar);
    popup->m_crownRule = ObjectRef(&crown->Object());
}
