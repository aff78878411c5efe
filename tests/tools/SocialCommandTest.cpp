// snubble-tool social against a fake graph: the device login prints the code and the address and waits for
// the token, which neither the tool nor "prefs dump" ever shows in clear; status, me and logout; without an
// app id the tool refuses to log in and contacts nothing.

#include "social/FakeGraph.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

constexpr const char* TOKEN = "TOOLTOKEN77secret";

class SocialCommand : public ::testing::Test {
protected:
    // Each call starts a new process on the same data folder, so a login reaches the later status,
    // me and prefs runs only through what the tool has stored there. The settings go in front of
    // the program's path as shell assignments, which is why the graph's address passes through
    // ShellQuote.
    testsupport::ProgramRun Tool(const std::string& args, bool withAppId = true) {
        std::string env = "SNUBBLE_SOCIAL_GRAPH_URL=" + testsupport::ShellQuote(m_graph.Base()) + " ";
        // Without withAppId both variables are left out of the command, not passed as empty.
        if (withAppId) env += "SNUBBLE_SOCIAL_APP_ID=1234 SNUBBLE_SOCIAL_CLIENT_TOKEN=ct9 ";
        return testsupport::RunProgram(env + SNUBBLE_TOOL_PATH,
                                       "--data-dir " + testsupport::ShellQuote(m_folder.Path().string()) + " " + args);
    }

    testsupport::TempDir m_folder;
    testsupport::FakeGraph m_graph;
};

}  // namespace

TEST_F(SocialCommand, LoginWaitsForTheTokenAndNothingShowsItInClear) {
    m_graph.Queue("/device/login", {200, R"({"code":"C9","user_code":"QW12","verification_uri":"https://example.org/d",
                                            "expires_in":60,"interval":1})"});
    // The first poll is told to wait and the second gets the token, so the login succeeds only if
    // the tool keeps asking after a reply with status 400.
    m_graph.Queue("/device/login_status", {400, R"({"error":{"message":"pending","error_subcode":1349174}})"});
    m_graph.Queue("/device/login_status", {200, nlohmann::json{{"access_token", TOKEN}, {"expires_in", 600}}.dump()});
    m_graph.Queue("/me/permissions", {200, R"({"data":[{"permission":"email","status":"granted"}]})"});
    const testsupport::ProgramRun login = Tool("social login");
    EXPECT_EQ(login.status, 0) << login.output;
    EXPECT_NE(login.output.find("QW12"), std::string::npos) << login.output;
    EXPECT_NE(login.output.find("https://example.org/d"), std::string::npos);
    EXPECT_NE(login.output.find("logged_in"), std::string::npos);

    const testsupport::ProgramRun status = Tool("social status");
    EXPECT_EQ(status.status, 0);
    EXPECT_NE(status.output.find("logged in: yes"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("permissions: email"), std::string::npos);

    // The me run has to print this body unchanged, with one newline added.
    m_graph.Queue("/me", {200, R"({"id":"7","name":"Ann"})"});
    const testsupport::ProgramRun me = Tool("social me");
    EXPECT_EQ(me.status, 0);
    EXPECT_EQ(me.output, "{\"id\":\"7\",\"name\":\"Ann\"}\n");

    const testsupport::ProgramRun dump = Tool("prefs dump");
    EXPECT_EQ(dump.status, 0);
    // The search is for the same constant that the graph handed out, in all four outputs, the
    // login's own included.
    for (const testsupport::ProgramRun* run : {&login, &status, &me, &dump})
        EXPECT_EQ(run->output.find(TOKEN), std::string::npos) << run->output;

    EXPECT_EQ(Tool("social logout").status, 0);
    EXPECT_NE(Tool("social status").output.find("logged in: no"), std::string::npos);
    // Status 1 is for a well-formed command that cannot be carried out; the next test expects 2
    // for a missing app id and for an unknown subcommand.
    EXPECT_EQ(Tool("social me").status, 1) << "logged out";
}

TEST_F(SocialCommand, WithoutAnAppIdLoginIsRefusedAndNothingIsContacted) {
    const testsupport::ProgramRun login = Tool("social login", false);
    EXPECT_EQ(login.status, 2) << login.output;
    EXPECT_NE(login.output.find("no app id"), std::string::npos);
    const testsupport::ProgramRun status = Tool("social status", false);
    EXPECT_NE(status.output.find("app id: none"), std::string::npos) << status.output;
    // This run does have an app id, so the 2 comes from the unknown subcommand.
    EXPECT_EQ(Tool("social dance").status, 2);
    // Checked last, so that it covers all three runs above.
    EXPECT_TRUE(m_graph.SeenRequests().empty());
}
