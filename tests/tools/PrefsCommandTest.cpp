/*
 * Runs the built snubble-tool as a child process on a temporary data folder and checks the exit
 * status and text of its prefs commands. Tests also open prefs.db in-process through
 * PreferenceStore, either to plant values before the tool runs or to confirm what it wrote. A
 * store opened to plant values sits in its own scope, so it is closed before the tool opens the
 * same file. Expected failures give status 2 and a one-line message, while successful writes print
 * nothing.
 */
#include "support/RunProgram.h"
#include "support/TerminalRun.h"

#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace {

// snubble-tool prefs run against a fresh data folder.
class PrefsCommand : public ::testing::Test {
protected:
    // The args text goes to a shell as it stands, so callers quote values holding spaces, line
    // ends or nothing at all. With mergeErrors left on, messages from standard error land in
    // output too; pass false to compare standard output alone.
    testsupport::ProgramRun Prefs(const std::string& args, bool mergeErrors = true) {
        return testsupport::RunProgram(SNUBBLE_TOOL_PATH,
                                       "--data-dir " + testsupport::ShellQuote(m_folder.Path().string()) +
                                           " prefs " + args,
                                       mergeErrors);
    }

    // The folder's store, opened the way the game opens it.
    std::unique_ptr<engine::PreferenceStore> OpenStore() {
        // The pointer is null when the store could not be opened, so callers assert on it first.
        // The caller owns the store, and it goes away with the pointer's scope.
        return engine::PreferenceStore::Open(m_folder.Path() / "prefs.db").store;
    }

    // GoogleTest builds a new fixture object for each test, so no stored key carries over from one
    // test to the next.
    testsupport::TempDir m_folder;
};

using testsupport::ShellQuote;

}  // namespace

TEST_F(PrefsCommand, DumpListsEveryKeySortedWithItsTypeAndAnUnambiguousValue) {
    // The folder exists but holds no store yet, and dump treats that as an empty store instead of
    // an error.
    EXPECT_EQ(Prefs("dump").output, "");
    {
        std::unique_ptr<engine::PreferenceStore> store = OpenStore();
        ASSERT_TRUE(store);
        store->SetInt("LAST_LEVEL", 12);
        store->SetInt("COIN_NUMBER", -3);
        store->SetString("LAST_DAY", "say \"hi\"\\\n\t\x01");
        // The first three bytes and the \xC3\xA9 pair are well-formed UTF-8. \xFF can never occur
        // in UTF-8, and the final \xC3 is a lead byte with nothing after it.
        store->SetString("tav_savedataSKINS_DATA", "\xE5\xA4\xA9 caf\xC3\xA9 \xFF\xC3");
        store->SetString("empty", "");
        store->SetInt("MIN", INT_MIN);
    }
    const testsupport::ProgramRun run = Prefs("dump");
    EXPECT_EQ(run.status, 0);
    // Keys sort by byte value, so "MIN" comes before "empty" because capitals precede small
    // letters. Well-formed UTF-8 stays raw, whereas the two stray bytes become \xff and \xc3.
    // Quotes and backslashes are escaped, so a value cannot be mistaken for the end of its own
    // quoted text.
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
    // The steps share one key and run in order, so they also cover a change of type: the fourth
    // replaces an int with a string and the last turns it back into an int. The second and third
    // are the two ends of the 32-bit range, and -0 reads back as 0.
    const Step steps[] = {
        {"set-int COIN_NUMBER 250", "250\n"},
        {"set-int COIN_NUMBER -2147483648", "-2147483648\n"},
        {"set-int COIN_NUMBER 2147483647", "2147483647\n"},
        {"set-string COIN_NUMBER 'now text'", "now text\n"},
        {"set-string COIN_NUMBER ''", "\n"},
        {"set-int COIN_NUMBER -0", "0\n"},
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

    // A line end, quotes and a multi-byte character must pass through the shell, the tool and the
    // store without changing.
    const std::string text = "line one\nline \"two\" \xE6\x97\xA5";
    EXPECT_EQ(Prefs("set-string LAST_DAY " + ShellQuote(text)).status, 0);
    EXPECT_EQ(Prefs("delete COIN_NUMBER").status, 0);
    // The store is opened after the last command and read without the tool, so a mistake shared by
    // set and get could not hide here.
    std::unique_ptr<engine::PreferenceStore> store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("LAST_DAY"), text);
    EXPECT_FALSE(store->HasKey("COIN_NUMBER"));
}

TEST_F(PrefsCommand, BadInputExitsWithTwoAndOneLine) {
    // This gives the failing set-int and set-string cases an existing value to spoil; the last
    // check of the test expects it still to be 1.
    EXPECT_EQ(Prefs("set-int PRESENT 1").status, 0);
    struct Case {
        const char* args;
        const char* says;
    };
    // 2147483648 and -2147483649 lie one past either end of the int range. The key with a real
    // line end must be shown with \n spelled out, or the message would take two lines. A leading
    // space, a plus sign, hex and a fraction are all refused, so the number is not read leniently.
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
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(run.output.rfind("snubble-tool: ", 0), 0u) << run.output;
        // The first line end must be the last character, meaning exactly one line. Empty output
        // would pass this comparison, since npos equals 0 - 1 in size_t, but the prefix check
        // above rejects it.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    EXPECT_EQ(Prefs("get PRESENT").output, "1\n");
}

TEST_F(PrefsCommand, GetPrintsTheBareValueForScriptsAndEscapesControlsOnATerminal) {
    struct Case {
        const char* name;
        std::optional<int> number;  // stored as an int when set, else text is stored as a string
        std::string text;
        std::string terminal;  // what a terminal shows; a pipe gets the bare value itself
    };
    // Some literals are split because a hex escape takes every hex digit that follows: "\x7fb"
    // would be read as one escape. \xC2\x9B is the UTF-8 form of U+009B, a control that starts a
    // terminal command on its own, so it is escaped although it is valid UTF-8. A terminal sees
    // backslashes doubled, which keeps a stored \n apart from an escaped line end; quotes stay as
    // they are.
    const Case cases[] = {
        {"an int", 12, "", "12\n"},
        {"the least int", INT_MIN, "", "-2147483648\n"},
        {"a plain string", std::nullopt, "two words", "two words\n"},
        {"an empty string", std::nullopt, "", "\n"},
        {"UTF-8", std::nullopt, "caf\xC3\xA9 \xE5\xA4\xA9", "caf\xC3\xA9 \xE5\xA4\xA9\n"},
        {"quotes and a backslash", std::nullopt, "say \"hi\" \\o/", "say \"hi\" \\\\o/\n"},
        {"line ends and a tab", std::nullopt, "one\ntwo\r\tthree", "one\\ntwo\\r\\tthree\n"},
        {"a window title and a screen wipe", std::nullopt, "\x1b]0;owned\x07\x1b[2J",
         "\\x1b]0;owned\\x07\\x1b[2J\n"},
        {"DEL and a C1 command start", std::nullopt,
         "a\x7f"
         "b\xC2\x9B"
         "31m",
         "a\\x7fb\\xc2\\x9b31m\n"},
        {"bytes that are not UTF-8", std::nullopt, "\xFF\xC3", "\\xff\\xc3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::unique_ptr<engine::PreferenceStore> store = OpenStore();
            ASSERT_TRUE(store);
            if (c.number) {
                store->SetInt("KEY", *c.number);
            } else {
                store->SetString("KEY", c.text);
            }
        }
        const std::string bare = c.number ? std::to_string(*c.number) : c.text;
        // Standard error is kept out so that the comparison covers exactly the bytes a script
        // would capture.
        const testsupport::ProgramRun piped = Prefs("get KEY", false);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.output, bare + "\n");
        const testsupport::ProgramRun shown = testsupport::RunOnTerminal(
            SNUBBLE_TOOL_PATH, "--data-dir " + ShellQuote(m_folder.Path().string()) + " prefs get KEY");
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.output, c.terminal);
        // This tests the bytes themselves, so a wrong expected string in the table cannot let a
        // control character through.
        EXPECT_TRUE(testsupport::SafeForTerminal(shown.output));
    }
}

TEST_F(PrefsCommand, DumpKeepsTypesAndShowsNoControlCharacterOnATerminal) {
    {
        std::unique_ptr<engine::PreferenceStore> store = OpenStore();
        ASSERT_TRUE(store);
        store->SetInt("LAST_LEVEL", 7);
        // \xC2\x85 is a C1 control, while \xC2\xA0 is the no-break space, the first character
        // after that range, and must stay raw.
        store->SetString("\x1b[2Jkey", "\xC2\x9B"
                                       "2J \xC2\x85 \xC2\xA0 \x7f");
    }
    // The order follows the stored bytes and not the printed form: the key starts with 0x1b, which
    // is below 'L', although its printed backslash would sort after 'L'.
    const std::string expected = "\"\\x1b[2Jkey\" string \"\\xc2\\x9b2J \\xc2\\x85 \xC2\xA0 \\x7f\"\n"
                                 "\"LAST_LEVEL\" int 7\n";
    const testsupport::ProgramRun shown = testsupport::RunOnTerminal(
        SNUBBLE_TOOL_PATH, "--data-dir " + ShellQuote(m_folder.Path().string()) + " prefs dump");
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output, expected);
    EXPECT_TRUE(testsupport::SafeForTerminal(shown.output));
    // Unlike get, dump escapes for a pipe as well, so both outputs share one expected text.
    EXPECT_EQ(Prefs("dump", false).output, expected);
}

TEST_F(PrefsCommand, AMissingDataFolderIsReportedAndNeverCreated) {
    // Two levels are missing, so checking that parent does not exist shows that neither was made.
    const std::filesystem::path parent = m_folder.Path() / "new";
    const std::filesystem::path folder = parent / "data";
    // Reading and writing commands are both here, along with save and next-level, since the folder
    // check applies beyond prefs.
    const std::string commands[] = {
        "prefs dump",     "prefs get A",          "prefs set-int A 1",         "prefs set-string A x",
        "prefs delete A", "save decode SaveData", "save encode SaveData '{}'", "next-level",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const testsupport::ProgramRun run = testsupport::RunProgram(
            SNUBBLE_TOOL_PATH, "--data-dir " + ShellQuote(folder.string()) + " " + command);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "snubble-tool: there is no data folder \"" + folder.string() +
                                  "\" (the game makes it when it first runs); nothing was created\n");
        EXPECT_FALSE(std::filesystem::exists(parent));
    }
    // The player's default folder is left alone the same way.
    const testsupport::ProgramRun byDefault = testsupport::RunProgram(
        "XDG_DATA_HOME=" + ShellQuote(parent.string()) + " " SNUBBLE_TOOL_PATH, "prefs set-int A 1");
    EXPECT_EQ(byDefault.status, 2);
    // Without --data-dir the tool uses the snubble folder under XDG_DATA_HOME. Setting that
    // variable for this one run keeps the test away from the real home folder.
    EXPECT_NE(byDefault.output.find((parent / "snubble").string()), std::string::npos) << byDefault.output;
    EXPECT_FALSE(std::filesystem::exists(parent));

    // Once the game has made the folder, the tool works in it.
    std::filesystem::create_directories(folder);
    EXPECT_EQ(testsupport::RunProgram(SNUBBLE_TOOL_PATH,
                                      "--data-dir " + ShellQuote(folder.string()) + " prefs set-int A 1")
                  .status,
              0);
    EXPECT_EQ(testsupport::RunProgram(SNUBBLE_TOOL_PATH,
                                      "--data-dir " + ShellQuote(folder.string()) + " prefs get A")
                  .output,
              "1\n");
}

// Only the game moves a damaged store aside: the tool reports it and changes nothing, and looking at a
// folder the game has not written yet creates nothing either.
TEST_F(PrefsCommand, ADamagedStoreIsReportedAndLeftAsItIsAndLookingCreatesNothing) {
    const std::filesystem::path file = m_folder.Path() / "prefs.db";
    const std::string junk = "this is not a database, just junk bytes";
    // The temporary stream is destroyed at the end of this statement, so the bytes are on file
    // before the first command runs.
    std::ofstream(file, std::ios::binary) << junk;
    for (const char* command : {"dump", "get LAST_LEVEL", "set-int LAST_LEVEL 3", "delete LAST_LEVEL"}) {
        SCOPED_TRACE(command);
        const testsupport::ProgramRun run = Prefs(command);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find("damaged"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("left as it is"), std::string::npos) << run.output;
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
    // A renamed copy of the damaged file or a fresh store beside it would raise the count to 2.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) ++entries;
    EXPECT_EQ(entries, 1) << "nothing moved aside, nothing added";

    // With the damaged file gone the folder is merely empty: dump succeeds with no output, get
    // fails because the key is missing, and neither may create prefs.db.
    std::filesystem::remove(file);
    const testsupport::ProgramRun dump = Prefs("dump");
    EXPECT_EQ(dump.status, 0) << dump.output;
    EXPECT_EQ(dump.output, "");
    EXPECT_EQ(Prefs("get LAST_LEVEL").status, 2);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));
}
