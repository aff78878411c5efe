/*
 * Runs the tool's tagfile check as a separate program and compares its exit status and printed
 * text. The first two tests write their input into a temporary folder and pass the path on: one
 * pins the whole printed tree, the other the position named in the error. The last test feeds bad
 * arguments straight to the tool. A failure is status 2 with a single line of output.
 */
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// A tag file written into a fresh folder, checked by snubble-tool.
class TagfileCommand : public ::testing::Test {
protected:
    // Binary mode keeps the newlines as written, so the line numbers in error messages can be
    // predicted. The stream is a temporary that closes at the end of its statement, before the
    // tool opens the path.
    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = m_folder.Path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    testsupport::ProgramRun Check(const std::string& path, bool mergeErrors = true) {
        return testsupport::RunProgram(SNUBBLE_TOOL_PATH, "tagfile check " + testsupport::ShellQuote(path),
                                       mergeErrors);
    }
    testsupport::TempDir m_folder;
};

}  // namespace

TEST_F(TagfileCommand, PrintsTheTreeIndentedWithEveryTokenQuoted) {
    const std::string path = Write("menu.txt", "MENU\n{\n"
                                               "PLAY \"Play now\" // main button\n"
                                               "COINS x (1, 2)\n"
                                               "SUB beta\n{\nOK\n}\n"
                                               "ODD 'say \"hi\"' 'back\\slash' \"tab\there\"\n"
                                               "}\n");
    const testsupport::ProgramRun run = Check(path);
    EXPECT_EQ(run.status, 0);
    // A tag that opens a block keeps its own name bare, while a plain entry has its first token
    // quoted too. The comment is gone, (1, 2) stays one token, and single-quoted text comes out in
    // double quotes with inner quotes, backslashes and tabs escaped.
    EXPECT_EQ(run.output, "MENU\n"
                          "{\n"
                          "    \"PLAY\" \"Play now\"\n"
                          "    \"COINS\" \"x\" \"(1, 2)\"\n"
                          "    SUB \"beta\"\n"
                          "    {\n"
                          "        \"OK\"\n"
                          "    }\n"
                          "    \"ODD\" \"say \\\"hi\\\"\" \"back\\\\slash\" \"tab\\there\"\n"
                          "}\n");
}

TEST_F(TagfileCommand, AMalformedTextFailsWithOneLineNamingWhereParsingStopped) {
    const std::string path = Write("bad.txt", "MENU\n{\nA 1\nSUB one two\n{\n}\n}\n");
    const testsupport::ProgramRun run = Check(path);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    EXPECT_NE(run.output.find(path + ":4:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("could not be read"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("line 4"), std::string::npos) << run.output;
}

TEST_F(TagfileCommand, MissingFilesAndBadArgumentsAreBadInput) {
    struct Case {
        const char* label;
        std::string args;
    };
    const Case cases[] = {
        {"missing file", "tagfile check " + testsupport::ShellQuote((m_folder.Path() / "none.txt").string())},
        {"a folder", "tagfile check " + testsupport::ShellQuote(m_folder.Path().string())},
        {"no file", "tagfile check"},
        {"unknown subcommand", "tagfile show x"},
        {"extra argument", "tagfile check a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const testsupport::ProgramRun run = testsupport::RunProgram(SNUBBLE_TOOL_PATH, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        // Searching backwards from position 0 can match only at the very start. This also rules
        // out empty output, which the newline check accepts because size() - 1 wraps round to
        // npos.
        EXPECT_EQ(run.output.rfind("snubble-tool: ", 0), 0u) << run.output;
    }
}
