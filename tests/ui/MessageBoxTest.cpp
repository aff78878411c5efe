/*
 * Checks the dialogs that interrupt the game: the message box, the text popup, the rate menu and
 * the rate prompt. The MessageBox fixture builds the first three beside a page that records
 * answers, then opens them and closes them by tap or back key. The rate prompt depends on stored
 * preferences and on a count held in memory, so AppRun stands for one launch of the app, and
 * several runs in turn can share a store file. OpenedUrls catches store links in both groups of
 * tests.
 */
#include "scenes/HomePagesBuild.h"
#include "scenes/InterfaceBuild.h"
#include "services/TavRemoteCfgs.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/RadiusRaycaster.h"
#include "ui/UIHandler.h"
#include "ui/UITavMessageBox.h"
#include "ui/UITavRateMenu.h"
#include "ui/UITavRatePopup.h"
#include "ui/UITextPopupMenu.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/device/Device.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/storage/Resources.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Label.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reference units (1080 × 1920, from the centre) to pixels of the 540 × 960 test screen.
engine::Vector2 OnScreen(engine::Vector2 reference) {
    return {270 + reference.x * 0.5f, 480 + reference.y * 0.5f};
}

// Already in screen pixels, so it must not go through OnScreen.
const engine::Vector2 DARK_CORNER{30, 930};  // on the dimming panel, far from every button

// A page that opens the box and records the answers it gets back.
class AskingPage : public UIPage {
public:
    // Answers are appended, so a test that clears the list before each question can tell one
    // answer from a repeated one.
    void OnMessageReceiver(MB mbSent, const std::string& id) override { answers.emplace_back(mbSent, id); }
    std::vector<std::pair<MB, std::string>> answers;
};

// Remembers the pages the game would have opened in a browser.
class OpenedUrls {
public:
    OpenedUrls() {
        // The opener is global and captures this object, so the destructor must remove it before
        // urls is gone. Returning true reports the page as opened.
        engine::Device::SetUrlOpener([this](const std::string& url) {
            urls.push_back(url);
            return true;
        });
    }
    // Clears the opener instead of restoring an earlier one, so two of these objects should not
    // overlap in one test.
    ~OpenedUrls() { engine::Device::SetUrlOpener(nullptr); }
    std::vector<std::string> urls;
};

// The packaged language tables, for the captions.
class PackagedResources {
public:
    // The old root is saved before the body replaces it, and the destructor puts it back so that
    // later tests see their own resources.
    PackagedResources() : m_old(engine::Resources::Root()) {
        engine::Resources::SetRoot(SNUBBLE_RESOURCE_DIR);
    }
    ~PackagedResources() { engine::Resources::SetRoot(m_old); }

private:
    std::filesystem::path m_old;
};

class MessageBox : public testsupport::EngineTest {
protected:
    MessageBox() {
        engine::Screen::SetSize(540, 960);
        InterfaceBuild::BuildInterfaceRoot({
            [](engine::Transform* root) {
                InterfaceBuild::MakePageObject(root, "AskingPage", false)->AddComponent<AskingPage>();
            },
            BuildMessageBoxPage,
            BuildTextPopupPage,
            BuildRateMenuPage,
        });
        // The pages can be looked up only after BuildInterfaceRoot has created them. The asking
        // page is enabled so that each box opens over a live page.
        asker = UIHandler::I()->GetMenu<AskingPage>();
        box = UITavMessageBox::Instance();
        asker->Enable(true);
        Frames(2);
    }

    // MB::INVALID stands for a button the box does not have. The frames after the call give the
    // box time to open before anything is tapped or measured.
    void Ask(MB primary, MB secondary, MB tertiary) {
        box->ShowMessage("T", "M", primary, secondary, tertiary, asker, "id");
        Frames(20);
    }
    void TapAt(engine::Vector2 position) {
        pointer.Tap(position);
        Frames(3);
    }
    static bool Shown(const engine::Ref<engine::RectTransform>& button) {
        return button->Object().ActiveSelf();
    }
    static engine::Vector2 Place(const engine::Ref<engine::RectTransform>& button) {
        return button->AnchoredPosition();
    }

    // As a member it is built before the constructor body, so the packaged tables are already the
    // resource root when the interface is created.
    PackagedResources m_resources;
    AskingPage* asker = nullptr;
    UITavMessageBox* box = nullptr;
};

// In pixels the buttons lie at 270, 415 for the first, 170, 325 and 370, 325 for the lower two,
// and 270, 325 for a lone lower button that has been centred.
const engine::Vector2 PRIMARY = OnScreen({0, -130});
const engine::Vector2 SECONDARY = OnScreen({-200, -310});
const engine::Vector2 TERTIARY = OnScreen({200, -310});
const engine::Vector2 MIDDLE = OnScreen({0, -310});

// The back key is the way out of a box: the answer of its last button shown.
TEST_F(MessageBox, TheBackKeyGivesTheAnswerOfTheLastButtonShown) {
    struct Case {
        MB primary, secondary, tertiary;
        MB answer;
    };
    // The answer is the last one in the order primary, secondary, tertiary that is not INVALID:
    // YES, NO, INVALID gives NO, and YES, NO, CANCEL gives CANCEL.
    const Case cases[] = {
        {MB::OK, MB::INVALID, MB::INVALID, MB::OK},
        {MB::YES, MB::NO, MB::INVALID, MB::NO},
        {MB::YES, MB::NO, MB::CANCEL, MB::CANCEL},
        {MB::INVALID, MB::YES, MB::NO, MB::NO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(UITavMessageBox::AnswerName(c.answer)));
        asker->answers.clear();
        Ask(c.primary, c.secondary, c.tertiary);
        pointer.PressBack();
        Frames(2);
        ASSERT_EQ(asker->answers.size(), 1u);
        EXPECT_EQ(asker->answers[0].first, c.answer);
        EXPECT_EQ(asker->answers[0].second, "id");
        EXPECT_FALSE(box->IsEnabled());
        // The box is reused by the next case, so it gets time to finish closing first.
        Frames(30);
    }
    // The text popup's back key is its one button: it closes and opens the page it was given.
    UITextPopupMenu* popup = UITextPopupMenu::Instance();
    // The page is closed beforehand, so finding it enabled at the end proves that the popup opened
    // it.
    asker->Enable(false);
    Frames(30);
    popup->ShowText("Notice", "OK", asker);
    Frames(20);
    pointer.PressBack();
    Frames(2);
    EXPECT_FALSE(popup->IsEnabled());
    EXPECT_TRUE(asker->IsEnabled());
}

TEST_F(MessageBox, ShowsTheButtonsItHasAnswersForAndCentresALoneLowerButton) {
    ASSERT_NE(box, nullptr);
    // The places are read from the box itself, so the test follows the layout instead of repeating
    // its numbers.
    const engine::Vector2 second = box->m_vSecondaryOrgPos;
    const engine::Vector2 third = box->m_vTertiaryOrgPos;
    const engine::Vector2 mid = (second + third) * 0.5f;
    // If both places were equal, their middle would be the same point and the centring checks
    // would prove nothing.
    ASSERT_NE(second, third);
    struct Case {
        MB primary, secondary, tertiary;
        bool first, showsSecond, showsThird;
        engine::Vector2 secondAt, thirdAt;
    };
    // A lower button moves to the middle only when the other lower one is hidden, and the hidden
    // one keeps its own place. YES, INVALID, LATER therefore leaves the second at its place and
    // puts the third at mid.
    const Case cases[] = {
        {MB::OK, MB::INVALID, MB::INVALID, true, false, false, second, third},
        {MB::YES, MB::NO, MB::INVALID, true, true, false, mid, third},
        {MB::YES, MB::INVALID, MB::LATER, true, false, true, second, mid},
        {MB::YES, MB::NO, MB::CANCEL, true, true, true, second, third},
        {MB::INVALID, MB::RETRY, MB::QUIT, false, true, true, second, third},
        {MB::OK, MB::INVALID, MB::INVALID, true, false, false, second, third},  // back after a two-button box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(UITavMessageBox::AnswerName(c.primary)) + " " +
                     std::string(UITavMessageBox::AnswerName(c.secondary)) + " " +
                     std::string(UITavMessageBox::AnswerName(c.tertiary)));
        Ask(c.primary, c.secondary, c.tertiary);
        EXPECT_TRUE(box->IsEnabled());
        EXPECT_EQ(Shown(box->m_primaryButton), c.first);
        EXPECT_EQ(Shown(box->m_secondaryButton), c.showsSecond);
        EXPECT_EQ(Shown(box->m_tertiaryButton), c.showsThird);
        EXPECT_EQ(Place(box->m_secondaryButton), c.secondAt);
        EXPECT_EQ(Place(box->m_tertiaryButton), c.thirdAt);
        EXPECT_EQ(box->m_titleText->GetText(), "T");
        EXPECT_EQ(box->m_messageText->GetText(), "M");
    }
}

// The cream panel closes up on the buttons that show: the band between the message and the highest button,
// the margin under the lowest and the margin over the title are those of a box with all three buttons.
TEST_F(MessageBox, ThePanelLeavesNoEmptyBandWhereARowOfButtonsIsHidden) {
    ASSERT_TRUE(box->m_panel);
    struct Edges {
        float titleTop, messageBottom, highestButton, lowestButton, panelTop, panelBottom;
    };
    // Takes the anchored position as the centre of the rectangle: a height of 100 at y = -130
    // would give a top of -80 and a bottom of -180.
    auto top = [](const engine::RectTransform& r) { return r.AnchoredPosition().y + r.SizeDelta().y / 2; };
    auto bottom = [](const engine::RectTransform& r) { return r.AnchoredPosition().y - r.SizeDelta().y / 2; };
    auto measure = [&] {
        Edges e{};
        e.titleTop = top(*box->m_titleText->Object().GetComponent<engine::RectTransform>());
        e.messageBottom = bottom(*box->m_messageText->Object().GetComponent<engine::RectTransform>());
        // Starting values beyond any layout, so the first visible button replaces both. A box with
        // no button would leave them in the result, and each case here shows at least one.
        e.highestButton = -1e9f;
        e.lowestButton = 1e9f;
        // Loops over pointers to the references, hence the double dereference below to reach the
        // rectangle.
        for (const auto* button : {&box->m_primaryButton, &box->m_secondaryButton, &box->m_tertiaryButton}) {
            if (!Shown(*button)) continue;
            e.highestButton = std::max(e.highestButton, top(**button));
            e.lowestButton = std::min(e.lowestButton, bottom(**button));
        }
        e.panelTop = top(*box->m_panel);
        e.panelBottom = bottom(*box->m_panel);
        return e;
    };
    // The box with three buttons is the yardstick. Its gaps are compared, not its positions,
    // because the panel and its contents may shift when a row is hidden.
    Ask(MB::YES, MB::NO, MB::CANCEL);
    const Edges full = measure();
    struct Case {
        const char* what;
        MB primary, secondary, tertiary;
    };
    const Case cases[] = {
        {"the first button alone", MB::OK, MB::INVALID, MB::INVALID},
        {"the lower row alone, as the quit question", MB::INVALID, MB::YES, MB::NO},
        {"a lone third button", MB::INVALID, MB::INVALID, MB::WATCH},
        {"the first and a centred second", MB::YES, MB::NO, MB::INVALID},
        {"all three again", MB::YES, MB::NO, MB::CANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ask(c.primary, c.secondary, c.tertiary);
        const Edges e = measure();
        EXPECT_NEAR(e.messageBottom - e.highestButton, full.messageBottom - full.highestButton, 1);
        EXPECT_NEAR(e.lowestButton - e.panelBottom, full.lowestButton - full.panelBottom, 1);
        EXPECT_NEAR(e.panelTop - e.titleTop, full.panelTop - full.titleTop, 1);
    }
}

TEST_F(MessageBox, EachButtonSendsItsAnswerAndTheIdToTheAskingPageThenCloses) {
    struct Case {
        const char* what;
        MB primary, secondary, tertiary;
        engine::Vector2 tap;
        MB expected;
    };
    // The tap must match the layout of the case: a lone lower button is hit at MIDDLE, while a
    // pair is hit at SECONDARY or TERTIARY.
    const Case cases[] = {
        {"the only button", MB::OK, MB::INVALID, MB::INVALID, PRIMARY, MB::OK},
        {"the dark panel answers for the first button", MB::OK, MB::INVALID, MB::INVALID, DARK_CORNER,
         MB::OK},
        {"the second button, centred", MB::YES, MB::NO, MB::INVALID, MIDDLE, MB::NO},
        {"the second of two", MB::YES, MB::NO, MB::CANCEL, SECONDARY, MB::NO},
        {"the third of two", MB::YES, MB::NO, MB::CANCEL, TERTIARY, MB::CANCEL},
        {"the third, centred", MB::INVALID, MB::INVALID, MB::WATCH, MIDDLE, MB::WATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asker->answers.clear();
        Ask(c.primary, c.secondary, c.tertiary);
        TapAt(c.tap);
        // An ASSERT, because the lines below index the first answer and would read past the end of
        // an empty list.
        ASSERT_EQ(asker->answers.size(), 1u);
        EXPECT_EQ(asker->answers[0].first, c.expected);
        EXPECT_EQ(asker->answers[0].second, "id");
        EXPECT_FALSE(box->IsEnabled());
        Frames(40);
    }
}

TEST_F(MessageBox, ATapOnTheDarkPanelOfABoxWithoutAFirstButtonIsIgnored) {
    Ask(MB::INVALID, MB::YES, MB::NO);
    // The dark panel answers for the first button, which is INVALID here, so the tap must neither
    // send an answer nor close the box.
    TapAt(DARK_CORNER);
    EXPECT_TRUE(asker->answers.empty());
    EXPECT_TRUE(box->IsEnabled());
}

TEST_F(MessageBox, ABoxWithoutAReceiverStillCloses) {
    // The null receiver must not stop the button from closing the box. The asking page is still
    // enabled and must not get the answer in its place.
    box->ShowMessage("T", "M", MB::OK, MB::INVALID, MB::INVALID, nullptr, "id");
    Frames(20);
    TapAt(PRIMARY);
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_TRUE(asker->answers.empty());
}

TEST_F(MessageBox, LowerButtonCaptionsComeFromTheLanguageTable) {
    theLocalizer* localizer = theLocalizer::I();
    // An empty entry would make the caption check below pass even if the box never looked the text
    // up.
    ASSERT_FALSE(localizer->GetText("MB_NO").empty());
    Ask(MB::YES, MB::NO, MB::LATER);
    EXPECT_EQ(box->m_secondaryText->GetText(), localizer->GetText("MB_NO"));
    EXPECT_EQ(box->m_tertiaryText->GetText(), localizer->GetText("MB_LATER"));

    // The tag is removed from both tables, so the lookup cannot find it in the other one.
    localizer->m_dTags.erase("MB_RETRY");
    localizer->m_hTags.erase("MB_RETRY");
    Ask(MB::YES, MB::RETRY, MB::INVALID);
    EXPECT_EQ(box->m_secondaryText->GetText(), "") << "a missing tag leaves the caption empty";
}

TEST_F(MessageBox, TheTextPopupIsModalAndOpensTheNextPageWhenConfirmed) {
    UITextPopupMenu* popup = UITextPopupMenu::Instance();
    ASSERT_NE(popup, nullptr);
    asker->Enable(false);
    Frames(30);
    popup->ShowText("ADS NOT AVAILABLE!", "OK", asker);
    Frames(20);
    EXPECT_EQ(popup->m_popupText->GetText(), "ADS NOT AVAILABLE!");
    EXPECT_EQ(popup->m_buttonText->GetText(), "OK");
    EXPECT_FALSE(popup->m_crownRule->ActiveSelf());
    EXPECT_TRUE(UIHandler::I()->HaveModalNode());

    // The popup's button, at pixel 270, 390.
    TapAt(OnScreen({0, -180}));
    EXPECT_FALSE(popup->Object().ActiveSelf());
    EXPECT_TRUE(asker->IsEnabled()) << "the remembered page opens after the popup";

    // Called without a next page. The asking page is still open from the step before, which lets
    // the last check see its raycaster switched off.
    popup->ShowCrownRule(nullptr);
    Frames(20);
    EXPECT_EQ(popup->m_popupText->GetText(), "");
    EXPECT_EQ(popup->m_buttonText->GetText(), theLocalizer::I()->GetText(LocalizerTags::GET_IT));
    // The caption is optional, so a label with no text at all also counts as empty here.
    EXPECT_FALSE(popup->m_buttonText->GetText().value_or("").empty())
        << "the crown rule's caption is in the table";
    EXPECT_TRUE(popup->m_crownRule->ActiveSelf());
    EXPECT_FALSE(asker->m_raycaster->IsEnabled()) << "nothing behind the popup takes touches";
}

TEST_F(MessageBox, TheRateMenuClosesOnEachWayOutAndOnlyItsRateButtonOpensTheStore) {
    UITavRateMenu* menu = UITavRateMenu::Instance();
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* what;
        // Points on the screen have a positive x, so the value -1 cannot be mistaken for a tap.
        engine::Vector2 tap;  // where the player taps; the back key when negative
        bool opensStore;
    };
    const Case cases[] = {
        {"RateButton", OnScreen({0, -60}), true},
        {"BackButton", OnScreen({-200, -260}), false},
        {"MainMenuButton", OnScreen({200, -260}), false},
        {"DarkPanel", DARK_CORNER, false},
        {"back key", {-1, -1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so the number of opened pages starts from zero.
        OpenedUrls opened;
        menu->Enable(true);
        Frames(5);  // the back key counts while the menu fades in
        if (c.tap.x < 0) {
            pointer.PressBack();
            Frames(2);
        } else {
            TapAt(c.tap);
        }
        EXPECT_FALSE(menu->IsEnabled());
        EXPECT_EQ(opened.urls.size(), c.opensStore ? 1u : 0u);
        // Lets the menu finish closing before the next case enables the same object again.
        Frames(30);
    }
}

// One run of the app: its own engine, the preference store reopened from its file, a fresh count.
class AppRun {
public:
    // The preferences are installed before the interface is built, so the prompt never sees the
    // settings of another run.
    explicit AppRun(const std::filesystem::path& storeFile) {
        m_engine.SetInputSource(&m_pointer);
        engine::Screen::SetSize(540, 960);
        m_store = engine::PreferenceStore::Open(storeFile).store;
        engine::Prefs::Install(m_store.get());
        // A static outlives this object, so without the reset a second run in the same test
        // process would go on counting where the first stopped.
        UITavRatePopup::RateCount = 0;  // counted in memory only
        InterfaceBuild::BuildInterfaceRoot({BuildRatePopupPage});
        m_engine.RunFrames(1, testsupport::FRAME);
        popup = UITavRatePopup::I();
    }
    // Runs before m_store is destroyed, so the global pointer does not outlast the store.
    ~AppRun() { engine::Prefs::Install(nullptr); }
    // The engine holds the address of m_pointer, which a copy would not update.
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    // Asks the prompt to open; on a real opening, runs a few frames so the player can see it.
    bool Open() {
        const bool opened = UITavRatePopup::ShowRatePopup();
        m_engine.RunFrames(3, testsupport::FRAME);
        return opened;
    }
    void Frames(int n) { m_engine.RunFrames(n, testsupport::FRAME); }
    // Openings until the prompt opens, or 0 when it stays closed for limit openings.
    int OpeningsUntilShown(int limit = 20) {
        // Counts from one and includes the opening that shows the prompt: closed, then open,
        // returns 2. Each call adds to the prompt's count, so a second call continues from where
        // this one stopped.
        for (int n = 1; n <= limit; ++n) {
            if (Open()) return n;
        }
        return 0;
    }
    // Takes reference units, unlike TapAt of the MessageBox fixture, which takes pixels.
    void Tap(engine::Vector2 reference) {
        m_pointer.Tap(OnScreen(reference));
        m_engine.RunFrames(3, testsupport::FRAME);
    }
    void TapYes() { Tap({-200, -220}); }
    void TapNo() { Tap({200, -220}); }
    void TapRateNow() { Tap({0, -200}); }
    // Both bars are checked, so a prompt showing the question and the rating request together
    // counts as neither.
    bool Asks() const {
        return popup->IsEnabled() && popup->m_doYouLikeBar->ActiveSelf() && !popup->m_rateBar->ActiveSelf();
    }
    bool RequestsRating() const {
        return popup->IsEnabled() && popup->m_rateBar->ActiveSelf() && !popup->m_doYouLikeBar->ActiveSelf();
    }
    // Needs both the page state and the object to be off, so a prompt still fading out is not yet
    // closed if its object is active.
    bool Closed() const { return !popup->IsEnabled() && !popup->Object().ActiveSelf(); }

    UITavRatePopup* popup = nullptr;

private:
    engine::Engine m_engine;
    engine::ScriptedInput m_pointer;
    std::unique_ptr<engine::PreferenceStore> m_store;
};

// Does not derive from EngineTest, because each AppRun brings its own engine. The folder belongs
// to the fixture, so a later run finds the preferences of an earlier one, and the opened pages add
// up across runs.
class RatePopup : public ::testing::Test {
protected:
    std::filesystem::path StoreFile() const { return m_folder.Path() / "prefs.db"; }
    testsupport::TempDir m_folder;
    OpenedUrls m_opened;
};

TEST_F(RatePopup, TheSecondOpeningAsksWhetherThePlayerLikesTheGameWithTheClockStopped) {
    AppRun run(StoreFile());
    ASSERT_NE(run.popup, nullptr);
    EXPECT_FALSE(run.Open());
    EXPECT_EQ(engine::Time::TimeScale(), 1);
    // Added before the opening that shows the question, so the prompt finds it when it fills in
    // the name.
    theLocalizer::I()->AddText(LocalizerTags::DO_YOU_LIKE, "Do you like {0}?");  // the question's format
    EXPECT_TRUE(run.Open());
    EXPECT_TRUE(run.Asks());
    EXPECT_EQ(engine::Time::TimeScale(), 0) << "the game stops while the prompt is open";
    EXPECT_GT(run.popup->m_canvasGroup->Alpha(), 0) << "and the prompt fades in all the same";
    run.Frames(30);
    EXPECT_GT(run.popup->m_canvasGroup->Alpha(), 0.95f) << "on real time";
    // Checked before the player answers: showing the question is already enough to store the flag.
    EXPECT_EQ(engine::Prefs::GetInt(UITavRatePopup::TAV_GAME_LIKE), 1);
    EXPECT_EQ(run.popup->m_rateText->GetText(), "Do you like Snubble?") << "the table's question";

    run.TapYes();
    EXPECT_TRUE(run.Closed());
    EXPECT_EQ(engine::Time::TimeScale(), 1) << "the clock runs again";
    EXPECT_EQ(engine::Prefs::GetInt(UITavRatePopup::TAV_GAME_RATED), 0)
        << "the rating request is still to come";
    EXPECT_TRUE(m_opened.urls.empty());
}

TEST_F(RatePopup, TheRatingRequestCountsFromZeroInALaterRunAndComesOnlyOnce) {
    {
        // The block ends the first run completely, so its store is closed before the second run
        // opens the same file.
        AppRun first(StoreFile());
        EXPECT_EQ(first.OpeningsUntilShown(), 2);
        first.TapYes();
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(first.Open()) << "three of the five further openings";
    }
    {
        AppRun second(StoreFile());
        // Had the three openings of the first run been kept, the request would have come after two
        // more, not five.
        EXPECT_EQ(second.OpeningsUntilShown(), 5) << "the count of the earlier run is gone";
        EXPECT_TRUE(second.RequestsRating());
        EXPECT_EQ(engine::Time::TimeScale(), 0);
        // The flag is set when the request appears, before the button is tapped, so the request is
        // used up whatever the player does with it.
        EXPECT_EQ(engine::Prefs::GetInt(UITavRatePopup::TAV_GAME_RATED), 1);
        second.TapRateNow();
        EXPECT_TRUE(second.Closed());
        EXPECT_EQ(engine::Time::TimeScale(), 1);
        ASSERT_EQ(m_opened.urls.size(), 1u);
        EXPECT_NE(m_opened.urls[0].find("com.velmora.snubble"), std::string::npos) << m_opened.urls[0];
        EXPECT_EQ(second.OpeningsUntilShown(), 0);
    }
    // A new run starts with a fresh count, so only what the file holds can keep the prompt closed
    // here.
    AppRun third(StoreFile());
    EXPECT_EQ(third.OpeningsUntilShown(), 0);
}

TEST_F(RatePopup, SayingNoToTheQuestionMeansThePromptNeverOpensAgain) {
    {
        AppRun first(StoreFile());
        ASSERT_EQ(first.OpeningsUntilShown(), 2);
        first.TapNo();
        EXPECT_TRUE(first.Closed());
        EXPECT_EQ(engine::Time::TimeScale(), 1);
        EXPECT_EQ(first.OpeningsUntilShown(), 0);
    }
    // The refusal must come from the stored preferences, since the new run starts its count at
    // zero.
    AppRun second(StoreFile());
    EXPECT_EQ(second.OpeningsUntilShown(), 0);
    EXPECT_TRUE(m_opened.urls.empty());
}

TEST_F(RatePopup, TheRemoteSettingsSetHowManyOpeningsEachStepWaits) {
    struct Case {
        int ratingPopUp, pleaseRatePopUp;  // -1: not stored, the default applies
        int untilQuestion, untilRating;
    };
    // The second wait starts after the question has been shown: 3 and 2 give the question at
    // opening three and the request two later, the fifth in all. With 4 and -1 the request keeps
    // its default of five.
    const Case cases[] = {{-1, -1, 2, 5}, {1, 1, 1, 1}, {3, 2, 3, 2}, {4, -1, 4, 5}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ratingPopUp) + " " + std::to_string(c.pleaseRatePopUp));
        // A separate file for each case, so no flag or setting stored by an earlier case changes
        // the next count.
        AppRun run(m_folder.Path() / ("prefs" + std::to_string(index++) + ".db"));
        // Set after the run has installed its store and before the first opening, so the new limit
        // applies from the start of the count.
        if (c.ratingPopUp >= 0) Tav::TavRemoteCfgs::SetRatingPopUp(c.ratingPopUp);
        if (c.pleaseRatePopUp >= 0) Tav::TavRemoteCfgs::SetPleaseRatePopUp(c.pleaseRatePopUp);
        EXPECT_EQ(run.OpeningsUntilShown(), c.untilQuestion);
        EXPECT_TRUE(run.Asks());
        run.TapYes();
        EXPECT_EQ(run.OpeningsUntilShown(), c.untilRating);
        EXPECT_TRUE(run.RequestsRating());
    }
}

}  // namespace
