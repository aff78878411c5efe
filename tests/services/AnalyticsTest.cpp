// The analytics and attribution services on the event outbox: their start-up once per run with its
// configuration, keys of the wrong form refused, the player's switch, and in the whole game the start-up
// order and a won level's analytics event ahead of the social network's, which is only logged with an app id.

#include "data/UserData.h"
#include "gameplay/LevelEvents.h"
#include "gameplay/LevelManager.h"
#include "scenes/GameInterface.h"
#include "scenes/GameScenes.h"
#include "services/TavAnalytics.h"
#include "services/TavAppsFlyer.h"
#include "services/SocialLibrary.h"
#include "services/TavFlurry.h"
#include "social/FacebookHandler.h"
#include "social/SocialDesktop.h"
#include "startup/GameEvents.h"
#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "support/IngameFixture.h"
#include "support/RunProgram.h"
#include "ui/UITavRatePopup.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/device/Haptics.h>
#include <engine/storage/EventOutbox.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

using Tav::AnalyticsSettings;
using Tav::TavAnalytics;

namespace {

// The run's outbox and store, fresh flags and the built-in settings, put back afterwards.
struct AnalyticsRig {
    // The flags and settings are process-wide, so a test that ran earlier could leave a service
    // marked as started, and its Initialize would then log nothing. Clearing them here, with a new
    // store and outbox in a new folder, makes each rig begin like a first run with the switch
    // untouched.
    AnalyticsRig() {
        store = engine::PreferenceStore::Open(folder.Path() / "prefs.db").store;
        engine::Prefs::Install(store.get());
        outbox = std::move(engine::EventOutbox::Open(folder.Path() / "events.db", {}).outbox);
        engine::EventOutbox::Install(outbox.get());
        TavAppsFlyer::IsInitialized = false;
        TavFlurry::IsInitialized = false;
        AnalyticsSettings::Set(AnalyticsSettings::Defaults());
    }
    // This body runs before the members are destroyed, so the engine drops its pointers to the
    // outbox and the store while both still exist.
    ~AnalyticsRig() {
        AnalyticsSettings::Set(AnalyticsSettings::Defaults());
        TavAppsFlyer::IsInitialized = false;
        TavFlurry::IsInitialized = false;
        engine::EventOutbox::Install(nullptr);
        engine::Prefs::Install(nullptr);
    }
    // Oldest gives the events in the order they were logged, and the tests index into that order.
    // The limit of 1000 is far above the handful a test logs, so nothing is cut off.
    std::vector<engine::OutboxEvent> Events() const { return outbox->Oldest(1000); }

    // Declared first and so destroyed last: the store and the outbox, which have their files in
    // this folder, are gone before it.
    testsupport::TempDir folder;
    std::unique_ptr<engine::PreferenceStore> store;
    std::unique_ptr<engine::EventOutbox> outbox;
};

// Comparing parsed objects instead of text keeps the order of the keys out of the checks. The
// value types still count: the text "1" does not equal the number 1.
nlohmann::json Params(const engine::OutboxEvent& e) { return nlohmann::json::parse(e.parameters); }

}  // namespace

// The calls are interleaved and doubled, so a service that ignored its flag would leave four
// events instead of two.
TEST(AnalyticsServices, EachStartsOnceWithItsConfigurationAsOneStartEvent) {
    AnalyticsRig rig;
    TavAppsFlyer::Initialize();
    TavFlurry::Initialize();
    TavAppsFlyer::Initialize();
    TavFlurry::Initialize();
    EXPECT_TRUE(TavAppsFlyer::IsInitialized);
    EXPECT_TRUE(TavFlurry::IsInitialized);
    const std::vector<engine::OutboxEvent> events = rig.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].channel, "attribution");
    EXPECT_EQ(events[0].name, "start");
    // The key is compared with the settings in force and not with a literal, so changing a
    // built-in key does not break this test.
    EXPECT_EQ(Params(events[0]), (nlohmann::json{{"devKey", AnalyticsSettings::Get().APPSFLYER_DEV_KEY},
                                                 {"appId", "com.velmora.snubble"},
                                                 {"callbackObject", "AppsFlyerTrackerCallbacks"}}));
    EXPECT_EQ(events[1].channel, "analytics");
    EXPECT_EQ(events[1].name, "start");
    // The switches and the level are sent as text, not as booleans or numbers.
    EXPECT_EQ(Params(events[1]), (nlohmann::json{{"crashReporting", "1"},
                                                 {"logging", "1"},
                                                 {"logLevel", "2"},
                                                 {"messaging", "1"},
                                                 {"apiKey", AnalyticsSettings::Get().FLURRY_API_KEY}}));
}

// The good analytics key has 20 characters and the good attribution key 22. Each bad row spoils
// one key in one way and leaves the other good, which also shows that refusing one service does
// not hold back the other. The key with a dash still has 22 characters, so only its character is
// wrong.
TEST(AnalyticsServices, AKeyOfTheWrongFormIsRefusedWithOneLineAndTheServiceStaysUnstarted) {
    struct Case {
        const char* what;
        std::string flurryKey;
        std::string appsFlyerKey;
        bool flurryStarts;
        bool appsFlyerStarts;
    };
    const Case cases[] = {
        {"both good", "ABCDEFGHIJ0123456789", "abcDEF0123456789ghiJKL", true, true},
        {"analytics key in lower case", "abcdefghij0123456789", "abcDEF0123456789ghiJKL", false, true},
        {"analytics key one short", "ABCDEFGHIJ012345678", "abcDEF0123456789ghiJKL", false, true},
        {"analytics key empty", "", "abcDEF0123456789ghiJKL", false, true},
        {"attribution key one long", "ABCDEFGHIJ0123456789", "abcDEF0123456789ghiJKLm", true, false},
        {"attribution key with a dash", "ABCDEFGHIJ0123456789", "abcDEF0123456789ghi-KL", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row: the first row starts both services, and without cleared flags
        // the later rows would find them already started.
        AnalyticsRig rig;
        testsupport::LogCapture log(engine::LogLevel::Info);
        AnalyticsSettings settings = AnalyticsSettings::Defaults();
        settings.FLURRY_API_KEY = c.flurryKey;
        settings.APPSFLYER_DEV_KEY = c.appsFlyerKey;
        // The settings must be in place before Initialize, which takes its key from them.
        AnalyticsSettings::Set(settings);
        TavAppsFlyer::Initialize();
        TavFlurry::Initialize();
        EXPECT_EQ(TavFlurry::IsInitialized, c.flurryStarts);
        EXPECT_EQ(TavAppsFlyer::IsInitialized, c.appsFlyerStarts);
        // The booleans add up as 0 or 1. For the lower-case row, the refused analytics service
        // gives 1 + 0 = 1 warning and the started attribution service gives 0 + 1 = 1 event.
        EXPECT_EQ(log.Warnings().size(), static_cast<size_t>(!c.flurryStarts + !c.appsFlyerStarts));
        EXPECT_EQ(rig.Events().size(), static_cast<size_t>(c.flurryStarts + c.appsFlyerStarts));
    }
    // The built-in keys have the right form.
    EXPECT_TRUE(AnalyticsSettings::IsAnalyticsKey(AnalyticsSettings::Defaults().FLURRY_API_KEY));
    EXPECT_TRUE(AnalyticsSettings::IsAttributionKey(AnalyticsSettings::Defaults().APPSFLYER_DEV_KEY));
}

// The rig has cleared the started flag and nothing here calls Initialize, yet the event is kept,
// with an empty JSON object as its parameters.
TEST(AnalyticsServices, ALevelEventIsLoggedWhetherOrNotTheServiceStarted) {
    AnalyticsRig rig;
    TavFlurry::LogLevel("Level 3");
    const std::vector<engine::OutboxEvent> events = rig.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].channel, "analytics");
    EXPECT_EQ(events[0].name, "Level 3");
    EXPECT_EQ(events[0].parameters, "{}");
}

// Off, nothing is kept and what was waiting goes; the run's setting turns it off whatever the switch says.
TEST(AnalyticsSwitch, OffEmptiesTheOutboxAndKeepsNothingUntilItIsOnAgain) {
    AnalyticsRig rig;
    EXPECT_TRUE(TavAnalytics::IsOn()) << "on unless the player switched it off";
    TavFlurry::LogLevel("Level 1");
    // Switching off also removes the "Level 1" event that is already in the outbox.
    TavAnalytics::ToggleSwitch();
    EXPECT_FALSE(TavAnalytics::IsOn());
    // The fallback of -1 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(engine::Prefs::GetInt(TavAnalytics::SWITCH_KEY, -1), 0);
    EXPECT_TRUE(rig.Events().empty());
    // Events logged while the switch is off are dropped, not held back: after the next toggle only
    // "Level 3" is there.
    TavFlurry::LogLevel("Level 2");
    TavAppsFlyer::Initialize();
    EXPECT_TRUE(rig.Events().empty());
    TavAnalytics::ToggleSwitch();
    TavFlurry::LogLevel("Level 3");
    ASSERT_EQ(rig.Events().size(), 1u);
    EXPECT_EQ(rig.Events()[0].name, "Level 3");

    AnalyticsSettings settings = AnalyticsSettings::Defaults();
    settings.ANALYTICS_ALLOWED = false;  // SNUBBLE_ANALYTICS=0
    AnalyticsSettings::Set(settings);
    // The player's switch and the run's setting are separate, and both must allow analytics: here
    // the switch is still on, but IsOn is false.
    EXPECT_TRUE(TavAnalytics::IsSwitchOn());
    EXPECT_FALSE(TavAnalytics::IsOn());
    TavFlurry::LogLevel("Level 4");
    // The one event is still "Level 3". The setting keeps "Level 4" out but, unlike the toggle,
    // does not empty the outbox.
    EXPECT_EQ(rig.Events().size(), 1u);
}

namespace {

// The whole game from its first scene with the services connected as the program connects them: the
// analytics services and the social network on its desktop library, with an app id or without (the
// shipped default).
class AnalyticsSeam : public testsupport::EngineTest {
protected:
    // The services are connected before any scene loads, so they are already listening when the
    // first scene raises its start-up events.
    AnalyticsSeam() {
        engine::Screen::SetSize(540, 960);
        engine::Haptics::SetBackend(&m_haptics);
        m_services = ConnectAnalyticsServices(m_events.services);
        m_socialService = ConnectSocialService(m_events.services, m_social);
        RegisterGameScenes(m_events);
    }
    // The base and the members outlive this body, so frames can still run and the store is still
    // installed. The handler is destroyed first and a frame is run for the engine to remove it,
    // and only then is its library taken away.
    ~AnalyticsSeam() override {
        engine::Haptics::SetBackend(nullptr);
        UserData::ResetCache();
        if (FacebookHandler::I) engine::Destroy(&FacebookHandler::I->Object());
        Frames(1);
        FacebookHandler::SetLibrary(nullptr);
        Tav::SocialSettings::Set(Tav::SocialSettings::Defaults());
    }
    // The social settings must be set before the first scene loads, because the network's start-up
    // depends on them. Without an id the defaults stay as they are.
    void StartGame(bool socialAppId) {
        Tav::SocialSettings social = Tav::SocialSettings::Defaults();
        if (socialAppId) social.SOCIAL_APP_ID = "1234567890";
        Tav::SocialSettings::Set(social);
        engine::SceneManager::LoadScene(FIRST_SCENE);
    }
    // Channel and name are joined into one text, so a single comparison covers the order of events
    // across channels.
    std::vector<std::string> Logged() const {
        std::vector<std::string> names;
        for (const engine::OutboxEvent& e : m_rig.Events()) names.push_back(e.channel + " " + e.name);
        return names;
    }
    // Waits for a level in play other than the one passed in; with no argument the first level
    // counts. Returns null when none arrives in time, so callers must check it before use.
    LevelManager* NextLevel(const LevelManager* before = nullptr) {
        if (!RunUntil([before] { return testsupport::LevelInPlay() && LevelManager::I != before; })) return nullptr;
        if (UITavRatePopup* rating = UITavRatePopup::I()) rating->SetRated();
        return LevelManager::I;
    }
    std::vector<std::string> AnalyticsNames() const {
        std::vector<std::string> names;
        for (const engine::OutboxEvent& e : m_rig.outbox->Oldest(1000, "analytics")) names.push_back(e.name);
        return names;
    }

    // The order of the members matters: the rig comes before the services that log to it, and the
    // events object and the social library come before the connections made with them. Destruction
    // runs the other way round.
    AnalyticsRig m_rig;
    GameEvents m_events;
    std::vector<engine::Connection> m_services;
    Tav::SocialDesktop m_social;
    engine::Connection m_socialService;
    engine::RecordingHapticBackend m_haptics;
};

}  // namespace

// Start-up leaves three events at indexes 0 to 2, so those of the won level must be at 3 and 4.
TEST_F(AnalyticsSeam, StartUpStartsBothServicesInOrderAndAWonLevelsAnalyticsEventComesBeforeTheSocialOne) {
    StartGame(true);
    LevelManager* level = NextLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"social fb_mobile_activate_app", "attribution start",
                                                  "analytics start"}));
    const engine::SceneObject* callbacks = engine::FindObjectOfType<AppsFlyerTrackerCallbacks>(true)
                                               ? &engine::FindObjectOfType<AppsFlyerTrackerCallbacks>(true)->Object()
                                               : nullptr;
    ASSERT_NE(callbacks, nullptr);
    // The name must equal the callbackObject value in the attribution start event, which is how
    // the service is told where to send its answers.
    EXPECT_EQ(callbacks->Name(), "AppsFlyerTrackerCallbacks");

    level->EndGame(true);
    // No frame runs between EndGame and this read, so both events must be logged within the call
    // itself.
    const std::vector<std::string> logged = Logged();
    ASSERT_EQ(logged.size(), 5u);
    EXPECT_EQ(logged[3], "analytics Level 1");
    EXPECT_EQ(logged[4], "social fb_mobile_level_achieved") << "the analytics event is logged before the social one";
    const engine::OutboxEvent social = m_rig.Events().back();
    EXPECT_EQ(Params(social), (nlohmann::json{{"fb_level", UserData::GetFBLevelID()},
                                              {"fb_success", "1"},
                                              {"_valueToSum", "0"}}));
}

// The analytics channel holds only its start event, because a level is logged there when it is
// won. The social channel gets a level event either way, and fb_success tells the results apart.
TEST_F(AnalyticsSeam, ALostLevelSendsTheSocialEventAndNoAnalyticsEvent) {
    StartGame(true);
    LevelManager* level = NextLevel();
    ASSERT_NE(level, nullptr);
    level->EndGame(false);
    EXPECT_EQ(AnalyticsNames(), std::vector<std::string>{"start"});
    const std::vector<engine::OutboxEvent> social = m_rig.outbox->Oldest(100, "social");
    // Index 0 is the activation event from start-up and index 1 the lost level.
    ASSERT_EQ(social.size(), 2u);
    EXPECT_EQ(social[1].name, "fb_mobile_level_achieved");
    EXPECT_EQ(Params(social[1])["fb_success"], "0");
}

// The shipped game has no app id: the social network's handler stays unstarted and logs nothing for a whole
// won level and its end pages, and nothing waits to be sent to it.
TEST_F(AnalyticsSeam, WithoutAnAppIdTheSocialNetworkGetsNothingForAWholeLevel) {
    StartGame(false);
    LevelManager* level = NextLevel();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(FacebookHandler::I, nullptr);
    // The handler object exists even without an app id, so the missing events come from its
    // unstarted state and not from its absence.
    EXPECT_FALSE(FacebookHandler::I->IsInitialized());
    level->EndGame(true);
    Frames(120);  // the end sequence and its pages
    EXPECT_TRUE(m_rig.outbox->Oldest(100, "social").empty());
    // The analytics channel still gets both its events, which shows that the level really was won
    // and reported.
    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"start", "Level 1"}));
}
