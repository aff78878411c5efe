/*
 * Checks what happens to saved records whose JSON is nested deeply or broken. Helpers build texts
 * with an exact number of levels, so that cases sit right at MAX_RECORD_DEPTH and one past it. The
 * tests widen step by step: first the parser alone, then the FromJson of four record types, then a
 * full save and load through TavSaver and a preference store.
 */
#include "data/RecordJson.h"

#include "data/SaveData.h"
#include "data/SaveSettings.h"
#include "data/SkinsData.h"
#include "data/TavSaver.h"
#include "support/RunProgram.h"

#include <engine/core/Log.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// The innermost array is empty and counts as a level: a depth of 3 gives [[[]]].
std::string Arrays(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// {"x":{"x":…{}…}} with depth objects in all.
std::string Objects(int depth) {
    // The loop starts at 1 because the closing "{}" is itself one level. A depth of 3 makes two
    // wrappers, the empty object and two closing braces.
    std::string text;
    for (int i = 1; i < depth; ++i) text += "{\"x\":";
    return text + "{}" + std::string(static_cast<size_t>(depth - 1), '}');
}

// A record's own members, then a member holding depth - 1 more levels: depth levels in all.
std::string RecordWithDepth(const std::string& members, int depth) {
    // The record's own braces are the first level, hence depth - 1 for the arrays. The members
    // must not be empty, since a comma follows them.
    return "{" + members + ",\"extra\":" + Arrays(depth - 1) + "}";
}

TEST(RecordText, ReadsJsonUpToTheRecordsDepthAndRefusesDeeperWithoutBuildingIt) {
    struct Case {
        const char* name;
        std::string text;
        RecordTextFault fault;
    };
    // Depth counts levels, not brackets. The mixed case adds up to the limit as one object, one
    // array and MAX_RECORD_DEPTH - 2 objects. A text both too deep and malformed counts as
    // NotJson, so passing the limit does not settle the answer before the rest has been read.
    const Case cases[] = {
        {"a number", "7", RecordTextFault::None},
        {"an empty object", "{}", RecordTextFault::None},
        {"arrays at the limit", Arrays(MAX_RECORD_DEPTH), RecordTextFault::None},
        {"objects at the limit", Objects(MAX_RECORD_DEPTH), RecordTextFault::None},
        {"mixed at the limit", "{\"a\":[" + Objects(MAX_RECORD_DEPTH - 2) + "]}", RecordTextFault::None},
        {"brackets inside a string do not nest", std::string("[\"").append(100, '[').append("\"]"),
         RecordTextFault::None},
        {"siblings each at the limit",
         std::string("[") + Arrays(MAX_RECORD_DEPTH - 1) + "," + Arrays(MAX_RECORD_DEPTH - 1) + "]",
         RecordTextFault::None},
        {"arrays one past", Arrays(MAX_RECORD_DEPTH + 1), RecordTextFault::TooDeep},
        {"objects one past", Objects(MAX_RECORD_DEPTH + 1), RecordTextFault::TooDeep},
        {"a late sibling one past", "[1," + Arrays(MAX_RECORD_DEPTH) + "]", RecordTextFault::TooDeep},
        {"65,000 arrays", Arrays(65000), RecordTextFault::TooDeep},
        {"65,000 objects", Objects(65000), RecordTextFault::TooDeep},
        {"65,000 unclosed arrays", std::string(65000, '['), RecordTextFault::NotJson},
        {"deep and then broken", Arrays(40) + ",", RecordTextFault::NotJson},
        {"nothing", "", RecordTextFault::NotJson},
        {"not JSON", "m_lastLevelPlayed=5", RecordTextFault::NotJson},
        {"two values", "{} {}", RecordTextFault::NotJson},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordText read = ParseRecordText(c.text);
        EXPECT_EQ(read.fault, c.fault);
        // Either fault leaves a discarded value, so a caller can test the JSON or the fault and
        // get the same answer.
        EXPECT_EQ(read.json.is_discarded(), c.fault != RecordTextFault::None);
        // What is read writes back to a text that reads again.
        if (c.fault == RecordTextFault::None) {
            EXPECT_EQ(ParseRecordText(read.json.dump()).json, read.json);
        }
    }
}

TEST(RecordText, EveryRecordRefusesATextNestedDeeperThanARecordCanBe) {
    struct Case {
        const char* name;
        // Reducing each FromJson to yes or no lets one table cover record types that have nothing
        // else in common.
        bool (*fits)(const std::string&);
        std::string members;  // members that fit the record
    };
    const Case cases[] = {
        {"SaveData", [](const std::string& t) { return SaveData::FromJson(t).has_value(); },
         "\"m_lastLevelPlayed\":3"},
        {"LineLinksData", [](const std::string& t) { return LineLinksData::FromJson(t).has_value(); },
         "\"m_timer\":9"},
        {"LevelSaveData", [](const std::string& t) { return LevelSaveData::FromJson(t).has_value(); },
         "\"i\":2"},
        {"SkinsData", [](const std::string& t) { return SkinsData::FromJson(t).has_value(); },
         "\"m_hatSkin\":{\"current\":1,\"list\":[1]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same members are accepted at the limit, along with the unknown member "extra", so
        // the refusals below can only come from the depth.
        EXPECT_TRUE(c.fits(RecordWithDepth(c.members, MAX_RECORD_DEPTH)));
        EXPECT_FALSE(c.fits(RecordWithDepth(c.members, MAX_RECORD_DEPTH + 1)));
        EXPECT_FALSE(c.fits(RecordWithDepth(c.members, 65000)));
    }
}

TEST(RecordText, TheGameLoadsADeeplyNestedStoredRecordAsANewOne) {
    testsupport::TempDir folder;
    std::unique_ptr<engine::PreferenceStore> store =
        engine::PreferenceStore::Open(folder.Path() / "prefs.db").store;
    ASSERT_TRUE(store);
    engine::Prefs::Install(store.get());
    // Removed from the environment so that the result does not depend on the shell that runs the
    // tests.
    unsetenv(SaveSettings::PASSWORD_VARIABLE);
    const bool logWas = engine::Log::IsEnabled();
    engine::Log::SetEnabled(false);

    // Saving does not judge the text: the record goes into the store at full depth, and the
    // refusal comes when it is loaded.
    ASSERT_TRUE(TavSaver::SaveText(RecordWithDepth("\"m_lastLevelPlayed\":3", 65000), SaveData::TAG));
    EXPECT_FALSE(TavSaver::Load<SaveData>(SaveData::TAG));
    ASSERT_TRUE(TavSaver::SaveText(RecordWithDepth("\"m_hatSkin\":{\"current\":4,\"list\":[4]}", 65000),
                                   SkinsData::SKINS_DATA));
    // The stored text selects hat 4. Reading -1 shows that none of it was used and a new record
    // took its place.
    EXPECT_EQ(SkinsData::Load().m_hatSkin.current, -1);
    ASSERT_TRUE(
        TavSaver::SaveText(RecordWithDepth("\"m_lastLevelPlayed\":3", MAX_RECORD_DEPTH), SaveData::TAG));
    // The same path at the permitted depth returns the stored level, which rules out a fault in
    // saving or deciphering as the cause of the refusals above.
    const std::optional<SaveData> atLimit = TavSaver::Load<SaveData>(SaveData::TAG);
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->m_lastLevelPlayed, 3);

    engine::Log::SetEnabled(logWas);
    engine::Prefs::Install(nullptr);
}

}  // namespace
