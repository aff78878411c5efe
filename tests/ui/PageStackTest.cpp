/*
 * Drives UIHandler through a small interface of seven test pages and checks which page is current,
 * enabled, visible, in front and open to touches. Opening or closing a page changes the handler's
 * stack and the page's enabled state at once, while its alpha and its object's active state follow
 * over later frames, which is why many checks come in two steps around a Frames call. Taps and
 * back presses go in through the fixture's pointer and are recorded by the pages' overrides.
 */
#include "data/TavMusicSave.h"
#include "scenes/InterfaceBuild.h"
#include "support/EngineFixture.h"
#include "ui/RadiusRaycaster.h"
#include "ui/TavScaleOnEnable.h"
#include "ui/UIHandler.h"
#include "ui/UIPage.h"

#include <engine/audio/AudioBackend.h>
#include <engine/audio/AudioClip.h>
#include <engine/audio/AudioSource.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Button.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/CanvasGroup.h>

#include <string>
#include <vector>

namespace {

// A page that records what reaches its overrides.
class RecordingPage : public UIPage {
public:
    // The base handler runs first, so the normal click behaviour stays in place and the record
    // comes on top of it. Clicks from buttons with another name are not recorded.
    void OnButtonClicked(engine::Button* button) override {
        UIPage::OnButtonClicked(button);
        if (IsName(button, "ActButton")) clicked.push_back(button->Name());
    }
    std::vector<std::string> clicked;
    int backPresses = 0;

protected:
    // Counts the presses the handler passes on to this page, so a count of zero means that the key
    // was held back or went to another page.
    void OnBackButtonDown() override {
        UIPage::OnBackButtonDown();
        ++backPresses;
    }
};

class PageA : public RecordingPage {};
class PageB : public RecordingPage {};
class ModalPage : public RecordingPage {};
class PinnedPage : public RecordingPage {};
class FixedOrderPage : public RecordingPage {};
class SilentPage : public RecordingPage {};  // never takes touches
class BasePage : public RecordingPage {};
class DerivedPage : public BasePage {};  // the registry holds this one, not its base

constexpr engine::Vector2 SCREEN_CENTRE{270, 480};

// Makes a builder that is run later, while the interface root is being built. Its arguments are
// captured by value, but name is a bare pointer and must outlive the builder, as a string literal
// does.
template <class T> InterfaceBuild::PageBuilder Page(const char* name, bool modal, bool withButton = true) {
    return [name, modal, withButton](engine::Transform* root) {
        engine::SceneObject* page = InterfaceBuild::MakePageObject(root, name, modal);
        // The button is larger than it needs to be and covers the screen centre, so that TapCentre
        // hits it when nothing lies in front.
        if (withButton)
            InterfaceBuild::MakeButton(&page->GetTransform(), "ActButton", {0, 0}, {400, 200}, "");
        // This child restarts from scale 0 whenever it is enabled, so its scale tells a test
        // whether the page went through a new show cycle.
        engine::SceneObject* pop = engine::CreateObject("Pop", &page->GetTransform());
        pop->AddComponent<TavScaleOnEnable>()->SetOrgScale(engine::Vector3{1});
        // The page component comes last, when the button and the pop child already exist.
        page->AddComponent<T>();
    };
}

class PageStack : public testsupport::EngineTest {
protected:
    // The order of the builders fixes the page indices: PageA is 0, PageB is 1 and DerivedPage is
    // 6. Tests that open a page by number depend on it, so new pages belong at the end, and the
    // expected count of 7 has to follow.
    PageStack() {
        TavMusicSave::SoundIsOn = true;
        InterfaceBuild::BuildInterfaceRoot({
            Page<PageA>("PageA", false),
            Page<PageB>("PageB", false),
            Page<ModalPage>("ModalPage", true, false),
            [](engine::Transform* root) {
                engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "PinnedPage", false);
                // The sorting order is set before the page component is added, so the page meets
                // its canvas with the final value.
                page->GetComponent<engine::Canvas>()->SetSortingOrder(UIPage::PINNED_SORTING_ORDER);
                page->AddComponent<PinnedPage>();
            },
            [](engine::Transform* root) {
                engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "FixedOrderPage", false);
                page->GetComponent<engine::Canvas>()->SetSortingOrder(5);
                page->AddComponent<FixedOrderPage>()->m_dontChangeOrder = true;
            },
            [](engine::Transform* root) {
                engine::SceneObject* page = InterfaceBuild::MakePageObject(root, "SilentPage", false);
                page->AddComponent<SilentPage>()->m_dontUseRaycaster = true;
            },
            Page<DerivedPage>("DerivedPage", false),
        });
        // The registry exists once the root is built, so the handler and the page pointers can be
        // fetched only after that call.
        handler = UIHandler::I();
        a = handler->GetMenu<PageA>();
        b = handler->GetMenu<PageB>();
        modal = handler->GetMenu<ModalPage>();
    }
    // The sound setting is static and outlives the fixture; a test that ends with it off would
    // otherwise change the tests after it.
    ~PageStack() override { TavMusicSave::SoundIsOn = true; }

    static bool RaycasterOn(const UIPage* page) { return page->m_raycaster->IsEnabled(); }
    static engine::Vector3 PopScale(const UIPage* page) {
        return page->GetTransform().Find("Pop")->LocalScale();
    }
    // The extra frames give the press and the release time to pass through the event system before
    // the caller looks at the result.
    void TapCentre() {
        pointer.Tap(SCREEN_CENTRE);
        Frames(3);
    }

    // These pointers are borrowed: the scene objects own the handler and the pages.
    UIHandler* handler = nullptr;
    PageA* a = nullptr;
    PageB* b = nullptr;
    ModalPage* modal = nullptr;
};

TEST_F(PageStack, EveryPageStartsHiddenAndDisabledInChildOrder) {
    ASSERT_NE(handler, nullptr);
    ASSERT_EQ(handler->Menus().size(), 7u) << "the fade overlay and the popup pool are not pages";
    for (size_t i = 0; i < handler->Menus().size(); ++i) {
        const UIPage* page = handler->Menus()[i];
        SCOPED_TRACE(page->Name());
        EXPECT_EQ(page->GetIndex(), static_cast<int>(i));
        EXPECT_FALSE(page->Object().ActiveSelf());
        EXPECT_FALSE(page->IsEnabled());
        EXPECT_FLOAT_EQ(page->m_canvasGroup->Alpha(), 0);
    }
    EXPECT_TRUE(handler->ActivedMenus().empty());
    EXPECT_EQ(handler->GetCurrMenu(), nullptr);
}

TEST_F(PageStack, ReopeningTheCurrentPageKeepsItOnceAndReplaysItsAnimations) {
    handler->GotoMenu<PageA>();
    Frames(60);
    ASSERT_FLOAT_EQ(PopScale(a).x, 1);
    EXPECT_GT(a->TransitionFactor(), 0.99f);

    // No frame runs between this call and the checks, so the restart of the pop must happen inside
    // GotoMenu itself.
    handler->GotoMenu<PageA>();
    EXPECT_EQ(handler->MenuStack(), std::vector<UIPage*>{a});
    EXPECT_FLOAT_EQ(PopScale(a).x, 0) << "the show cycle restarts every on-enable behaviour";
    EXPECT_TRUE(a->IsEnabled());
    EXPECT_GT(a->TransitionFactor(), 0.99f) << "the fade is not reset";
}

TEST_F(PageStack, OpenOpenPopBringsTheFirstPageBackInFront) {
    handler->GotoMenu<PageA>();
    Frames(30);
    handler->GotoMenu<PageB>();
    Frames(30);
    EXPECT_FALSE(a->Object().ActiveSelf()) << "the page left behind fades out and hides";
    // The pop swaps the enabled flags and the sorting order immediately, so they are checked
    // before any frame. The fade of B needs frames: after two it is still active but no longer
    // opaque, and after 60 more it is hidden.
    handler->PopMenu();

    EXPECT_EQ(handler->GetCurrMenu(), a);
    EXPECT_TRUE(a->IsEnabled());
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_GT(a->GetSortingOrder(), b->GetSortingOrder());
    EXPECT_EQ(handler->LastMenu(), a);
    Frames(2);
    EXPECT_TRUE(b->Object().ActiveSelf()) << "B fades out rather than vanishing";
    EXPECT_LT(b->m_canvasGroup->Alpha(), 1);
    Frames(60);
    EXPECT_FALSE(b->Object().ActiveSelf());
    EXPECT_GT(a->m_canvasGroup->Alpha(), 0.99f);
}

TEST_F(PageStack, ReplacingTheLastPageLeavesNothingToGoBackTo) {
    handler->GotoMenu<PageA>();
    // The second flag swaps the top entry for the new page, turning the stack from A into B
    // instead of A, B.
    handler->GotoMenu<PageB>(false, true);
    EXPECT_EQ(handler->MenuStack(), std::vector<UIPage*>{b});
    handler->PopMenu();
    EXPECT_TRUE(handler->MenuStack().empty());
    EXPECT_TRUE(handler->ActivedMenus().empty());
    handler->PopMenu();  // an empty stack does nothing
    EXPECT_TRUE(handler->MenuStack().empty());
}

TEST_F(PageStack, ReplacingTheStackForgetsEveryVisitedPage) {
    handler->GotoMenu<PageA>();
    handler->GotoMenu<PageB>();
    // The first flag clears the whole stack, so A, B becomes the modal page alone and a later pop
    // could not return to either.
    handler->GotoMenu<ModalPage>(true);
    EXPECT_EQ(handler->MenuStack(), std::vector<UIPage*>{modal});
    EXPECT_FALSE(b->IsEnabled());
}

TEST_F(PageStack, AModalPageTakesTouchesFromThePagesBehindUntilItCloses) {
    // Enable shows the page beside others. Had A been opened with GotoMenu, opening the modal page
    // would have hidden it, and the tap would prove nothing about touches.
    handler->Enable(typeid(PageA), true);
    Frames(30);
    TapCentre();
    ASSERT_EQ(a->clicked.size(), 1u) << "alone, the page takes the tap";

    handler->GotoMenu<ModalPage>();
    Frames(30);
    EXPECT_TRUE(handler->HaveModalNode());
    EXPECT_TRUE(RaycasterOn(modal));
    EXPECT_FALSE(RaycasterOn(a));
    TapCentre();
    EXPECT_EQ(a->clicked.size(), 1u) << "the dark panel is in front of the button";

    handler->PopMenu();
    EXPECT_FALSE(handler->HaveModalNode());
    EXPECT_TRUE(RaycasterOn(a));
    // Two frames after a pop the closed page is still fading out, yet it must no longer keep the
    // tap from the page behind.
    Frames(2);
    TapCentre();
    EXPECT_EQ(a->clicked.size(), 2u);
}

TEST_F(PageStack, PinnedAndFixedPagesKeepTheirSortingOrder) {
    struct Case {
        std::type_index type;
        int order;
    };
    const Case cases[] = {{typeid(PinnedPage), UIPage::PINNED_SORTING_ORDER}, {typeid(FixedOrderPage), 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.name());
        // The stack grows to the tested page, A, B, and two pops lead back to the tested page. Its
        // order must survive being covered and uncovered.
        handler->GotoMenu(c.type);
        handler->GotoMenu<PageA>();
        handler->GotoMenu<PageB>();
        handler->PopMenu();
        handler->PopMenu();
        EXPECT_EQ(handler->GetMenu(c.type)->GetSortingOrder(), c.order);
        EXPECT_EQ(handler->GetCurrMenu(), handler->GetMenu(c.type));
        // Clears the stack and the open pages, so the second case starts from nothing.
        handler->HideAllMenus();
    }
    handler->Enable(typeid(PinnedPage), true);
    handler->GotoMenu<PageA>();
    EXPECT_EQ(handler->ActivedMenus().front(), handler->GetMenu<PinnedPage>()) << "pinned stays in front";
}

TEST_F(PageStack, TheBackKeyCountsOnlyOnceThePageIsAlmostShown) {
    handler->GotoMenu<PageA>();
    // This press is dropped and not kept for later: after 40 more frames a second press brings the
    // count to 1, not 2.
    pointer.PressBack();
    Frames(1);
    EXPECT_LE(a->TransitionFactor(), 0.9f);
    EXPECT_EQ(a->backPresses, 0) << "pressed during the first frames of the fade-in";
    Frames(40);
    pointer.PressBack();
    Frames(1);
    EXPECT_EQ(a->backPresses, 1);

    auto* silent = handler->GetMenu<SilentPage>();
    handler->GotoMenu<SilentPage>();
    Frames(40);
    pointer.PressBack();
    Frames(1);
    EXPECT_EQ(silent->backPresses, 0) << "a page that never takes touches ignores the back key";
    EXPECT_FALSE(silent->m_raycaster->IsEnabled());
    EXPECT_FALSE(silent->IsModalUI());
}

// Several pages may be enabled at once (a popup over a page); one press of the back key is one step back,
// heard by the front page alone. A page in front that never takes touches lets it through to the next.
TEST_F(PageStack, OnlyTheFrontPageHearsTheBackKey) {
    handler->Enable(typeid(PageA), true);
    // The page enabled last comes to the front, which is what the next check relies on before the
    // key is pressed.
    handler->Enable(typeid(ModalPage), true);
    Frames(40);
    ASSERT_EQ(handler->ActivedMenus().front(), modal);
    pointer.PressBack();
    Frames(1);
    EXPECT_EQ(modal->backPresses, 1);
    EXPECT_EQ(a->backPresses, 0) << "the page behind the popup does not step back as well";

    auto* silent = handler->GetMenu<SilentPage>();
    handler->Enable(typeid(SilentPage), true);
    Frames(40);
    ASSERT_EQ(handler->ActivedMenus().front(), silent);
    EXPECT_EQ(handler->BackKeyPage(), modal);
    pointer.PressBack();
    Frames(1);
    EXPECT_EQ(silent->backPresses, 0);
    EXPECT_EQ(modal->backPresses, 2) << "the silent page in front lets the key through";

    // The silent page is still open in front of A, so this press has to pass it again to reach A.
    handler->Enable(typeid(ModalPage), false);
    Frames(40);
    pointer.PressBack();
    Frames(1);
    EXPECT_EQ(a->backPresses, 1) << "with the popup gone the page hears it";
}

TEST_F(PageStack, ClicksActWithTheSoundOffButOnlySoundWhenItIsOn) {
    engine::SilentAudioBackend& audio = engine::Audio::BuiltInSilent();
    // With no backend of its own the engine plays through the built-in silent one, whose start
    // counts are read below.
    engine::Audio::SetBackend(nullptr);
    handler->GotoMenu<PageA>();
    Frames(30);
    const std::string clip = handler->m_audio->Clip()->Name();

    TavMusicSave::SoundIsOn = false;
    // The count is taken once and used for both halves: the muted tap leaves it unchanged, so the
    // second tap must add exactly one.
    int before = audio.StartCount(clip);
    TapCentre();
    EXPECT_EQ(a->clicked.size(), 1u);
    EXPECT_EQ(audio.StartCount(clip), before);

    TavMusicSave::SoundIsOn = true;
    TapCentre();
    EXPECT_EQ(a->clicked.size(), 2u);
    EXPECT_EQ(audio.StartCount(clip), before + 1);
}

TEST_F(PageStack, PagesAreFoundByTheirExactClassOnly) {
    EXPECT_EQ(handler->GetMenu<BasePage>(), nullptr) << "a derived page does not answer for its base";
    ASSERT_NE(handler->GetMenu<DerivedPage>(), nullptr);
    // Requests for a class that is not registered do nothing. They must not fall back to
    // DerivedPage, even though it is a BasePage in C++ terms.
    handler->GotoMenu<BasePage>();
    handler->Show(typeid(BasePage), true);
    handler->Enable(typeid(BasePage), true);
    EXPECT_EQ(handler->GetCurrMenu(), nullptr);
    EXPECT_TRUE(handler->ActivedMenus().empty());
    EXPECT_EQ(handler->GetMenuObj(typeid(BasePage)), nullptr);

    handler->GotoMenu<DerivedPage>();
    EXPECT_TRUE(handler->IsCurrMenu(typeid(DerivedPage)));
    EXPECT_FALSE(handler->IsCurrMenu(typeid(BasePage)));
    EXPECT_EQ(handler->GetUIPage<DerivedPage>(), handler->GetMenu<DerivedPage>());
    EXPECT_TRUE(handler->IsMenuShowing(typeid(DerivedPage)));
}

TEST_F(PageStack, HidingAllPagesIsImmediate) {
    handler->GotoMenu<PageA>();
    handler->Enable(typeid(PageB), true);
    Frames(30);
    // Unlike a pop, this hides without a fade, so the objects are checked before another frame
    // runs.
    handler->HideAllMenus();
    EXPECT_FALSE(a->Object().ActiveSelf());
    EXPECT_FALSE(b->Object().ActiveSelf());
    EXPECT_TRUE(handler->ActivedMenus().empty());
    EXPECT_TRUE(handler->MenuStack().empty());
}

TEST_F(PageStack, OpeningByIndexWrapsAroundAndLeavesTheStackAlone) {
    // With seven pages this asks for index 8, which wraps to 8 - 7 = 1, PageB.
    handler->GotoMenu(static_cast<int>(handler->Menus().size()) + 1);
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_TRUE(b->Object().ActiveSelf());
    EXPECT_TRUE(handler->MenuStack().empty());
    handler->GotoMenu(-1);  // ignored
    EXPECT_TRUE(b->IsEnabled());
}

TEST_F(PageStack, ASecondRegistryRemovesItself) {
    engine::SceneObject* other = engine::CreateObject("OtherRoot");
    other->AddComponent<UIHandler>();
    // The removal is complete after a frame, and it takes the whole OtherRoot object with it, not
    // just the component.
    Frames(1);
    EXPECT_EQ(UIHandler::I(), handler);
    EXPECT_EQ(engine::Engine::Get().FindObject("OtherRoot"), nullptr);
}

}  // namespace

namespace {

TEST_F(PageStack, APageOpenedWhileTheClockIsStoppedStillFadesInAndOutOnRealTime) {
    // With the scale at 0 game time stands still, so a fade that ran on it would stay at its first
    // step for good.
    engine::Time::SetTimeScale(0);
    handler->GotoMenu<PageA>();
    Frames(30);
    UIPage* page = handler->GetMenu<PageA>();
    EXPECT_GT(page->TransitionFactor(), 0.9f);
    handler->PopMenu();
    Frames(60);
    EXPECT_FALSE(page->Object().ActiveSelf());  // faded out and hidden
    // The time scale is global and has to be put back. The checks above use EXPECT, which carries
    // on after a failure, so this line is still reached; an ASSERT there could skip it.
    engine::Time::SetTimeScale(1);
}

}  // namespace
