// The pages of the whole game as a player meets them, in one process from the first scene, with the
// packaged language tables: the texts each language shows, the back key, the settings popup, the quit
// question, the finger radius of the buttons, the click sound, the rating prompt's fade and the win page
// after an unlock. The scripted pointer taps the real buttons through the event system.

#include "art/Sounds.h"
#include "data/TavMusicSave.h"
#include "data/UserData.h"
#include "framework/TavEventSysHandler.h"
#include "gameplay/LevelLoader.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Randomizer.h"
#include "scenes/GameInterface.h"
#include "scenes/GameScenes.h"
#include "scenes/IngameScene.h"
#include "startup/GameEvents.h"
#include "support/EngineFixture.h"
#include "support/IngameFixture.h"
#include "support/RunProgram.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/QuitQuestion.h"
#include "ui/RadiusRaycaster.h"
#include "ui/UIHandler.h"
#include "ui/UIInPlayOverlay.h"
#include "ui/UIResultPages.h"
#include "ui/UISettings.h"
#include "ui/UIShowUnlockTool.h"
#include "ui/UITavMessageBox.h"
#include "ui/UITavRatePopup.h"
#include "ui/UITextPopupMenu.h"
#include "ui/UITournamentProgressNew.h"
#include "ui/UIWinNew.h"

#include <engine/audio/AudioBackend.h>
#include <engine/audio/AudioSource.h>
#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/device/Device.h>
#include <engine/device/Haptics.h>
#include <engine/storage/PreferenceStore.h>
#include <engine/storage/Resources.h>
#include <engine/ui/Button.h>
#include <engine/ui/CanvasGroup.h>
#include <engine/ui/Image.h>
#include <engine/ui/Label.h>
#include <engine/ui/RectTransform.h>
#include <engine/ui/RichLabel.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace {

using testsupport::LevelInPlay;

class PagesFlow : public testsupport::EngineTest {
protected:
    // levelsWon: the progress the game starts from; language: the system language the game finds.
    void Start(int levelsWon = 0, engine::SystemLanguage language = engine::SystemLanguage::English) {
        m_oldRoot = engine::Resources::Root();
        engine::Resources::SetRoot(SNUBBLE_RESOURCE_DIR);
        engine::Device::SetLanguageOverride(language);
        engine::Screen::SetSize(540, 960);
        m_store = engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
        engine::Prefs::Install(m_store.get());
        if (levelsWon > 0) engine::Prefs::SetInt(UserData::LAST_LEVEL, levelsWon);
        engine::Haptics::SetBackend(&m_haptics);
        UITavRatePopup::RateCount = 0;  // a new run of the game
        RegisterGameScenes(m_events);
        engine::SceneManager::LoadScene(FIRST_SCENE);
        ASSERT_TRUE(RunUntil(LevelInPlay));
        Frames(2);
    }
    ~PagesFlow() override {
        engine::Time::SetTimeScale(1);
        TavMusicSave::SoundIsOn = true;
        engine::Haptics::SetBackend(nullptr);
        engine::Prefs::Install(nullptr);
        engine::Device::SetLanguageOverride(std::nullopt);
        if (!m_oldRoot.empty()) engine::Resources::SetRoot(m_oldRoot);
        UserData::ResetCache();
    }

    static engine::Vector2 Middle(const engine::SceneObject& object) {
        const auto corners = object.GetComponent<engine::RectTransform>()->WorldCorners();
        const engine::Vector3 middle = (corners[0] + corners[2]) * 0.5f;
        return {middle.x, middle.y};
    }
    // Press and release at a point of the screen, as a finger tap.
    void TapAt(engine::Vector2 at) {
        pointer.Press(at);
        Frames(1);
        pointer.Release();
        Frames(2);
    }
    void Tap(const engine::Button& button) { TapAt(Middle(button.Object())); }
    void Back() {
        pointer.PressBack();
        Frames(2);
    }
    // The button of that name that is active, or null.
    static engine::Button* FindButton(const std::string& name) {
        for (engine::Button* button : engine::FindObjectsOfType<engine::Button>()) {
            if (button->Object().Name() == name) return button;
        }
        return nullptr;
    }
    template <class T> static T* Page() { return UIHandler::I()->GetMenu<T>(); }
    static bool Shown(const UIPage* page) {
        return page && page->IsEnabled() && page->TransitionFactor() > 0.95f;
    }
    // Lets the page fade in far enough for the back key and taps to count.
    void WaitShown(const UIPage* page) {
        ASSERT_TRUE(RunUntil([&] { return Shown(page); }, 60));
    }

    testsupport::TempDir m_folder;
    GameEvents m_events;  // what the game's scenes publish, for this test's run
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
    std::filesystem::path m_oldRoot;
};

// ---- texts ----------------------------------------------------------------------------------------------

// Whether a UTF-8 text holds a CJK ideograph or a full-width punctuation mark.
bool HasChinese(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        size_t length = 1;
        if (c >= 0xF0) {
            length = 4;
            cp = c & 0x07;
        } else if (c >= 0xE0) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xC0) {
            length = 2;
            cp = c & 0x1F;
        }
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if ((cp >= 0x3000 && cp <= 0x303F) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
            (cp >= 0xFF00 && cp <= 0xFFEF))
            return true;
        i += length;
    }
    return false;
}

// Every text a label of the running game holds, shown or not, with its object's name.
std::vector<std::pair<std::string, std::string>> EveryLabelText() {
    std::vector<std::pair<std::string, std::string>> texts;
    for (engine::Label* label : engine::FindObjectsOfType<engine::Label>(true))
        texts.emplace_back(label->Object().Name(), label->GetText());
    for (engine::RichLabel* label : engine::FindObjectsOfType<engine::RichLabel>(true))
        texts.emplace_back(label->Object().Name(), label->GetText());
    return texts;
}

// Opens every page whose texts the code writes when it opens: the rating question, the crown rule's button,
// the quit question and the win page's day.
void OpenPagesThatWriteTheirTexts(UIPage* asker) {
    engine::Prefs::SetInt(UITavRatePopup::TAV_GAME_LIKE, 0);
    UITavRatePopup::RateCount = 1000;
    UITavRatePopup::ShowRatePopup();
    if (UITextPopupMenu* popup = UITextPopupMenu::Instance()) popup->ShowCrownRule(nullptr);
    if (UIWinNew* win = UIWinNew::I) win->SetUp();
    QuitQuestion::Ask(asker);
}

TEST_F(PagesFlow, TheEnglishGameShowsNoChineseTextOnAnyPageOrTheOverlay) {
    Start();
    OpenPagesThatWriteTheirTexts(Page<UILose>());
    Frames(3);
    const auto texts = EveryLabelText();
    ASSERT_GT(texts.size(), 60u) << "every page's labels and the overlay's";
    for (const auto& [name, text] : texts) EXPECT_FALSE(HasChinese(text)) << name << ": " << text;
    EXPECT_FALSE(HasChinese(UITournamentProgressNew::GetMapName()));

    EXPECT_EQ(UIWinNew::I->m_dayText->GetText(), "Day 1");
    EXPECT_EQ(Page<UITavRatePopup>()->m_rateText->GetText(), "Do you like Snubble?");
    EXPECT_EQ(UITextPopupMenu::Instance()->m_buttonText->GetText(), "GET IT");
    EXPECT_EQ(UITavMessageBox::Instance()->m_titleText->GetText(), "QUIT THE GAME?");
}

TEST_F(PagesFlow, TheChineseGameShowsTheChineseTablesTexts) {
    Start(0, engine::SystemLanguage::ChineseSimplified);
    OpenPagesThatWriteTheirTexts(Page<UILose>());
    Frames(3);
    const engine::Transform* hud = FindButton(GIVE_UP_BUTTON)->GetTransform().Parent();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->Find("DayText")->Object().GetComponent<engine::RichLabel>()->GetText(), "第 1 天");
    EXPECT_EQ(UIWinNew::I->m_dayText->GetText(), "第 1 天");
    const auto* question = Page<UITavRatePopup>()->m_rateText.Get();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetText(), "你喜欢 Snubble 吗？");
    EXPECT_EQ(UITextPopupMenu::Instance()->m_buttonText->GetText(), "获取它");
    EXPECT_EQ(UITavMessageBox::Instance()->m_titleText->GetText(), "退出游戏？");
    EXPECT_EQ(UITournamentProgressNew::GetMapName(), "关卡 1");
    const engine::Transform* title = Page<UISettings>()->GetTransform().Find("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Object().GetComponent<engine::Label>()->GetText(), "设置");
}

// Puts the progress at the level of that place in the whole sequence (from 1), map and level index too.
void PlaceAt(int position) {
    for (int map = 0; map < position; ++map) {
        for (int index = 0; index < Randomizer::GetLevelNumber(map); ++index) {
            if (Randomizer::GetLevelIndex(map, index) != position) continue;
            UserData::SetLastMapID(map);
            UserData::SetLevelIndex(index);
            UserData::SetLastLevel(position - 1);
            return;
        }
    }
    FAIL() << "no level at " << position;
}

// A bonus or boss level says so under the day; an ordinary level shows no such label.
TEST_F(PagesFlow, BonusAndBossLevelsAreNamedInPlay) {
    Start();
    struct Case {
        int position;
        const char* label;  // empty: none shown
    };
    const Case cases[] = {{1, ""}, {3, "BONUS LEVEL"}, {6, "BOSS LEVEL"}, {7, ""}, {9, "BONUS LEVEL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        PlaceAt(c.position);
        // A handle: the new level may take the old one's memory.
        const engine::Ref<LevelManager> before =
            LevelManager::I ? LevelManager::I->RefAs<LevelManager>() : engine::Ref<LevelManager>();
        ASSERT_TRUE(LevelLoader::Load());
        ASSERT_TRUE(RunUntil([&] { return LevelInPlay() && LevelManager::I != before.Get(); }));
        Frames(1);
        const engine::Transform* kind =
            FindButton(GIVE_UP_BUTTON)->GetTransform().Parent()->Find("LevelKind/LevelKindText");
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->Object().ActiveInHierarchy(), std::string(c.label) != "");
        EXPECT_EQ(kind->Object().GetComponent<engine::Label>()->GetText(), c.label);
    }
}

// ---- back key, settings and the quit question ------------------------------------------------------------

TEST_F(PagesFlow, InPlayTheBackKeyOpensTheSettingsThenTheQuitQuestionAndNoGoesBack) {
    Start();
    UISettings* settings = Page<UISettings>();
    ASSERT_NE(settings, nullptr);
    const float dayBefore = LevelManager::I->m_stateTimer;

    Back();
    ASSERT_TRUE(settings->IsEnabled()) << "the back key in play opens the settings";
    EXPECT_EQ(engine::Time::TimeScale(), 0) << "the game stands still";
    WaitShown(settings);
    Frames(30);
    EXPECT_NEAR(LevelManager::I->m_stateTimer, dayBefore, 0.05f) << "no game time passes while it is open";

    Back();
    UITavMessageBox* box = UITavMessageBox::Instance();
    ASSERT_TRUE(box->IsEnabled()) << "from the settings the back key asks whether to quit";
    EXPECT_EQ(box->m_sReceiverID, QuitQuestion::ID);
    EXPECT_TRUE(settings->IsEnabled()) << "the settings wait behind the question";
    EXPECT_FALSE(settings->m_raycaster->IsEnabled()) << "and take no touches while it is asked";
    WaitShown(box);

    Back();
    EXPECT_FALSE(box->IsEnabled()) << "the back key answers no";
    EXPECT_TRUE(settings->IsEnabled());
    EXPECT_FALSE(engine::Engine::Get().QuitRequested());
    Frames(30);

    Tap(*FindButton(UISettings::BACK_BUTTON));
    EXPECT_FALSE(settings->IsEnabled());
    EXPECT_EQ(engine::Time::TimeScale(), 1) << "the game goes on";
    EXPECT_TRUE(LevelInPlay());
    Frames(30);
    EXPECT_GT(LevelManager::I->m_stateTimer, dayBefore + 0.3f);
}

TEST_F(PagesFlow, TheSettingsButtonOpensThePopupAndQuitYesStopsTheGame) {
    Start();
    engine::Button* gear = FindButton(UIInPlayOverlay::SETTINGS_BUTTON);
    ASSERT_NE(gear, nullptr);
    Tap(*gear);
    UISettings* settings = Page<UISettings>();
    ASSERT_TRUE(settings->IsEnabled());
    WaitShown(settings);
    Tap(*FindButton(UISettings::QUIT_BUTTON));
    UITavMessageBox* box = UITavMessageBox::Instance();
    ASSERT_TRUE(box->IsEnabled());
    WaitShown(box);
    // The question's first button is hidden: a tap on the dimming panel does not quit.
    TapAt({270, 900});
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_FALSE(engine::Engine::Get().QuitRequested());
    Tap(*FindButton(UITavMessageBox::SECONDARY_BUTTON));
    EXPECT_TRUE(engine::Engine::Get().QuitRequested()) << "yes quits the game";
}

TEST_F(PagesFlow, TheSwitchesOfTheSettingsAreStoredAndShown) {
    Start();
    ASSERT_TRUE(UISettings::Open());
    UISettings* settings = Page<UISettings>();
    WaitShown(settings);
    ASSERT_TRUE(TavMusicSave::SoundIsOn);
    ASSERT_TRUE(UserData::IsVibrateOn());
    EXPECT_FALSE(settings->m_soundOff->ActiveSelf());
    EXPECT_FALSE(settings->m_vibrateOff->ActiveSelf());

    Tap(*FindButton(UISettings::SOUND_BUTTON));
    EXPECT_FALSE(TavMusicSave::SoundIsOn);
    EXPECT_EQ(engine::Prefs::GetInt(TavMusicSave::SOUND_ON, 1), 0);
    EXPECT_TRUE(TavMusicSave::ListenerPaused()) << "all game sound is paused";
    EXPECT_TRUE(settings->m_soundOff->ActiveSelf());

    Tap(*FindButton(UISettings::VIBRATE_BUTTON));
    EXPECT_FALSE(UserData::IsVibrateOn());
    EXPECT_FALSE(engine::Haptics::IsEnabled()) << "the pulses of play are off too";
    EXPECT_TRUE(settings->m_vibrateOff->ActiveSelf());

    // Closed and opened again, the popup shows what is stored.
    Tap(*FindButton(UISettings::BACK_BUTTON));
    Frames(30);
    ASSERT_TRUE(UISettings::Open());
    EXPECT_TRUE(settings->m_soundOff->ActiveSelf());
    EXPECT_TRUE(settings->m_vibrateOff->ActiveSelf());
    WaitShown(settings);
    Tap(*FindButton(UISettings::SOUND_BUTTON));
    Tap(*FindButton(UISettings::VIBRATE_BUTTON));
    EXPECT_TRUE(TavMusicSave::SoundIsOn);
    EXPECT_TRUE(UserData::IsVibrateOn());
    EXPECT_TRUE(engine::Haptics::IsEnabled());
    EXPECT_FALSE(settings->m_soundOff->ActiveSelf());
    EXPECT_FALSE(settings->m_vibrateOff->ActiveSelf());
}

TEST_F(PagesFlow, OnTheLosePageTheBackKeyAsksWhetherToQuit) {
    Start();
    Tap(*FindButton(GIVE_UP_BUTTON));
    UILose* lose = Page<UILose>();
    ASSERT_TRUE(RunUntil([&] { return Shown(lose); }, 120));
    Back();
    UITavMessageBox* box = UITavMessageBox::Instance();
    ASSERT_TRUE(box->IsEnabled());
    EXPECT_EQ(box->m_sReceiverID, QuitQuestion::ID);
    WaitShown(box);
    Tap(*FindButton(UITavMessageBox::TERTIARY_BUTTON));  // no
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_TRUE(lose->IsEnabled()) << "the lose page is still there";
    EXPECT_FALSE(engine::Engine::Get().QuitRequested());
}

// ---- buttons ---------------------------------------------------------------------------------------------

TEST_F(PagesFlow, AButtonClickSoundsOnceAndIsTheEventSystemsSelection) {
    Start();
    engine::SilentAudioBackend& audio = engine::Audio::BuiltInSilent();
    auto clicks = [&] {
        return audio.StartCount(Tav::SOUND_CLICK) + audio.StartCount(Tav::SOUND_BUTTON_CLICK);
    };
    Tap(*FindButton(GIVE_UP_BUTTON));
    UILose* lose = Page<UILose>();
    ASSERT_TRUE(RunUntil([&] { return Shown(lose); }, 120));
    const int before = clicks();
    engine::Button* replay = FindButton("ReplayButton");
    pointer.Press(Middle(replay->Object()));
    Frames(1);
    Tav::TavEventSysHandler* selection = Tav::TavEventSysHandler::I();
    ASSERT_NE(selection, nullptr) << "the interface carries the facade";
    EXPECT_TRUE(selection->IsClickedOn(&replay->Object())) << "what the finger pressed";
    pointer.Release();
    Frames(2);
    EXPECT_EQ(clicks(), before + 1) << "one click sound for one tap";
}

// A finger is wider than a mouse pointer: a tap just beside a button presses it, one clearly away does not,
// and on a modal page the dimming panel does not take a tap meant for a button near it.
TEST_F(PagesFlow, ATapWithinTheFingerRadiusBesideAButtonPressesIt) {
    Start();
    engine::Button* giveUp = FindButton(GIVE_UP_BUTTON);
    const auto corners = giveUp->GetComponent<engine::RectTransform>()->WorldCorners();
    const float right = corners[2].x, middleY = (corners[0].y + corners[2].y) * 0.5f;
    // The radius is 35 reference units: 17.5 pixels on this 540 × 960 window.
    TapAt({right + 40, middleY});
    EXPECT_TRUE(LevelInPlay()) << "a tap 40 pixels away misses";
    TapAt({right + 12, middleY});
    EXPECT_FALSE(LevelInPlay()) << "a tap 12 pixels beside the button presses it";

    UILose* lose = Page<UILose>();
    ASSERT_TRUE(RunUntil([&] { return Shown(lose); }, 120));
    QuitQuestion::Ask(lose);
    UITavMessageBox* box = UITavMessageBox::Instance();
    WaitShown(box);
    const auto no =
        FindButton(UITavMessageBox::TERTIARY_BUTTON)->GetComponent<engine::RectTransform>()->WorldCorners();
    TapAt({(no[0].x + no[2].x) * 0.5f, no[0].y - 10});  // just below the no button, over the dark panel
    EXPECT_FALSE(box->IsEnabled()) << "the no button took the tap";
}

// ---- rating prompt and unlock ----------------------------------------------------------------------------

TEST_F(PagesFlow, TheRatingPromptFadesInOnRealTimeWhileTheClockIsStopped) {
    Start();
    EXPECT_FALSE(UITavRatePopup::ShowRatePopup());
    ASSERT_TRUE(UITavRatePopup::ShowRatePopup());
    UITavRatePopup* popup = UITavRatePopup::I();
    ASSERT_EQ(engine::Time::TimeScale(), 0);
    Frames(1);
    const float first = popup->m_canvasGroup->Alpha();
    EXPECT_GT(first, 0) << "it starts to show at once";
    EXPECT_LT(first, 0.9f) << "it fades in, as every page";
    float last = first;
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        EXPECT_GE(popup->m_canvasGroup->Alpha(), last);
        last = popup->m_canvasGroup->Alpha();
    }
    EXPECT_GT(last, 0.95f) << "shown within half a second of real time";
    EXPECT_TRUE(popup->IsEnabled());
    Back();
    EXPECT_FALSE(popup->IsEnabled()) << "the back key closes the prompt";
    EXPECT_EQ(engine::Time::TimeScale(), 1);
}

TEST_F(PagesFlow, AfterTheUnlockPageTheWinPageFadesInAgainShowingTheNewTool) {
    Start(3);
    LevelManager::I->EndGame(true);  // the fourth win completes the strips
    UIShowUnlockTool* unlock = UIShowUnlockTool::I();
    ASSERT_TRUE(RunUntil([&] { return Shown(unlock); }, 60 * 10));
    UIWinNew* win = UIWinNew::I;
    EXPECT_LT(win->m_canvasGroup->Alpha(), 0.01f) << "the win page is gone while the unlock page shows";
    EXPECT_FALSE(win->m_continueButton->ActiveSelf());
    ASSERT_TRUE(RunUntil([&] { return unlock->m_tapToContinueText->ActiveInHierarchy(); }, 60 * 3));
    TapAt({270, 480});
    ASSERT_FALSE(unlock->IsEnabled());
    Frames(1);
    EXPECT_LT(win->m_canvasGroup->Alpha(), 0.6f) << "it fades in again rather than jumping back";
    ASSERT_TRUE(RunUntil([&] { return Shown(win); }, 60));
    EXPECT_FALSE(win->m_unlockHolder->ActiveSelf()) << "the meter has done its work";
    ASSERT_TRUE(win->m_unlockedHolder->ActiveSelf()) << "the new tool takes its place";
    ASSERT_TRUE(win->m_unlockedImage->GetSprite());
    EXPECT_EQ(win->m_unlockedImage->GetSprite()->Name(), "ToolIcon_Strips");
    ASSERT_TRUE(RunUntil([&] { return win->m_continueButton->ActiveSelf(); }, 30));

    // The next win with no tool completed shows the meter and no new tool.
    Tap(*FindButton("ContinueButton"));
    ASSERT_TRUE(RunUntil([&] { return LevelInPlay() && !win->IsEnabled(); }, 60 * 5));
    LevelManager::I->EndGame(true);
    ASSERT_TRUE(RunUntil([&] { return Shown(win); }, 60 * 6));
    EXPECT_TRUE(win->m_unlockHolder->ActiveSelf());
    EXPECT_FALSE(win->m_unlockedHolder->ActiveSelf());
}

}  // namespace
