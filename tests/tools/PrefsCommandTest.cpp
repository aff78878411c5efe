#include "support/RunProgram.h"

#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

// snubble-tool prefs run against a fresh data folder.
class PrefsCommand : public ::testing::Test {
protected:
    testsupport::ProgramRun Prefs(const std::string& args, bool mergeErrors = true) {
        return testsupport::RunProgram(SNUBBLE_TOOL_PATH,
                                       "--data-dir " + testsupport::ShellQuote(m_folder.Path().string()) +
                                           " prefs " + args,
                                       mergeErrors);
    }

    // The folder's store, opened the way the game opens it.
    std::unique_ptr<engine::PreferenceStore> OpenStore() {
        return engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
    }

    testsupport::TempDir m_folder;
};

using testsupport::ShellQuote;

}  // namespace

TEST_F(PrefsCommand, DumpListsEveryKeySortedWithItsTypeAndAnUnambiguousValue) {
    EXPECT_EQ(Prefs("dump").output, "");
    {
        std::unique_ptr<engine::PreferenceStore> store = OpenStore();
        ASSERT_TRUE(store);
        store->SetInt("LAST_LEVEL", 12);
        store->SetInt("COIN_NUMBER", -3);
        store->SetString("LAST_DAY", "say \"hi\"\\\n\t\x01");
        store->SetString("tav_savedataSKINS_DATA", "\xE5\xA4\xA9 caf\xC3\xA9 \xFF\xC3");
        store->SetString("empty", "");
        store->SetInt("MIN", INT_MIN);
    }
    const testsupport::ProgramRun run = Prefs("dump");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "\"COIN_NUMBER\" int -3\n"
                          "\"LAST_DAY\" string \"say \\\"hi\\\"\\\\\\n\\t\\x01\"\n"
                          "\"LAST_LEVEL\" int 12\n"
                          "\"MIN\" int -2147483648\n"
                          "\"empty\" string \"\"\n"
                          "\"tav_savedataSKINS_DATA\" string \"\xE5\xA4\xA9 caf\xC3\xA9 \\xff\\xc3\"\n");
}

TEST_F(PrefsCommand, WritesLandInTheStoreTheGameReads) {
    struct Step {
        const char* args;
        const char* get;  // what get prints afterwards for the key
    };
    const Step steps[] = {
        {"set-int COIN_NUMBER 250", "\"COIN_NUMBER\" int 250\n"},
        {"set-int COIN_NUMBER -2147483648", "\"COIN_NUMBER\" int -2147483648\n"},
        {"set-int COIN_NUMBER 2147483647", "\"COIN_NUMBER\" int 2147483647\n"},
        {"set-string COIN_NUMBER 'now text'", "\"COIN_NUMBER\" string \"now text\"\n"},
        {"set-string COIN_NUMBER ''", "\"COIN_NUMBER\" string \"\"\n"},
        {"set-int COIN_NUMBER -0", "\"COIN_NUMBER\" int 0\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args);
        const testsupport::ProgramRun set = Prefs(step.args);
        EXPECT_EQ(set.status, 0) << set.output;
        EXPECT_EQ(set.output, "");
        const testsupport::ProgramRun get = Prefs("get COIN_NUMBER");
        EXPECT_EQ(get.status, 0);
        EXPECT_EQ(get.output, step.get);
    }

    const std::string text = "line one\nline \"two\" \xE6\x97\xA5";
    EXPECT_EQ(Prefs("set-string LAST_DAY " + ShellQuote(text)).status, 0);
    EXPECT_EQ(Prefs("delete COIN_NUMBER").status, 0);
    std::unique_ptr<engine::PreferenceStore> store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("LAST_DAY"), text);
    EXPECT_FALSE(store->HasKey("COIN_NUMBER"));
}

TEST_F(PrefsCommand, BadInputExitsWithTwoAndOneLine) {
    EXPECT_EQ(Prefs("set-int PRESENT 1").status, 0);
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"get MISSING", "no key \"MISSING\""},
        {"delete MISSING", "no key \"MISSING\""},
        {"get 'two\nlines'", "no key \"two\\nlines\""},
        {"set-int PRESENT 2147483648", "\"2147483648\""},
        {"set-int PRESENT -2147483649", "\"-2147483649\""},
        {"set-int PRESENT 12x", "not a whole number"},
        {"set-int PRESENT ' 5'", "not a whole number"},
        {"set-int PRESENT +5", "not a whole number"},
        {"set-int PRESENT 0x10", "not a whole number"},
        {"set-int PRESENT 1.5", "not a whole number"},
        {"set-int PRESENT ''", "not a whole number"},
        {"set-int PRESENT", "expected"},
        {"get", "expected"},
        {"dump extra", "expected"},
        {"set-string PRESENT a b", "expected"},
        {"", "expected"},
        {"rename PRESENT OTHER", "unknown action \"rename\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const testsupport::ProgramRun run = Prefs(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output.rfind("snubble-tool: ", 0), 0u) << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    EXPECT_EQ(Prefs("get PRESENT").output, "\"PRESENT\" int 1\n");
}

TEST_F(PrefsCommand, AFreshDataFolderIsCreatedOnFirstUse) {
    const std::string folder = (m_folder.Path() / "new" / "data").string();
    const testsupport::ProgramRun set =
        testsupport::RunProgram(SNUBBLE_TOOL_PATH, "--data-dir " + ShellQuote(folder) + " prefs set-int A 1");
    EXPECT_EQ(set.status, 0) << set.output;
    const testsupport::ProgramRun dump =
        testsupport::RunProgram(SNUBBLE_TOOL_PATH, "--data-dir " + ShellQuote(folder) + " prefs dump");
    EXPECT_EQ(dump.output, "\"A\" int 1\n");
}
