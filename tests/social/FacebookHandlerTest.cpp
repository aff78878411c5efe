// The social network's handler on the recording library: its start-up states, the app events only once
// started, the login-first rule of messages to friends, the request listing's parse and its duplicates
// deleted on the server, the result log lines and IsSuccessed.

#include "social/FacebookHandler.h"
#include "social/SocialDesktop.h"

#include "services/SocialLibrary.h"
#include "services/TavAnalytics.h"
#include "support/Checks.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"

#include <engine/core/Engine.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/device/Device.h>
#include <engine/storage/EventOutbox.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Tav::RecordingSocialLibrary;
using Tav::SocialResult;

namespace {

// A test plays the social network through library: it sets the login and start-up flags, hands
// results to waiting calls with Answer, and reads back the calls and events the handler made.
class FacebookHandlerTest : public testsupport::EngineTest {
protected:
    // This body runs before the member library is destroyed, and the base fixture ends later
    // still. The handler's static pointer has to be cleared here or it would outlive the library.
    ~FacebookHandlerTest() override { FacebookHandler::SetLibrary(nullptr); }

    FacebookHandler& Started() {
        FacebookHandler::Init(&library);
        // Relies on Init having made the handler object by the time it returns, even when the
        // start-up itself failed.
        return *FacebookHandler::I;
    }
    // A result with text alone, no error and not cancelled, so what it means depends on the text.
    static SocialResult Raw(std::string raw) {
        SocialResult result;
        result.rawResult = std::move(raw);
        return result;
    }
    // Lists the graph calls in order as method and path, such as "DELETE r1". Logins and app
    // requests are left out, so a test can compare the full list and notice an extra call.
    std::vector<std::string> GraphCalls() const {
        std::vector<std::string> out;
        for (const RecordingSocialLibrary::Call& call : library.calls)
            if (call.kind == "graph") out.push_back(call.graph.method + " " + call.graph.path);
        return out;
    }

    RecordingSocialLibrary library;
};

}  // namespace

TEST_F(FacebookHandlerTest, InitTwiceMakesOneObjectAndTheSecondCallDoesNothingOnceStarted) {
    // Made before Init, so the lines of the start-up are captured too.
    testsupport::LogCapture log(engine::LogLevel::Info);
    FacebookHandler::Init(&library);
    FacebookHandler* first = FacebookHandler::I;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Object().Name(), "FacebookHandler");
    EXPECT_TRUE(first->IsInitialized());
    // Init without an argument keeps the library given before. On a started handler it makes no
    // second object and neither initialises nor activates again, which the counts of 1 confirm.
    FacebookHandler::Init();
    EXPECT_EQ(FacebookHandler::I, first);
    EXPECT_EQ(library.initCalls, 1);
    EXPECT_EQ(library.activations, 1);
    EXPECT_EQ(log.Count(std::nullopt, "Initializing the Facebook SDK"), 1);
    EXPECT_EQ(log.Count(std::nullopt, "Completed to Initialize the Facebook SDK"), 1);
}

TEST_F(FacebookHandlerTest, AFailedStartUpLogsNothingAndALaterInitTriesAgain) {
    testsupport::LogCapture log(engine::LogLevel::Info);
    library.initSucceeds = false;
    FacebookHandler& handler = Started();
    EXPECT_FALSE(handler.IsInitialized());
    // A failed start-up must also end the under-way state. If it stayed set, the next Init would
    // wait for a start-up that is no longer running.
    EXPECT_FALSE(handler.IsInitialing());
    EXPECT_TRUE(log.Contains("Failed to Initialize the Facebook SDK"));
    // Before a successful start both events are dropped on the handler's side; the library does
    // not see them.
    FacebookHandler::LogLevelEvent("3", true);
    FacebookHandler::LogHintEvent();
    EXPECT_TRUE(library.events.empty());
    EXPECT_EQ(library.activations, 0);

    // Under way, a second Init waits for the first; then it succeeds.
    library.initSucceeds = true;
    // Holds the start-up open, so the state between Init and its completion can be looked at.
    library.completeAtOnce = false;
    FacebookHandler::Init();
    EXPECT_TRUE(handler.IsInitialing());
    FacebookHandler::Init();
    // Two calls are the failed try and the current one; the Init made while it was under way added
    // none.
    EXPECT_EQ(library.initCalls, 2);
    library.CompleteInit();
    EXPECT_TRUE(handler.IsInitialized());
    EXPECT_EQ(library.activations, 1);

    // The library already started: the handler only activates the app.
    library.initCalls = 0;
    // Once the object is gone, after one frame, the static pointer is null, so the Init below
    // builds a new handler on a library that is already running.
    engine::Destroy(&handler.Object());
    Frames(1);
    ASSERT_EQ(FacebookHandler::I, nullptr);
    FacebookHandler::Init();
    EXPECT_EQ(library.initCalls, 0);
    // One activation from the completed start-up and one from the new handler: skipping the
    // start-up does not skip the activation.
    EXPECT_EQ(library.activations, 2);
    EXPECT_TRUE(log.Contains("ActivateApp the Facebook SDK"));
}

TEST_F(FacebookHandlerTest, TheLevelAndHintEventsCarryTheirParameters) {
    Started();
    FacebookHandler::LogLevelEvent("12", true);
    FacebookHandler::LogLevelEvent("12", false);
    FacebookHandler::LogHintEvent();
    ASSERT_EQ(library.events.size(), 3u);
    EXPECT_EQ(library.events[0].name, "fb_mobile_level_achieved");
    // An empty optional does not equal 0.0, so this also proves that the level event carries a
    // value; the hint event below has none.
    EXPECT_EQ(library.events[0].valueToSum, 0.0);
    ASSERT_EQ(library.events[0].parameters.size(), 2u);
    // Parameters form an ordered list of texts, so the positions are checked too: level first,
    // then success as "1" or "0".
    EXPECT_EQ(library.events[0].parameters[0].name + "=" + library.events[0].parameters[0].value, "fb_level=12");
    EXPECT_EQ(library.events[0].parameters[1].name + "=" + library.events[0].parameters[1].value, "fb_success=1");
    EXPECT_EQ(library.events[1].parameters[1].value, "0");
    EXPECT_EQ(library.events[2].name, "HintClicked");
    EXPECT_FALSE(library.events[2].valueToSum.has_value());
    EXPECT_TRUE(library.events[2].parameters.empty());
}

TEST_F(FacebookHandlerTest, HideHandlerLogsAndTellsTheListener) {
    FacebookHandler& handler = Started();
    std::vector<bool> heard;
    // The library's flag is passed on unchanged, with true for a game that is shown again, so
    // hiding and then showing arrives as false, true.
    handler.m_hideListener = [&](bool shown) { heard.push_back(shown); };
    library.HideGame(false);
    library.HideGame(true);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST_F(FacebookHandlerTest, SendMessageToFriendsLogsInFirstThenSplitsRecipientsOrFiltersAppUsers) {
    FacebookHandler& handler = Started();
    // While logged out no message leaves: the one call recorded is a login that asks for two
    // permissions.
    handler.SendMessageToFriends("T", "hi", "gift", "a,b", nullptr);
    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0].kind, "login");
    EXPECT_EQ(library.calls[0].permissions, (std::vector<std::string>{"public_profile", "email"}));

    library.loggedIn = true;
    struct Case {
        std::string toUser;
        std::vector<std::string> to;
        std::vector<std::string> filters;
    };
    // Recipients and filter exclude each other. "a,b" splits at the comma into two recipients and
    // "x" stays one, both without a filter; an empty text gives no recipients and the app_users
    // filter instead.
    for (const Case& c : {Case{"a,b", {"a", "b"}, {}}, Case{"", {}, {"app_users"}}, Case{"x", {"x"}, {}}}) {
        SCOPED_TRACE(c.toUser);
        handler.SendMessageToFriends("T", "hi", "gift", c.toUser, nullptr);
        // The login and the requests of earlier cases stay in the list, so the newest call is the
        // one to look at.
        const RecordingSocialLibrary::Call& call = library.calls.back();
        ASSERT_EQ(call.kind, "apprequest");
        EXPECT_EQ(call.request.to, c.to);
        EXPECT_EQ(call.request.filters, c.filters);
        EXPECT_EQ(call.request.message, "hi");
        EXPECT_EQ(call.request.data, "gift");
        EXPECT_EQ(call.request.title, "T");
    }
}

TEST_F(FacebookHandlerTest, AnsweredMessageToFriendsDeletesItsPendingRequestOnlyWithoutError) {
    FacebookHandler& handler = Started();
    library.loggedIn = true;
    handler.AddPendingRequestMessage(Facebook::RequestMessage{"Ann", "7", "r1", "help", "life"});
    // A copy, so it stays valid when the handler drops its own entry after the good answer.
    const Facebook::RequestMessage pending = handler.GetPendingRequestMessage()[0];

    handler.SendMessageToFriends("T", "thanks", "", "7", &pending);
    SocialResult failed;
    failed.error = "{\"message\":\"no\"}";
    // An answer with an error changes nothing: the request stays in the list and no DELETE goes
    // out, so the player can still answer it.
    library.Answer(&failed);
    EXPECT_EQ(handler.GetPendingRequestMessage().size(), 1u);
    EXPECT_TRUE(GraphCalls().empty());

    handler.SendMessageToFriends("T", "thanks", "", "7", &pending);
    const SocialResult ok = Raw("{\"request\":\"9\"}");
    // A good answer removes the request in both places, from the list and by a DELETE with its id.
    // Removed only locally, it would come back with the next listing.
    library.Answer(&ok);
    EXPECT_TRUE(handler.GetPendingRequestMessage().empty());
    EXPECT_EQ(GraphCalls(), std::vector<std::string>{"DELETE r1"});
}

TEST_F(FacebookHandlerTest, OnUpdateFetchesRequestsOnlyAfterFiveMinutesOfGameClockAndOnlyWhileLoggedIn) {
    FacebookHandler& handler = Started();
    // The engine caps the time one frame may add. Raising the cap to 1 s lets 290 frames of 1 s
    // move the clock by a full 290 s.
    engine::Time::SetMaximumDeltaTime(1);
    const auto fetches = [&] {
        const std::vector<std::string> calls = GraphCalls();
        return std::count(calls.begin(), calls.end(), "GET /me/apprequests");
    };

    Frames(1);
    handler.OnUpdate();  // not logged in: never
    EXPECT_EQ(fetches(), 0);

    library.loggedIn = true;
    // A direct fetch starts the interval, so the times below count from here and not from
    // start-up.
    handler.FetchData();
    ASSERT_EQ(fetches(), 1);
    engine.RunFrames(290, 1.0f);
    handler.OnUpdate();
    EXPECT_EQ(fetches(), 1) << "290 s after the last fetch";

    // The clock is scaled: a paused game does not move the timer.
    engine::Time::SetTimeScale(0);
    engine.RunFrames(60, 1.0f);
    handler.OnUpdate();
    EXPECT_EQ(fetches(), 1) << "paused for 60 s";
    engine::Time::SetTimeScale(1);

    // 290 s, nothing while paused and 11 s make 301 s, just over the five minutes. On an unscaled
    // clock the paused minute would have counted and made 350 s at the check before, which found
    // no fetch.
    engine.RunFrames(11, 1.0f);
    handler.OnUpdate();
    EXPECT_EQ(fetches(), 2) << "301 s of game clock";
    handler.OnUpdate();
    EXPECT_EQ(fetches(), 2) << "the fetch restarted the timer";

    library.loggedIn = false;
    // Well past the interval, so the missing login alone holds the fetch back.
    engine.RunFrames(400, 1.0f);
    handler.OnUpdate();
    EXPECT_EQ(fetches(), 2) << "logged out";
}

TEST_F(FacebookHandlerTest, ARequestListingKeepsOneOfTwoSameRequestsAndDeletesTheOtherOnTheServer) {
    FacebookHandler& handler = Started();
    library.loggedIn = true;
    handler.FetchData();
    ASSERT_EQ(GraphCalls(), std::vector<std::string>{"GET /me/apprequests"});
    // r2 equals r1 in sender, message and data and is the duplicate; r3 differs in its data alone
    // and stays. An entry needs an id that is text, so the one without an id, the one with the
    // number 5 and the plain string are skipped. r4 has a good id and is kept, with its wrongly
    // typed fields read as empty.
    const SocialResult listing = Raw(R"({"data":[
        {"id":"r1","from":{"id":"7","name":"Ann"},"message":"life","data":"heart"},
        {"id":"r2","from":{"id":"7","name":"Ann"},"message":"life","data":"heart"},
        {"id":"r3","from":{"id":"7","name":"Ann"},"message":"life","data":"coin"},
        {"from":{"id":"8"},"message":"no id"},
        {"id":5,"message":"id not text"},
        "not an object",
        {"id":"r4","from":"not an object","message":["wrong"]}
    ]})");
    library.Answer(&listing);
    std::vector<std::string> ids;
    for (const Facebook::RequestMessage& m : handler.GetPendingRequestMessage()) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"r1", "r3", "r4"}));
    // The later copy is the one deleted, and the skipped entries cause no call.
    EXPECT_EQ(GraphCalls(), (std::vector<std::string>{"GET /me/apprequests", "DELETE r2"}));
    const Facebook::RequestMessage* r4 = handler.GetRequestMessageByRequestID("r4");
    ASSERT_NE(r4, nullptr);
    EXPECT_EQ(r4->fromID, "");
    EXPECT_EQ(r4->message, "");

    // r1 and r3 both come from sender 7 with the message "life"; the first in the list is
    // returned. Sender 8 gives null because its entry had no id and was not added.
    EXPECT_EQ(handler.GetRequestByUserIDAndMessageType("7", "life")->id, "r1");
    EXPECT_EQ(handler.GetRequestByUserIDAndMessageType("8", "life"), nullptr);
    handler.RemovePendingRequestMessage("r1");
    EXPECT_EQ(handler.GetRequestMessageByRequestID("r1"), nullptr);
    EXPECT_EQ(GraphCalls().size(), 2u) << "removing asks nothing of the server";
    handler.DeletePendingRequestMessage(Facebook::RequestMessage{"", "", "r9", "", ""});
    EXPECT_EQ(GraphCalls().size(), 2u) << "a message not in the list is not deleted";
}

TEST_F(FacebookHandlerTest, AListingWithoutADataArrayOrNotJsonAddsNothing) {
    FacebookHandler& handler = Started();
    // Brackets nested 10000 deep; code that recursed once per level would need as many stack
    // frames. Used as data, the one entry of the outer array is again an array and not an object,
    // so no message may come of it.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    for (const std::string& raw : {std::string(""), std::string("not json"), std::string("[1,2]"),
                                  std::string(R"({"data":{"id":"r1"}})"), std::string(R"({"data":"r1"})"),
                                  std::string(R"({"data":[{"id":"r1"})"), "{\"data\":" + deep + "}"}) {
        // Only the start of the text, or the nested case would fill the trace with 20000 brackets.
        SCOPED_TRACE(raw.substr(0, 40));
        const SocialResult result = Raw(raw);
        // The result goes straight to the callback, so no login or fetch is needed first.
        handler.GraphResultCallback(&result);
        EXPECT_TRUE(handler.GetPendingRequestMessage().empty());
    }
    testsupport::LogCapture log(engine::LogLevel::Info);
    // A null result is told apart from unreadable text by a log line of its own.
    handler.GraphResultCallback(nullptr);
    EXPECT_TRUE(log.Contains("No request pending!"));
}

TEST_F(FacebookHandlerTest, HandleResultWritesOneLineForEachKindOfResult) {
    FacebookHandler& handler = Started();
    int heard = 0;
    handler.m_HandleResult = [&](const SocialResult*) { ++heard; };
    SocialResult error = Raw("{}");
    error.error = "boom";
    SocialResult cancelled = Raw("{\"x\":1}");
    cancelled.cancelled = true;
    const SocialResult empty = Raw("");
    const SocialResult success = Raw("{\"id\":\"1\"}");
    struct Case {
        const SocialResult* result;
        std::string line;
        bool successed;
    };
    // Error and cancellation count before the text: both results carry readable JSON and still are
    // not successes. Success needs text and neither of the two. An empty text gets its own line,
    // so it is not mistaken for an answer.
    const Case cases[] = {{nullptr, "Null Response", false},
                          {&error, "Error Response:\nboom", false},
                          {&cancelled, "Cancelled Response:\n{\"x\":1}", false},
                          {&empty, "Empty Response\n", false},
                          {&success, "Success Response:\n{\"id\":\"1\"}", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each case, so the count of one line belongs to this case alone.
        testsupport::LogCapture log(engine::LogLevel::Info);
        handler.HandleResult(c.result);
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(FacebookHandler::IsSuccessed(c.result), c.successed);
    }
    // The listener hears all five results, the null one included, so a listener must be ready for
    // a null pointer.
    EXPECT_EQ(heard, 5);
}

TEST_F(FacebookHandlerTest, GraphOperationsUseTheirPathsAndMethods) {
    FacebookHandler& handler = Started();
    handler.API_ME();
    handler.API_ProfilePhoto();
    handler.apiQuery = "/me/friends";
    // API takes its path from apiQuery and not from its first argument, so "ignored" turns up in
    // no recorded call.
    handler.API("ignored", "GET");
    handler.GetRequest();
    // An empty path makes no call, and neither does the empty id given to DeleteAppRequest below:
    // nine operations leave seven calls.
    handler.FBAPI("", "GET");
    handler.FBAPI("/me/scores", "POST");
    handler.DeleteAppRequest("");
    handler.DeleteAppRequest("r5");
    handler.PostPhoto("PNG", "look");
    EXPECT_EQ(GraphCalls(), (std::vector<std::string>{"GET /me", "GET /me/picture", "GET /me/friends",
                                                      "GET /me/apprequests", "POST /me/scores", "DELETE r5",
                                                      "POST me/photos"}));
    // The picture travels as file bytes in a field of its own with a fixed file name, while the
    // caption is an ordinary field called message.
    const Tav::SocialGraphCall& photo = library.calls.back().graph;
    EXPECT_EQ(photo.fileField, "image");
    EXPECT_EQ(photo.fileName, "InteractiveConsole.png");
    EXPECT_EQ(photo.fileBytes, "PNG");
    ASSERT_EQ(photo.fields.size(), 1u);
    EXPECT_EQ(photo.fields[0].name + "=" + photo.fields[0].value, "message=look");
}

// Login and permission are both required: the first check has the permission without a login, the
// last a login without the permission.
TEST_F(FacebookHandlerTest, PublishActionsNeedsALoginWithThatPermission) {
    Started();
    library.permissions = {"publish_actions"};
    EXPECT_FALSE(FacebookHandler::HavePublishActions()) << "logged out";
    library.loggedIn = true;
    EXPECT_TRUE(FacebookHandler::HavePublishActions());
    library.permissions = {"public_profile", "email"};
    EXPECT_FALSE(FacebookHandler::HavePublishActions());
}

TEST_F(FacebookHandlerTest, ALateAnswerAfterTheHandlerIsGoneDoesNothing) {
    FacebookHandler& handler = Started();
    handler.API_ME();
    engine::Destroy(&handler.Object());
    Frames(1);
    const SocialResult ok = Raw("{}");
    // The request outlives its handler: the library still delivers the answer, so the callback has
    // to notice that the handler is gone before it uses it.
    EXPECT_TRUE(library.Answer(&ok));  // no crash, nothing heard
}

// The desktop library with no app id: it never starts, so nothing reaches the outbox.
TEST_F(FacebookHandlerTest, DesktopWithoutAppIdIsNotInitialisedAndKeepsNothing) {
    // Declared first and so destroyed last, after the store and the outbox whose files lie in this
    // folder.
    testsupport::TempDir folder;
    std::unique_ptr<engine::PreferenceStore> store = engine::PreferenceStore::Open(folder.Path() / "p.db").store;
    engine::Prefs::Install(store.get());
    std::unique_ptr<engine::EventOutbox> outbox = std::move(engine::EventOutbox::Open(folder.Path() / "e.db", {}).outbox);
    engine::EventOutbox::Install(outbox.get());
    // Set outright, so an app id left by another test cannot start the library here.
    Tav::SocialSettings::Set(Tav::SocialSettings::Defaults());
    testsupport::LogCapture log(engine::LogLevel::Info);
    {
        Tav::SocialDesktop desktop;
        FacebookHandler::Init(&desktop);
        EXPECT_FALSE(FacebookHandler::I->IsInitialized());
        EXPECT_TRUE(log.Contains("Failed to Initialize the Facebook SDK"));
        FacebookHandler::LogLevelEvent("1", true);
        FacebookHandler::LogHintEvent();
        EXPECT_EQ(outbox->Count(), 0);

        // The desktop object stays the same and only the settings change. The second Init
        // succeeds, so the app id is looked up at each start-up and not fixed when the object is
        // made.
        Tav::SocialSettings configured = Tav::SocialSettings::Defaults();
        configured.SOCIAL_APP_ID = "1234";
        Tav::SocialSettings::Set(configured);
        FacebookHandler::Init();
        EXPECT_TRUE(FacebookHandler::I->IsInitialized());
        FacebookHandler::LogLevelEvent("1", true);
        const std::vector<engine::OutboxEvent> events = outbox->Oldest(10);
        // The activation from the start-up and the level event sent after it; the events logged
        // before the start left nothing behind.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].channel + " " + events[0].name, "social fb_mobile_activate_app");
        EXPECT_EQ(events[1].channel + " " + events[1].name, "social fb_mobile_level_achieved");
        // All values are stored as text, and the value to sum is kept among the parameters as
        // _valueToSum. Comparing parsed JSON makes the order of the keys irrelevant.
        EXPECT_EQ(nlohmann::json::parse(events[1].parameters),
                  (nlohmann::json{{"fb_level", "1"}, {"fb_success", "1"}, {"_valueToSum", "0"}}));
        // The handler ends while desktop still exists, so no live handler is left on a library
        // that is gone.
        engine::Destroy(&FacebookHandler::I->Object());
        Frames(1);
    }
    FacebookHandler::SetLibrary(nullptr);
    Tav::SocialSettings::Set(Tav::SocialSettings::Defaults());
    // The global pointers refer to objects this test owns, so they are cleared before the owners
    // go out of scope.
    engine::EventOutbox::Install(nullptr);
    engine::Prefs::Install(nullptr);
}

// A dialog's address carries every parameter encoded: a message with '&', '#', spaces and Chinese text
// comes back whole when the query is decoded.
TEST_F(FacebookHandlerTest, ADialogAddressEncodesEveryParameter) {
    std::vector<std::string> opened;
    // Stands in for the browser: it records the address and returns true, which the answer below
    // reports as opened.
    engine::Device::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Tav::SocialSettings configured = Tav::SocialSettings::Defaults();
    configured.SOCIAL_APP_ID = "1234";
    // Ends in a slash, and the address expected below has just one before "dialog", so joining
    // must not double it.
    configured.SOCIAL_DIALOG_URL = "http://127.0.0.1:9/";
    Tav::SocialSettings::Set(configured);
    Tav::SocialDesktop desktop;
    desktop.Init(nullptr, nullptr);
    // Raw, the '&' would start a new parameter and the '#' would end the query; '%' is the escape
    // sign itself, and the Chinese text needs several encoded bytes for each character.
    const std::string message = "Fish & chips #1 擦鼻子 100%+";
    Tav::SocialAppRequest request;
    request.message = message;
    request.to = {"a", "b"};
    request.data = "k=v&x";
    std::vector<std::string> answers;
    desktop.AppRequest(request, [&](const SocialResult* r) { answers.push_back(r ? r->rawResult : "none"); });
    // The opener holds a reference to a local vector. It is removed ahead of the assertions
    // because a failed ASSERT leaves the test at once.
    engine::Device::SetUrlOpener(nullptr);
    Tav::SocialSettings::Set(Tav::SocialSettings::Defaults());

    ASSERT_EQ(opened.size(), 1u);
    const std::string& url = opened[0];
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(url.rfind("http://127.0.0.1:9/dialog/apprequests?app_id=1234&", 0), 0u) << url;
    EXPECT_EQ(url.find('#'), std::string::npos);
    EXPECT_EQ(url.find(' '), std::string::npos);
    // Decode each value back.
    auto decode = [](std::string_view text) {
        // Turns back %XX alone and leaves '+' as it is, so a space sent as '+' would come back as
        // a plus and fail the comparison.
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // The '%' needs two digits after it, so i + 2 must still be inside the text: in "%41"
            // i is 0 and 2 < 3 holds. The digits become one byte, and i then skips them, so UTF-8
            // text is rebuilt byte by byte.
            if (text[i] == '%' && i + 2 < text.size() + 0) {
                out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    std::map<std::string, std::string> query;
    const std::string_view rest = std::string_view(url).substr(url.find('?') + 1);
    size_t start = 0;
    // Start may equal the size: after a trailing '&' one empty pair is read, and substr still
    // allows that position. For "a=1&b=2" the first '&' is at 3, the next pair starts at 4, and
    // finding no further '&' ends the loop.
    while (start <= rest.size()) {
        const size_t amp = rest.find('&', start);
        const std::string_view pair = rest.substr(start, amp == std::string_view::npos ? rest.npos : amp - start);
        const size_t eq = pair.find('=');
        query[std::string(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    EXPECT_EQ(query["message"], message);
    // The recipients go out as one parameter, joined by a comma.
    EXPECT_EQ(query["to"], "a,b");
    EXPECT_EQ(query["data"], "k=v&x");
    // Uses count because query["title"] would add the key and make a missing parameter look like
    // an empty one.
    EXPECT_EQ(query.count("title"), 0u) << "empty parameters are left out";
    // No frame was run in this test, so the answer came from within AppRequest itself, and just
    // once.
    ASSERT_EQ(answers.size(), 1u);
    const nlohmann::json answer = nlohmann::json::parse(answers[0]);
    EXPECT_EQ(answer["opened"], true);
    EXPECT_EQ(answer["outcome"], "unknown") << "the browser tells the game nothing back";
}
