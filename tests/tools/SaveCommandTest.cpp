#include "data/SaveData.h"
#include "data/SaveSettings.h"
#include "data/SkinsData.h"
#include "data/TavSaver.h"
#include "support/RunProgram.h"

#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using testsupport::ProgramRun;
using testsupport::RunProgram;
using testsupport::ShellQuote;

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// snubble-tool against a fresh data folder; the test can open the same store between runs.
class SaveCommandTest : public ::testing::Test {
protected:
    SaveCommandTest() { unsetenv(SaveSettings::PASSWORD_VARIABLE); }

    ProgramRun Tool(const std::string& args, const std::string& environment = "") {
        return RunProgram(environment + SNUBBLE_TOOL_PATH,
                          "--data-dir " + ShellQuote(folder.Path().string()) + " " + args);
    }

    // Runs the body with the data folder's store installed, as the game would have it.
    template <class Body> void WithStore(Body body) {
        std::unique_ptr<engine::PreferenceStore> store =
            engine::PreferenceStore::Open(folder.Path() / "prefs.db").store;
        ASSERT_TRUE(store);
        engine::Prefs::Install(store.get());
        body();
        engine::Prefs::Install(nullptr);
    }

    testsupport::TempDir folder;
};

TEST_F(SaveCommandTest, EncodeStoresCompactJsonThatTheGameAndDecodeRead) {
    const ProgramRun encoded = Tool("save encode SaveData " + ShellQuote("{ \"m_lastLevelPlayed\" : 23 }"));
    EXPECT_EQ(encoded.status, 0) << encoded.output;
    EXPECT_EQ(encoded.output, "");

    WithStore([] {
        const std::optional<SaveData> read = TavSaver::Load<SaveData>(SaveData::TAG);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->m_lastLevelPlayed, 23);
    });
    const ProgramRun decoded = Tool("save decode SaveData");
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.output, "{\"m_lastLevelPlayed\":23}\n");
}

TEST_F(SaveCommandTest, DecodePrintsARecordTheGameSaved) {
    WithStore([] {
        SkinsData skins = SkinsData::Load();
        skins.SetSkinOwned(6, Skin::TYPE::GLASSESS, true);
    });
    const ProgramRun decoded = Tool("save decode SKINS_DATA");
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.output, R"({"m_characterSkin":{"current":-1,"list":[0,1]},)"
                              R"("m_stickSkin":{"current":0,"list":[0]},)"
                              R"("m_hatSkin":{"current":-1,"list":[]},)"
                              R"("m_glassesSkin":{"current":6,"list":[6]}})"
                              "\n");
}

TEST_F(SaveCommandTest, AnEmptyExtensionAndAnUnknownOneUseThePlainPrefix) {
    EXPECT_EQ(Tool("save encode '' " + ShellQuote("[1, 2, {\"b\": 1, \"a\": 2}]")).status, 0);
    EXPECT_EQ(Tool("save decode ''").output, "[1,2,{\"b\":1,\"a\":2}]\n");
    EXPECT_EQ(Tool("save encode Notes " + ShellQuote("\"free text\"")).status, 0);
    WithStore([] { EXPECT_TRUE(engine::Prefs::HasKey("tav_savedataNotes")); });
}

TEST_F(SaveCommandTest, BadInputExitsTwoWithOneLine) {
    WithStore([] { engine::Prefs::SetString("tav_savedataLineLinksData", "not a record"); });
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {
        {"nothing stored", "save decode SaveData"},
        {"stored text undecipherable", "save decode LineLinksData"},
        {"encode of text that is not JSON", "save encode SaveData " + ShellQuote("{m_lastLevelPlayed: 1}")},
        {"encode of JSON that does not fit the record",
         "save encode SaveData " + ShellQuote("{\"m_lastLevelPlayed\":\"x\"}")},
        {"encode with no JSON", "save encode SaveData"},
        {"unknown verb", "save list"},
        {"no verb", "save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = Tool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(LineCount(run.output), 1) << run.output;
        EXPECT_EQ(run.output.find("plumtreeink"), std::string::npos);
    }
    WithStore([] { EXPECT_EQ(engine::Prefs::GetString("tav_savedataLineLinksData"), "not a record"); });
}

TEST_F(SaveCommandTest, CipherRoundTripsATextWithThePasswordSetting) {
    const std::string text = "any text \xe4\xb8\xad {\"a\":1}";
    const ProgramRun encrypted = RunProgram(SNUBBLE_TOOL_PATH, "cipher encrypt " + ShellQuote(text));
    ASSERT_EQ(encrypted.status, 0);
    ASSERT_EQ(LineCount(encrypted.output), 1);
    const std::string cipherText = encrypted.output.substr(0, encrypted.output.size() - 1);

    std::string read;
    EXPECT_TRUE(TavSaver::TryDecrypt(cipherText, "plumtreeink", read));
    EXPECT_EQ(read, text);
    const ProgramRun decrypted = RunProgram(SNUBBLE_TOOL_PATH, "cipher decrypt " + ShellQuote(cipherText));
    EXPECT_EQ(decrypted.status, 0);
    EXPECT_EQ(decrypted.output, text + "\n");

    const ProgramRun otherPassword = RunProgram("SNUBBLE_SAVE_PASSWORD=elsewhere " SNUBBLE_TOOL_PATH,
                                                "cipher decrypt " + ShellQuote(cipherText));
    EXPECT_EQ(otherPassword.status, 2);
    EXPECT_EQ(LineCount(otherPassword.output), 1);
}

TEST_F(SaveCommandTest, ThePasswordSettingReachesTheStoredRecords) {
    EXPECT_EQ(
        Tool("save encode SaveData '{\"m_lastLevelPlayed\":4}'", "SNUBBLE_SAVE_PASSWORD=elsewhere ").status,
        0);
    EXPECT_EQ(Tool("save decode SaveData").status, 2);
    EXPECT_EQ(Tool("save decode SaveData", "SNUBBLE_SAVE_PASSWORD=elsewhere ").output,
              "{\"m_lastLevelPlayed\":4}\n");
}

TEST_F(SaveCommandTest, CipherRefusesBadTextWithOneLine) {
    const std::string cases[] = {"", "QUJD", "not base64", "AAAAAAAAAAAAAAAAAAAAAA=="};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const ProgramRun run = RunProgram(SNUBBLE_TOOL_PATH, "cipher decrypt " + ShellQuote(text));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(LineCount(run.output), 1) << run.output;
    }
    const ProgramRun notUtf8 = RunProgram(SNUBBLE_TOOL_PATH, "cipher encrypt \"$(printf '\\377')\"");
    EXPECT_EQ(notUtf8.status, 2);
    EXPECT_EQ(RunProgram(SNUBBLE_TOOL_PATH, "cipher").status, 2);
}

}  // namespace
