/*
 * Tests the record of owned and selected skins, from a single Skin's list up to the enciphered
 * text in the preference store. The fixture gives each test an empty store in a temporary folder;
 * a test loads a record, changes it and then looks at the object, at a fresh load or at the
 * deciphered JSON. Changes made through SkinsData are saved at once, while a bare Skin touches no
 * store. A stored record that does not fit is replaced by a new one.
 */
#include "data/SkinsData.h"

#include "data/SaveSettings.h"
#include "data/TavSaver.h"
#include "support/RunProgram.h"

#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TYPE = Skin::TYPE;

// Spelled out in full so that a change of key, which would cut players off from their stored
// records, fails here.
constexpr const char* STORE_KEY = "tav_savedataSKINS_DATA";
// A new record owns characters 0 and 1 with none selected, owns and selects stick 0, and has no
// hats or glasses; -1 stands for no selection. Tests compare it as text, so the order of the
// members counts too.
constexpr const char* NEW_RECORD_JSON = R"({"m_characterSkin":{"current":-1,"list":[0,1]},)"
                                        R"("m_stickSkin":{"current":0,"list":[0]},)"
                                        R"("m_hatSkin":{"current":-1,"list":[]},)"
                                        R"("m_glassesSkin":{"current":-1,"list":[]}})";

class SkinsDataTest : public ::testing::Test {
protected:
    SkinsDataTest() {
        unsetenv(SaveSettings::PASSWORD_VARIABLE);
        store = engine::PreferenceStore::Open(folder.Path() / "prefs.db").store;
        engine::Prefs::Install(store.get());
    }
    // Runs before the members are destroyed, so the preferences never point at a dead store. The
    // store is declared after the folder and is therefore closed before the folder goes.
    ~SkinsDataTest() override { engine::Prefs::Install(nullptr); }

    std::string Stored() const { return engine::Prefs::GetString(STORE_KEY); }

    // Deciphers with the saver's own password, so tests can compare the JSON itself instead of the
    // enciphered text.
    std::string StoredJson() const {
        std::string json;
        TavSaver::TryDecrypt(Stored(), TavSaver::Password(), json);
        return json;
    }

    testsupport::TempDir folder;
    std::unique_ptr<engine::PreferenceStore> store;
};

TEST_F(SkinsDataTest, AFirstRunReadsTheNewRecordWithoutStoringIt) {
    const SkinsData skins = SkinsData::Load();
    EXPECT_EQ(skins.GetCurrSkin(TYPE::STICK), 0);
    EXPECT_EQ(skins.GetCurrSkin(TYPE::CHARACTER), -1);
    EXPECT_TRUE(skins.IsSkinOwned(1, TYPE::CHARACTER));
    EXPECT_TRUE(skins.IsCurrSkin(0, TYPE::STICK));
    EXPECT_FALSE(skins.IsSkinOwned(0, TYPE::HAT));
    // Loading and asking questions must not write: the key is still absent after all the reads
    // above.
    EXPECT_FALSE(engine::Prefs::HasKey(STORE_KEY));
    EXPECT_EQ(skins.ToJson(), NEW_RECORD_JSON);
}

TEST_F(SkinsDataTest, OwningThenSelectingAHatSavesTheRecordEachTime) {
    SkinsData skins = SkinsData::Load();
    // The last argument says whether to select the skin as well. With false the hat is owned and
    // saved, but not worn.
    skins.SetSkinOwned(3, TYPE::HAT, false);
    const std::string afterOwning = Stored();
    ASSERT_FALSE(afterOwning.empty());
    EXPECT_FALSE(skins.IsCurrSkin(3, TYPE::HAT));

    EXPECT_TRUE(skins.SetCurrSkin(3, TYPE::HAT));
    // This only shows that a second save took place. The deciphered JSON further down pins what
    // was saved.
    EXPECT_NE(Stored(), afterOwning);
    const SkinsData reloaded = SkinsData::Load();
    EXPECT_TRUE(reloaded.IsSkinOwned(3, TYPE::HAT));
    EXPECT_TRUE(reloaded.IsCurrSkin(3, TYPE::HAT));
    EXPECT_EQ(StoredJson(), R"({"m_characterSkin":{"current":-1,"list":[0,1]},)"
                            R"("m_stickSkin":{"current":0,"list":[0]},)"
                            R"("m_hatSkin":{"current":3,"list":[3]},)"
                            R"("m_glassesSkin":{"current":-1,"list":[]}})");
}

// Hat 5 is refused because it is not owned, and COUNT because it names no kind. Neither attempt
// may reach the store.
TEST_F(SkinsDataTest, SelectingASkinNotOwnedFailsAndStoresNothing) {
    SkinsData skins = SkinsData::Load();
    EXPECT_FALSE(skins.SetCurrSkin(5, TYPE::HAT));
    EXPECT_FALSE(skins.SetCurrSkin(1, TYPE::COUNT));
    EXPECT_EQ(skins.GetCurrSkin(TYPE::HAT), -1);
    EXPECT_FALSE(engine::Prefs::HasKey(STORE_KEY));
}

TEST_F(SkinsDataTest, OwningWithSelectionSelectsASkinAlreadyOwnedUnlikeTheSkinAlone) {
    // Character 0 is in the list from the start, and a Skin ignores the wish to select when the id
    // is already owned, so the selection stays at -1. SkinsData selects it all the same, saves
    // that, and does not list 0 a second time.
    Skin alone = SkinsData{}.m_characterSkin;
    alone.SetOwned(0, true);
    EXPECT_EQ(alone.current, -1);

    SkinsData skins = SkinsData::Load();
    skins.SetSkinOwned(0, TYPE::CHARACTER, true);
    EXPECT_EQ(skins.GetCurrSkin(TYPE::CHARACTER), 0);
    EXPECT_EQ(skins.m_characterSkin.list, (std::vector<int>{0, 1}));
    EXPECT_EQ(SkinsData::Load().GetCurrSkin(TYPE::CHARACTER), 0);
}

TEST_F(SkinsDataTest, AnUnknownKindReadsAsNothingAndOwningItSavesTheUnchangedRecord) {
    SkinsData skins = SkinsData::Load();
    // Values that name no kind all get the same answers: no data, a selection of -1, and neither
    // owned nor selected.
    for (TYPE unknown : {TYPE::COUNT, TYPE::INVALID, static_cast<TYPE>(17)}) {
        SCOPED_TRACE(static_cast<int>(unknown));
        EXPECT_EQ(skins.GetSkinData(unknown), nullptr);
        EXPECT_EQ(skins.GetCurrSkin(unknown), -1);
        EXPECT_FALSE(skins.IsSkinOwned(0, unknown));
        EXPECT_FALSE(skins.IsCurrSkin(0, unknown));
    }
    // Loading stored nothing, so the record found below was written by this call, although it
    // changed no skin.
    skins.SetSkinOwned(2, TYPE::COUNT, true);
    EXPECT_EQ(StoredJson(), NEW_RECORD_JSON);
}

// 5 is added unselected, then 2 is added and selected. The second 5 is already owned, so it alters
// neither the list nor the selection, even with the flag set.
TEST_F(SkinsDataTest, ASkinKeepsIdsInTheOrderAcquiredAndNeverTwice) {
    Skin skin;
    skin.SetOwned(5, false);
    skin.SetOwned(2, true);
    skin.SetOwned(5, true);
    EXPECT_EQ(skin.list, (std::vector<int>{5, 2}));
    EXPECT_EQ(skin.current, 2);
    EXPECT_FALSE(skin.SetCurrent(9));
    EXPECT_TRUE(skin.SetCurrent(5));
    EXPECT_TRUE(skin.IsCurrent(5));
    EXPECT_FALSE(skin.IsCurrent(2));
}

TEST_F(SkinsDataTest, AStoredRecordThatDoesNotFitLoadsAsANewRecord) {
    struct Case {
        const char* name;
        std::string stored;  // a JSON text to encipher, or the raw stored text when raw
        bool raw;
        bool fits;
    };
    // One unfit value rejects the stored record: a fraction is not rounded, and a number in quotes
    // is not converted. A missing kind is no fault and keeps the values of a new record, as the
    // last case shows.
    const Case cases[] = {
        {"not a record at all", "####", true, false},
        {"a kind that is not an object", R"({"m_hatSkin":[3]})", false, false},
        {"a list that is not a list", R"({"m_hatSkin":{"current":3,"list":3}})", false, false},
        {"an id that is not a number", R"({"m_hatSkin":{"current":3,"list":["3"]}})", false, false},
        {"a current that is fractional", R"({"m_hatSkin":{"current":3.5,"list":[3]}})", false, false},
        {"only one kind stored", R"({"m_hatSkin":{"current":3,"list":[3]}})", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.raw) {
            // The raw text goes straight into the store without being enciphered, as SaveText
            // would do.
            engine::Prefs::SetString(STORE_KEY, c.stored);
        } else {
            ASSERT_TRUE(TavSaver::SaveText(c.stored, SkinsData::SKINS_DATA));
        }
        const SkinsData skins = SkinsData::Load();
        EXPECT_EQ(skins.GetCurrSkin(TYPE::HAT), c.fits ? 3 : -1);
        EXPECT_EQ(skins.GetCurrSkin(TYPE::STICK), 0);  // kept from the new record either way
        EXPECT_TRUE(skins.IsSkinOwned(1, TYPE::CHARACTER));
    }
}

TEST_F(SkinsDataTest, AStoredListNamingAnIdTwiceKeepsItOnce) {
    ASSERT_TRUE(
        TavSaver::SaveText(R"({"m_stickSkin":{"current":4,"list":[0,4,0,4,2]}})", SkinsData::SKINS_DATA));
    const SkinsData skins = SkinsData::Load();
    // The first appearance of an id fixes its place: 0,4,0,4,2 becomes 0, 4, 2.
    EXPECT_EQ(skins.m_stickSkin.list, (std::vector<int>{0, 4, 2}));
    EXPECT_EQ(skins.GetCurrSkin(TYPE::STICK), 4);
}

TEST_F(SkinsDataTest, ALongStoredListReadsBackInOrderWithEachIdOnce) {
    // Every id twice, in descending then ascending order: a reader that searches the ids kept so far for
    // each one it reads takes quadratic time here.
    constexpr int IDS = 50000;
    std::string list;
    std::vector<int> expected;
    // The descending pass brings every id for the first time and so sets the expected order. The
    // ascending pass adds repeats only.
    for (int id = IDS - 1; id >= 0; --id) {
        list += std::to_string(id) + ",";
        expected.push_back(id);
    }
    // The last id gets no comma, because JSON does not allow one before the closing bracket.
    for (int id = 0; id < IDS; ++id) list += std::to_string(id) + (id + 1 < IDS ? "," : "");
    const std::optional<SkinsData> skins =
        SkinsData::FromJson(R"({"m_hatSkin":{"current":7,"list":[)" + list + "]}}");
    ASSERT_TRUE(skins);
    EXPECT_EQ(skins->m_hatSkin.list, expected);
    EXPECT_TRUE(skins->IsCurrSkin(7, TYPE::HAT));
}

}  // namespace
