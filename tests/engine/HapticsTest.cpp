/*
 * Checks that haptic pulses are counted and handed to a backend only while a stored switch is on.
 * The fixture puts a fresh preference store and a recording backend behind the static Prefs and
 * Haptics calls, so a test can compare Haptics' own counters with what the backend received. Both
 * installations are process-wide, which is why the fixture takes them out again after each test.
 * The last test does without the fixture and runs the calls with no backend set.
 */
#include "engine/device/Haptics.h"

#include "engine/storage/PreferenceStore.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Haptics;
using engine::HapticType;
using engine::PreferenceStore;
using engine::Prefs;

// The loops below stand for "whatever the kind" only as long as this list is complete: a new kind
// has to be added here by hand.
constexpr HapticType ALL_TYPES[] = {HapticType::Light,     HapticType::Medium,  HapticType::Default,
                                    HapticType::Selection, HapticType::Success, HapticType::Failure};

// A preference store in a fresh folder and a recording backend, both installed for one test.
class HapticsTest : public ::testing::Test {
protected:
    // Clears the counters last, so that a test starts from zero whatever ran before it in the
    // process.
    HapticsTest() {
        Open();
        Haptics::SetBackend(&backend);
        Haptics::ResetCounts();
    }
    // Runs before the members are destroyed, so neither Prefs nor Haptics is left with a pointer
    // into a dead fixture.
    ~HapticsTest() override {
        Prefs::Install(nullptr);
        Haptics::SetBackend(nullptr);
        Haptics::ResetCounts();
    }

    // Also serves as a reopening in mid-test. The old store is uninstalled before it is destroyed,
    // and destroyed before the same file is opened again, so the new store can only know what
    // reached the file.
    void Open() {
        Prefs::Install(nullptr);
        store.reset();
        store = PreferenceStore::Open(folder.Path() / "prefs.db").store;
        ASSERT_TRUE(store);
        Prefs::Install(store.get());
    }

    // Declared before the store and therefore destroyed after it.
    testsupport::TempDir folder;
    std::unique_ptr<PreferenceStore> store;
    engine::RecordingHapticBackend backend;
};

TEST_F(HapticsTest, PulsesAreOnUntilThePlayerSwitchesThemOff) {
    EXPECT_TRUE(Haptics::IsEnabled());
    Haptics::Pulse(HapticType::Light);
    EXPECT_EQ(Haptics::TotalCount(), 1);
    EXPECT_EQ(backend.TotalPulses(), 1);

    Haptics::SetEnabled(false);
    // Six calls, and both totals must still stand at the 1 left by the Light pulse above.
    for (HapticType type : ALL_TYPES) Haptics::Pulse(type);
    EXPECT_EQ(Haptics::TotalCount(), 1) << "a pulse while switched off is not recorded";
    EXPECT_EQ(backend.TotalPulses(), 1) << "nor sent";

    Haptics::SetEnabled(true);
    Haptics::Pulse(HapticType::Success);
    // Success was also among the pulses tried while off, so a count of exactly 1 shows that those
    // were dropped and not kept for later.
    EXPECT_EQ(Haptics::Count(HapticType::Success), 1);
    EXPECT_EQ(backend.PulseCount(HapticType::Success), 1);
}

TEST_F(HapticsTest, CountsEveryPulseByItsKindUntilReset) {
    // Eight pulses: three Medium, two Light, one each of Default, Selection and Failure. Success
    // is left out so that a zero is checked too.
    const std::vector<HapticType> played = {HapticType::Medium,  HapticType::Medium, HapticType::Light,
                                            HapticType::Default, HapticType::Medium, HapticType::Selection,
                                            HapticType::Failure, HapticType::Light};
    for (HapticType type : played) Haptics::Pulse(type);
    struct Case {
        HapticType type;
        int count;
    };
    const Case cases[] = {{HapticType::Light, 2},     {HapticType::Medium, 3},  {HapticType::Default, 1},
                          {HapticType::Selection, 1}, {HapticType::Success, 0}, {HapticType::Failure, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(engine::HapticTypeName(c.type)));
        EXPECT_EQ(Haptics::Count(c.type), c.count);
        EXPECT_EQ(backend.PulseCount(c.type), c.count);
    }
    EXPECT_EQ(Haptics::TotalCount(), static_cast<int>(played.size()));

    Haptics::ResetCounts();
    EXPECT_EQ(Haptics::TotalCount(), 0);
    for (HapticType type : ALL_TYPES) EXPECT_EQ(Haptics::Count(type), 0);
}

TEST_F(HapticsTest, TheSwitchSurvivesReopeningTheStore) {
    Haptics::SetEnabled(false);
    Open();
    EXPECT_FALSE(Haptics::IsEnabled());
    Haptics::Pulse(HapticType::Medium);
    EXPECT_EQ(Haptics::TotalCount(), 0);

    Haptics::SetEnabled(true);
    Open();
    EXPECT_TRUE(Haptics::IsEnabled());
    // Reads the raw key with a fallback of -1, so 1 proves that a value was written and not merely
    // that the default is on.
    EXPECT_EQ(store->GetInt(Haptics::ENABLED_KEY, -1), 1);
}

TEST_F(HapticsTest, TheSwitchFollowsTheStoreWhenItChangesUnderneath) {
    Haptics::SetEnabled(false);
    Prefs::DeleteAll();  // a reset of the player's data
    EXPECT_TRUE(Haptics::IsEnabled());

    EXPECT_TRUE(Haptics::IsEnabled());  // read once, now remembered
    // Goes past Haptics, so an answer it remembered from the line above must not outlive this
    // write.
    store->SetInt(Haptics::ENABLED_KEY, 0);  // written by someone else, straight into the store
    EXPECT_FALSE(Haptics::IsEnabled());

    testsupport::TempDir otherFolder;
    std::unique_ptr<PreferenceStore> other = PreferenceStore::Open(otherFolder.Path() / "prefs.db").store;
    ASSERT_TRUE(other);
    Prefs::Install(other.get());
    EXPECT_TRUE(Haptics::IsEnabled()) << "another store has its own switch";

    // Has to come before the end of the test, because the local store is destroyed before the
    // fixture's destructor runs.
    Prefs::Install(nullptr);
    EXPECT_TRUE(Haptics::IsEnabled()) << "without a store the default applies";
    Haptics::Pulse(HapticType::Light);
    EXPECT_EQ(Haptics::TotalCount(), 1);
}

TEST_F(HapticsTest, TheDeviceVibrationIgnoresThePulseSwitch) {
    Haptics::SetEnabled(false);
    Haptics::Vibrate();
    EXPECT_EQ(Haptics::VibrateCount(), 1);
    EXPECT_EQ(backend.VibrationCount(), 1);
    EXPECT_EQ(Haptics::TotalCount(), 0) << "a vibration is not a pulse";
}

TEST(HapticsDesktop, RunsQuietlyWithoutADisplayOrAController) {
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    const bool hadPrevious = previous != nullptr;
    // Copied, since the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string restore = hadPrevious ? previous : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Haptics::SetBackend(nullptr);
    Haptics::ResetCounts();
    for (int round = 0; round < 2; ++round) {
        for (HapticType type : ALL_TYPES) Haptics::Pulse(type);
        Haptics::Vibrate();
        Haptics::Shutdown();  // and the next round starts SDL's controller support again
    }
    // Two rounds of six kinds make 12 pulses, so Shutdown must leave the counters alone.
    EXPECT_EQ(Haptics::TotalCount(), 2 * static_cast<int>(std::size(ALL_TYPES)));
    EXPECT_EQ(Haptics::VibrateCount(), 2);
    Haptics::ResetCounts();
    if (hadPrevious) {
        setenv("SDL_VIDEODRIVER", restore.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}

}  // namespace
