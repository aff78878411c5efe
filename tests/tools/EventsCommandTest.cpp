// snubble-tool events against a data folder whose outbox the test fills: list, stats, export, clear, and
// bad input answered with one line and status 2.

#include "support/RunProgram.h"

#include <engine/storage/EventOutbox.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

class EventsCommand : public ::testing::Test {
protected:
    // `args` reaches the shell unquoted, so one string can carry several words, and an empty one
    // runs `events` with no subcommand.
    testsupport::ProgramRun Events(const std::string& args, bool mergeErrors = true) {
        return testsupport::RunProgram(SNUBBLE_TOOL_PATH,
                                       "--data-dir " + testsupport::ShellQuote(m_folder.Path().string()) +
                                           " events " + args,
                                       mergeErrors);
    }
    // The outbox is local to this method, so it is destroyed before a test starts the tool on the
    // same file. A failed ASSERT here leaves only Fill, not the test that called it.
    void Fill() {
        engine::EventOutbox::Options options;
        options.version = "1.0";
        // Five events are logged against a limit of four, so the first one falls out. What stays,
        // oldest first, is attribution, Level 1, social, Level 2, with a drop count of 1.
        options.maxEvents = 4;
        engine::EventOutbox::OpenResult opened = engine::EventOutbox::Open(File(), options);
        ASSERT_TRUE(opened.outbox);
        opened.outbox->Log("analytics", "dropped one");
        opened.outbox->Log("attribution", "start", {{"appId", "com.velmora.snubble"}});
        opened.outbox->Log("analytics", "Level 1");
        opened.outbox->Log("social", "fb_mobile_level_achieved", {{"fb_level", "1"}, {"fb_success", "1"}});
        opened.outbox->Log("analytics", "Level 2");
    }
    std::filesystem::path File() const { return m_folder.Path() / "events.db"; }

    testsupport::TempDir m_folder;
};

// Counts newline characters, so a last line without one would not count.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST_F(EventsCommand, ListShowsTheOldestFirstOneALineAndFiltersByChannel) {
    EXPECT_EQ(Events("list").output, "") << "no outbox yet: nothing to list";
    Fill();
    const testsupport::ProgramRun all = Events("list");
    EXPECT_EQ(all.status, 0) << all.output;
    EXPECT_EQ(Lines(all.output), 4) << all.output;
    const std::regex line(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z attribution start \{"appId":"com.velmora.snubble"\}\n)");
    EXPECT_TRUE(std::regex_search(all.output, line)) << all.output;
    EXPECT_NE(all.output.find(" analytics Level 1 {}\n"), std::string::npos);

    // The oldest stored event is the attribution one, so a limit applied before the channel filter
    // would leave no line at all. One line with Level 1 shows that the filter comes first and that
    // the limit keeps the oldest match.
    const testsupport::ProgramRun analytics = Events("list --channel analytics --limit 1");
    EXPECT_EQ(analytics.status, 0);
    EXPECT_EQ(Lines(analytics.output), 1);
    EXPECT_NE(analytics.output.find("Level 1"), std::string::npos) << analytics.output;
}

TEST_F(EventsCommand, StatsCountsPerChannelAndTellsTheOldestTheDroppedAndTheBytes) {
    Fill();
    const testsupport::ProgramRun stats = Events("stats");
    EXPECT_EQ(stats.status, 0);
    std::ostringstream expected;
    // Channels come in alphabetical order and 2 + 1 + 1 add up to the 4. The dropped analytics
    // event is not counted, or that channel would show 3.
    expected << "events 4\nchannel analytics 2\nchannel attribution 1\nchannel social 1\n";
    EXPECT_EQ(stats.output.substr(0, expected.str().size()), expected.str()) << stats.output;
    // The time and the byte count vary from run to run, so only their form is checked, with the
    // bytes above zero. The drop count is 5 logged less 4 kept.
    EXPECT_TRUE(std::regex_search(stats.output, std::regex(R"(\noldest \d{4}-\d\d-\d\dT[^\n]+Z\ndropped 1\npending bytes [1-9]\d*\n$)")))
        << stats.output;
}

TEST_F(EventsCommand, ExportWritesEveryEventAsAJsonLineAndClearEmptiesTheOutbox) {
    Fill();
    const std::filesystem::path out = m_folder.Path() / "out" ;
    std::filesystem::create_directory(out);
    const testsupport::ProgramRun exported = Events("export " + testsupport::ShellQuote((out / "e.jsonl").string()));
    EXPECT_EQ(exported.status, 0) << exported.output;
    std::ifstream file(out / "e.jsonl");
    std::string text;
    std::vector<nlohmann::json> events;
    while (std::getline(file, text)) events.push_back(nlohmann::json::parse(text));
    // Fatal on a mismatch, because the checks below index the third event: 0 is attribution, 1 is
    // Level 1, 2 is social.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2]["channel"], "social");
    EXPECT_EQ(events[2]["parameters"]["fb_level"], "1");
    EXPECT_EQ(events[2]["version"], "1.0");
    EXPECT_EQ(events[2]["id"].get<std::string>().size(), 32u);

    const testsupport::ProgramRun cleared = Events("clear");
    EXPECT_EQ(cleared.status, 0);
    // Still four after the export, so exporting takes nothing out of the outbox.
    EXPECT_EQ(cleared.output, "cleared 4 events\n");
    EXPECT_EQ(Events("list").output, "");
    // Clearing also resets the drop count, which stood at 1 after Fill.
    EXPECT_NE(Events("stats").output.find("dropped 0\n"), std::string::npos);
}

TEST_F(EventsCommand, BadInputExitsWithStatusTwoAndOneLine) {
    Fill();
    const char* cases[] = {"", "frobnicate", "list --limit 0", "list --limit x", "list --limit", "list --channel",
                           "list extra", "stats extra", "export", "clear now"};
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        const testsupport::ProgramRun run = Events(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(Lines(run.output), 1) << run.output;
    }
    // A damaged outbox is reported and left where it is; a missing folder is reported and not made.
    std::filesystem::remove(File().string() + "-wal");
    // The unchanged size of 3000 bytes after the run shows that the tool neither rebuilt nor
    // emptied the file.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << std::string(3000, 'x');
    const testsupport::ProgramRun damaged = Events("list");
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.output.find("damaged"), std::string::npos) << damaged.output;
    EXPECT_EQ(std::filesystem::file_size(File()), 3000u);
    // Calls RunProgram directly because Events always passes m_folder, which exists.
    const testsupport::ProgramRun missing = testsupport::RunProgram(
        SNUBBLE_TOOL_PATH, "--data-dir " + testsupport::ShellQuote((m_folder.Path() / "none").string()) + " events stats");
    EXPECT_EQ(missing.status, 2);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "none"));
}
