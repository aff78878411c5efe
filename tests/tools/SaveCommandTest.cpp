/*
 * Exercises the save and cipher commands of snubble-tool in child processes and compares them with
 * the game's own TavSaver and record classes running in the test. Records travel both ways: the
 * tool encodes and the game code loads, or the game code stores and the tool decodes. In-process
 * access goes through WithStore, which installs the store for the duration of its body and closes
 * it before the next tool run. Later tests pin the refusal rules, the depth limit and how control
 * characters are printed.
 */
#include "data/RecordJson.h"
#include "data/SaveData.h"
#include "data/SaveSettings.h"
#include "data/SkinsData.h"
#include "data/TavSaver.h"
#include "support/RunProgram.h"
#include "support/TerminalRun.h"

#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace {

using testsupport::ProgramRun;
using testsupport::RunProgram;
using testsupport::ShellQuote;

// Counts line ends, so a message without a final line end counts as 0 and fails a check for one
// line.
int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// snubble-tool against a fresh data folder; the test can open the same store between runs.
class SaveCommandTest : public ::testing::Test {
protected:
    // Child processes inherit the environment, so a password exported in the shell that starts the
    // tests would change the results. Tests that want another password pass it for a single run.
    SaveCommandTest() { unsetenv(SaveSettings::PASSWORD_VARIABLE); }

    // The environment text is pasted directly in front of the program path, so it must end with a
    // space, as in "NAME=value ".
    ProgramRun Tool(const std::string& args, const std::string& environment = "") {
        return RunProgram(environment + SNUBBLE_TOOL_PATH,
                          "--data-dir " + ShellQuote(folder.Path().string()) + " " + args);
    }

    // Standard output and standard error apart; the error text lands in errors.
    ProgramRun ToolApart(const std::string& args, std::string& errors) {
        // The file goes in scratch so that capturing errors adds nothing to the data folder under
        // test.
        const std::string errorFile = (scratch.Path() / "errors").string();
        ProgramRun run =
            RunProgram(SNUBBLE_TOOL_PATH, "--data-dir " + ShellQuote(folder.Path().string()) + " " + args,
                       false, errorFile);
        std::ifstream in(errorFile, std::ios::binary);
        // assign replaces the old content, so one string can be reused over several runs.
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return run;
    }

    ProgramRun OnTerminal(const std::string& args) {
        return testsupport::RunOnTerminal(SNUBBLE_TOOL_PATH,
                                          "--data-dir " + ShellQuote(folder.Path().string()) + " " + args);
    }

    // Enciphers the text as it is and stores it as the record under extension.
    void StoreRecordText(const std::string& extension, const std::string& text) {
        // A failed ASSERT leaves only the lambda: the failure is recorded, but the calling test
        // carries on.
        WithStore([&] { ASSERT_TRUE(TavSaver::SaveText(text, extension)); });
    }

    // Runs the body with the data folder's store installed, as the game would have it.
    template <class Body> void WithStore(Body body) {
        std::unique_ptr<engine::PreferenceStore> store =
            engine::PreferenceStore::Open(folder.Path() / "prefs.db").store;
        // When the store does not open, this returns before body runs, so the checks inside body
        // are skipped and the failure is reported here.
        ASSERT_TRUE(store);
        engine::Prefs::Install(store.get());
        body();
        // Prefs was given a raw pointer, so it has to be cleared before the unique_ptr destroys
        // the store. An ASSERT that fails inside body returns from body alone, so this line is
        // still reached.
        engine::Prefs::Install(nullptr);
    }

    testsupport::TempDir folder;
    testsupport::TempDir scratch;  // outside the data folder
};

// Builds nested empty arrays exactly depth levels deep: Arrays(2) is "[[]]".
std::string Arrays(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST_F(SaveCommandTest, EncodeStoresCompactJsonThatTheGameAndDecodeRead) {
    // The spaces in the input are deliberate: decode must later print the record without them.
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
        // The test makes no save call of its own, so decode finds the record only if these calls
        // store it. The expected text shows 6 both owned and current for the glasses, with the
        // other groups at their starting values.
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
    // Member "b" stays ahead of "a": the text is made compact without sorting its members.
    EXPECT_EQ(Tool("save decode ''").output, "[1,2,{\"b\":1,\"a\":2}]\n");
    EXPECT_EQ(Tool("save encode Notes " + ShellQuote("\"free text\"")).status, 0);
    WithStore([] { EXPECT_TRUE(engine::Prefs::HasKey("tav_savedataNotes")); });
}

TEST_F(SaveCommandTest, BadInputExitsTwoWithOneLine) {
    // This writes straight to the preference, bypassing the cipher, so the tool meets a value it
    // cannot decipher.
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
        // The password in use when none is set, the same literal the cipher test deciphers with,
        // must not show up in an error message.
        EXPECT_EQ(run.output.find("plumtreeink"), std::string::npos);
    }
    // A refused decode must leave the stored value alone, even one it cannot read.
    WithStore([] { EXPECT_EQ(engine::Prefs::GetString("tav_savedataLineLinksData"), "not a record"); });
}

TEST_F(SaveCommandTest, CipherRoundTripsATextWithThePasswordSetting) {
    const std::string text = "any text \xe4\xb8\xad {\"a\":1}";
    const ProgramRun encrypted = RunProgram(SNUBBLE_TOOL_PATH, "cipher encrypt " + ShellQuote(text));
    ASSERT_EQ(encrypted.status, 0);
    ASSERT_EQ(LineCount(encrypted.output), 1);
    // Drops the line end the tool prints, because it is not part of the cipher text.
    const std::string cipherText = encrypted.output.substr(0, encrypted.output.size() - 1);

    std::string read;
    // Deciphering in-process with the password spelled out shows that the tool and the game code
    // agree, which a round trip through the tool alone would not.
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
    // Encoded under another password, the record cannot be read without that setting, and the next
    // run reads it with the setting restored.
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
    // The shell's printf makes the byte 0xFF, which is never valid in UTF-8, so encrypt has to
    // refuse its input.
    const ProgramRun notUtf8 = RunProgram(SNUBBLE_TOOL_PATH, "cipher encrypt \"$(printf '\\377')\"");
    EXPECT_EQ(notUtf8.status, 2);
    EXPECT_EQ(RunProgram(SNUBBLE_TOOL_PATH, "cipher").status, 2);
}

TEST_F(SaveCommandTest, DecodeRefusesARecordTheGameWouldRefuseAndRawShowsItAnyway) {
    struct Case {
        const char* extension;
        std::string text;     // deciphered text of the stored record
        std::string refusal;  // part of the reason given; empty when the game reads the record
    };
    const std::string deep = std::to_string(MAX_RECORD_DEPTH);
    // An object counts as a level, so Arrays(MAX_RECORD_DEPTH) inside a member is one too deep,
    // while the same arrays alone under Notes are accepted. Notes has no record type, so any JSON
    // value will do there; SaveData and SKINS_DATA must be objects whose known members fit. An
    // unknown member is no reason to refuse, as the last case shows.
    const Case cases[] = {
        {"SaveData", "m_lastLevelPlayed=5", "it is not JSON"},
        {"SaveData", "{\"m_lastLevelPlayed\":5", "it is not JSON"},
        {"SaveData", "[5]", "it is not a JSON object"},
        {"SaveData", "{\"m_lastLevelPlayed\":\"five\"}",
         "a member has the wrong type or range for the game's \"SaveData\" record"},
        {"SaveData", "{\"m_lastLevelPlayed\":99999999999}", "wrong type or range"},
        {"SaveData", "{\"m_lastLevelPlayed\":1,\"x\":" + Arrays(MAX_RECORD_DEPTH) + "}",
         "nested deeper than " + deep},
        {"LineLinksData", "{\"m_timer\":1.5}", "for the game's \"LineLinksData\" record"},
        {"SKINS_DATA", "{\"m_hatSkin\":{\"list\":[\"a\"]}}", "for the game's \"SKINS_DATA\" record"},
        {"SKINS_DATA", "\"m_hatSkin\"", "it is not a JSON object"},
        {"Notes", "free text", "it is not JSON"},
        {"Notes", Arrays(MAX_RECORD_DEPTH + 1), "nested deeper than " + deep},
        {"Notes", Arrays(MAX_RECORD_DEPTH), ""},
        {"Notes", "\"free text\"", ""},
        {"SaveData", "{\"m_lastLevelPlayed\":5,\"unknown\":[true]}", ""},
    };
    for (const Case& c : cases) {
        // Cutting the text to 60 characters keeps the deeply nested cases from flooding the
        // failure message.
        SCOPED_TRACE(std::string(c.extension) + " " + c.text.substr(0, 60));
        StoreRecordText(c.extension, c.text);
        const std::string key = "\"tav_savedata" + std::string(c.extension) + "\"";
        std::string errors;
        const ProgramRun decoded = ToolApart(std::string("save decode ") + c.extension, errors);
        // A refusal leaves standard output empty, so a script reading it cannot take a rejected
        // record for a good one.
        if (!c.refusal.empty()) {
            EXPECT_EQ(decoded.status, 2);
            EXPECT_EQ(decoded.output, "");
            EXPECT_EQ(LineCount(errors), 1) << errors;
            EXPECT_NE(errors.find("the game refuses the record under " + key), std::string::npos) << errors;
            EXPECT_NE(errors.find(c.refusal), std::string::npos) << errors;
        } else {
            EXPECT_EQ(decoded.status, 0) << errors;
            EXPECT_EQ(errors, "");
        }
        // --raw, before or after the extension: the deciphered text exactly, and a note when it is refused.
        for (const std::string& args : {std::string("save decode --raw ") + c.extension,
                                        std::string("save decode ") + c.extension + " --raw"}) {
            const ProgramRun raw = ToolApart(args, errors);
            EXPECT_EQ(raw.status, 0);
            EXPECT_EQ(raw.output, c.text + "\n");
            EXPECT_EQ(LineCount(errors), c.refusal.empty() ? 0 : 1) << errors;
            // For an accepted record refusal is empty, and finding an empty string succeeds at
            // position 0, so the check holds in both cases.
            EXPECT_NE(errors.find(c.refusal), std::string::npos) << errors;
        }
    }
}

TEST_F(SaveCommandTest, NoOutputSendsARecordsControlCharactersToATerminal) {
    struct Case {
        const char* name;
        std::string args;
        std::string text;      // deciphered text of the stored record "Notes"
        std::string terminal;  // what a terminal is sent
        std::string piped;     // what a pipe gets
    };
    // The sequences set a window title, clear the screen and return the cursor to the line start,
    // so each would visibly act on a terminal if sent raw.
    const std::string attack = "\x1b]0;owned\x07\x1b[2J\r";
    const Case cases[] = {
        // JSON keeps its meaning: DEL and the C1 controls are legal raw in a JSON string, written as escapes.
        {"decode of raw DEL and C1 inside strings", "save decode Notes",
         "{\"a\x7f\":\"b\xC2\x9B"
         "31m\xC2\x85\xC2\xA0\"}",
         "{\"a\\u007f\":\"b\\u009b31m\\u0085\xC2\xA0\"}\n",
         "{\"a\\u007f\":\"b\\u009b31m\\u0085\xC2\xA0\"}\n"},
        {"decode of escaped controls keeps them escaped", "save decode Notes", "[\"\\u001b[2J\\r\"]",
         "[\"\\u001b[2J\\r\"]\n", "[\"\\u001b[2J\\r\"]\n"},
        {"decode of a record laid out with carriage returns", "save decode Notes", "[1,\r\n\t2]", "[1,2]\n",
         "[1,2]\n"},
        {"raw text that is not JSON", "save decode --raw Notes", attack + "gone",
         "\\x1b]0;owned\\x07\\x1b[2J\\rgone\n", attack + "gone\n"},
        {"raw JSON with C1 inside a string", "save decode --raw Notes",
         "[\"\xC2\x9B"
         "2J\"]",
         "[\"\\xc2\\x9b2J\"]\n",
         "[\"\xC2\x9B"
         "2J\"]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreRecordText("Notes", c.text);
        // Both runs read the same stored record, so any difference between the outputs comes from
        // where they are sent.
        const ProgramRun shown = OnTerminal(c.args);
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.output, c.terminal);
        EXPECT_TRUE(testsupport::SafeForTerminal(shown.output));
        std::string errors;
        EXPECT_EQ(ToolApart(c.args, errors).output, c.piped);
    }

    // The cipher alone follows the same rule.
    const std::optional<std::string> cipherText = TavSaver::Encrypt(attack, "plumtreeink");
    // The optional is dereferenced in the commands below, so the test has to stop here if
    // encryption failed.
    ASSERT_TRUE(cipherText);
    const ProgramRun decrypted =
        testsupport::RunOnTerminal(SNUBBLE_TOOL_PATH, "cipher decrypt " + *cipherText);
    EXPECT_EQ(decrypted.status, 0);
    EXPECT_EQ(decrypted.output, "\\x1b]0;owned\\x07\\x1b[2J\\r\n");
    EXPECT_EQ(RunProgram(SNUBBLE_TOOL_PATH, "cipher decrypt " + *cipherText, false).output, attack + "\n");
}

TEST_F(SaveCommandTest, EncodeRefusesJsonNestedDeeperThanAnyRecordWithoutCrashing) {
    // The deepest texts are made by the shell: 65,000 brackets each way.
    const std::string brackets65000 =
        "\"$(printf '%65000s' '' | tr ' ' '[')$(printf '%65000s' '' | tr ' ' ']')\"";
    struct Case {
        const char* name;
        std::string extension;
        std::string json;  // as the shell is to pass it
        bool stored;
    };
    // The shell pads an empty string to 65,000 spaces and tr turns them into brackets, which keeps
    // the command text itself short. The double quotes make the result one argument of 130,000
    // bytes, just under Linux's limit of 131,072 for a single argument. In the last two cases the
    // enclosing object adds a level: MAX_RECORD_DEPTH - 1 arrays reach the limit exactly, and one
    // more passes it.
    const Case cases[] = {
        {"arrays at the limit", "Notes", ShellQuote(Arrays(MAX_RECORD_DEPTH)), true},
        {"arrays one past the limit", "Notes", ShellQuote(Arrays(MAX_RECORD_DEPTH + 1)), false},
        {"65,000 arrays", "Notes", brackets65000, false},
        {"65,000 arrays for a known record", "SaveData", brackets65000, false},
        {"a record with a deep extra member", "SaveData",
         ShellQuote("{\"m_lastLevelPlayed\":2,\"x\":" + Arrays(MAX_RECORD_DEPTH) + "}"), false},
        {"a record with an extra member at the limit", "SaveData",
         ShellQuote("{\"m_lastLevelPlayed\":2,\"x\":" + Arrays(MAX_RECORD_DEPTH - 1) + "}"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share an extension, and the first one stores Notes. Without this the later
        // refused cases would find that old record and fail the HasKey check.
        WithStore([&] { engine::Prefs::DeleteKey(TavSaver::StoreKey(c.extension)); });
        const ProgramRun run = Tool("save encode " + c.extension + " " + c.json);
        if (c.stored) {
            EXPECT_EQ(run.status, 0) << run.output;
        } else {
            // Running out of stack would end the process with some other status and without this
            // message, so the pair shows that the depth was caught in time.
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.output, "snubble-tool: save encode: the JSON is nested deeper than " +
                                      std::to_string(MAX_RECORD_DEPTH) + " levels; no record is that deep\n");
        }
        // Checks the store itself, because a refusal must also mean that nothing was written.
        WithStore([&] { EXPECT_EQ(engine::Prefs::HasKey(TavSaver::StoreKey(c.extension)), c.stored); });
    }
}

}  // namespace
