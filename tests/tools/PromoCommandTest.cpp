/*
 * Runs the promo commands of snubble-tool and looks for key phrases in their output. One test
 * feeds promo check a hand-written list with good and bad entries; the other lists the
 * crosspromotion folder inside a temporary data folder, first absent and then holding one file.
 */
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class PromoCommand : public ::testing::Test {
protected:
    testsupport::ProgramRun Tool(const std::string& args) {
        return testsupport::RunProgram(SNUBBLE_TOOL_PATH, args, true);
    }
    testsupport::TempDir m_folder;
};

}  // namespace

TEST_F(PromoCommand, CheckNamesEachLineUsableOrSkippedWithItsReasonAndNeverPrintsControlBytes) {
    const std::filesystem::path path = m_folder.Path() / "applist.txt";
    std::ofstream(path, std::ios::binary) << "AppList\n{\nAPP nosey com.velmora.nosey 3\nAPP ../x com.velmora.x 1\n"
                                             "APP \"ok\x1b[2J\" com.velmora.ok 1\nAPP big com.velmora.big 99999999999\n}\n";
    const testsupport::ProgramRun run = Tool("promo check " + testsupport::ShellQuote(path.string()));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("line 1: usable: nosey com.velmora.nosey version 3\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("line 2: skipped (the short name"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("line 4: skipped (the version"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 usable of 4 lines\n"), std::string::npos) << run.output;
    // The third row carries a real escape byte in its name, so this fails if the name is echoed
    // raw.
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "an escape byte from the file reaches the terminal";

    EXPECT_EQ(Tool("promo check " + testsupport::ShellQuote((m_folder.Path() / "missing").string())).status, 2);
}

TEST_F(PromoCommand, CacheListsTheCachedFilesAndSaysWhenThereAreNone) {
    const std::string dataDir = "--data-dir " + testsupport::ShellQuote(m_folder.Path().string());
    testsupport::ProgramRun run = Tool(dataDir + " promo cache");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("no cached files"), std::string::npos) << run.output;

    std::filesystem::create_directories(m_folder.Path() / "crosspromotion");
    // Five characters are written and the temporary stream closes at once, which gives the "5
    // bytes" expected below.
    std::ofstream(m_folder.Path() / "crosspromotion" / "crosspromotion_nosey_3.mp4") << "12345";
    run = Tool(dataDir + " promo cache");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("crosspromotion_nosey_3.mp4  5 bytes\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 files in"), std::string::npos) << run.output;
}
