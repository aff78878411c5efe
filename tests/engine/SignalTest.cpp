// Signals and their connections: order, changes while an emit runs, handle lifetime, and listeners kept on
// scene objects.

#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/Listener.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Signal.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// "a1x" for listener a hearing 1 and "x".
std::string Heard(char who, int n, const std::string& text) {
    std::string line(1, who);
    line += std::to_string(n);
    line += text;
    return line;
}

TEST(Signal, CallsEveryListenerInConnectionOrderWithTheArguments) {
    engine::Signal<int, const std::string&> signal;
    Log log;
    engine::Connection a =
        signal.Connect([&](int n, const std::string& s) { log.push_back(Heard('a', n, s)); });
    engine::Connection b =
        signal.Connect([&](int n, const std::string& s) { log.push_back(Heard('b', n, s)); });
    engine::Connection c =
        signal.Connect([&](int n, const std::string& s) { log.push_back(Heard('c', n, s)); });
    const engine::Connection none = signal.Connect(nullptr);  // an empty function connects nothing
    EXPECT_FALSE(none.Connected());
    EXPECT_EQ(signal.ListenerCount(), 3u);

    signal.Emit(1, "x");
    EXPECT_EQ(log, (Log{"a1x", "b1x", "c1x"}));
    b.Disconnect();
    signal.Emit(2, "y");
    EXPECT_EQ(log, (Log{"a1x", "b1x", "c1x", "a2y", "c2y"}));
    engine::Connection d =
        signal.Connect([&](int n, const std::string&) { log.push_back(Heard('d', n, "")); });
    log.clear();
    signal.Emit(3, "");
    EXPECT_EQ(log, (Log{"a3", "c3", "d3"})) << "a new listener comes after the ones still connected";

    // A listener may answer through a reference argument.
    engine::Signal<bool&> asked;
    bool answer = false;
    asked.Emit(answer);
    EXPECT_FALSE(answer) << "nobody answers";
    const engine::Connection yes = asked.Connect([](bool& value) { value = true; });
    asked.Emit(answer);
    EXPECT_TRUE(answer);
}

// What the listener in the middle of three does during the first emit.
enum class Change {
    DisconnectSelf,
    DisconnectLater,
    DisconnectEarlier,
    ConnectNew,
    EmitAgain,
    DestroySignal
};

TEST(Signal, ListenersMayChangeTheListWhileAnEmitRuns) {
    struct Case {
        Change change;
        const char* name;
        Log first;   // heard by the emit during which the change happens
        Log second;  // heard by the next emit
    };
    const Case cases[] = {
        {Change::DisconnectSelf, "disconnect itself", {"a", "b", "c"}, {"a", "c"}},
        {Change::DisconnectLater, "disconnect a later one", {"a", "b"}, {"a", "b"}},
        {Change::DisconnectEarlier, "disconnect an earlier one", {"a", "b", "c"}, {"b", "c"}},
        {Change::ConnectNew, "connect a new one", {"a", "b", "c"}, {"a", "b", "c", "new"}},
        {Change::EmitAgain, "emit again", {"a", "b", "a", "b", "c", "c"}, {"a", "b", "c"}},
        {Change::DestroySignal, "destroy the signal", {"a", "b"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto signal = std::make_optional<engine::Signal<>>();
        Log log;
        engine::Connection a, b, cc, added;
        bool changed = false;
        a = signal->Connect([&] { log.push_back("a"); });
        b = signal->Connect([&] {
            log.push_back("b");
            if (changed) return;
            changed = true;
            switch (c.change) {
            case Change::DisconnectSelf: b.Disconnect(); break;
            case Change::DisconnectLater: cc.Disconnect(); break;
            case Change::DisconnectEarlier: a.Disconnect(); break;
            case Change::ConnectNew: added = signal->Connect([&] { log.push_back("new"); }); break;
            case Change::EmitAgain: signal->Emit(); break;
            case Change::DestroySignal: signal.reset(); break;
            }
        });
        cc = signal->Connect([&] { log.push_back("c"); });

        signal->Emit();
        EXPECT_EQ(log, c.first);
        log.clear();
        if (!signal) {
            EXPECT_FALSE(a.Connected());
            a.Disconnect();  // safe on a handle whose signal is gone
            continue;
        }
        signal->Emit();
        EXPECT_EQ(log, c.second);
    }
}

TEST(Signal, AConnectionLastsAsLongAsItsHandle) {
    engine::Signal<> signal;
    int heard = 0;
    {
        const engine::Connection scoped = signal.Connect([&] { ++heard; });
        signal.Emit();
        EXPECT_TRUE(scoped.Connected());
    }
    signal.Emit();
    EXPECT_EQ(heard, 1) << "the handle went out of scope";
    EXPECT_EQ(signal.ListenerCount(), 0u);

    // Moving the handle keeps the connection; the moved-from handle is empty.
    engine::Connection first = signal.Connect([&] { ++heard; });
    engine::Connection moved = std::move(first);
    EXPECT_FALSE(first.Connected());  // NOLINT(bugprone-use-after-move): the empty state is promised
    first.Disconnect();
    signal.Emit();
    EXPECT_EQ(heard, 2);
    // Assigning over a handle disconnects what it held.
    int other = 0;
    moved = signal.Connect([&] { ++other; });
    signal.Emit();
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(other, 1);
    std::vector<engine::Connection> kept;
    kept.push_back(std::move(moved));
    for (int i = 0; i < 8; ++i) kept.push_back(signal.Connect([&] { ++other; }));  // the vector moves them
    signal.Emit();
    EXPECT_EQ(other, 10);

    // A handle may outlive its signal; the listener's captures go with the signal.
    auto token = std::make_shared<int>(0);
    engine::Connection survivor;
    {
        engine::Signal<> shortLived;
        survivor = shortLived.Connect([token] { ++*token; });
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(survivor.Connected());
    survivor.Disconnect();
}

class SignalListenerTest : public testsupport::EngineTest {};

TEST_F(SignalListenerTest, ADestroyedListenerIsNotCalledOnceItsObjectIsGone) {
    engine::Signal<int> signal;
    Log log;
    engine::SceneObject* kept = engine::CreateObject("Kept");
    engine::SceneObject* gone = engine::CreateObject("Gone");
    engine::SceneObject* inactive = engine::CreateObject("Inactive");
    inactive->SetActive(false);  // its components are never woken, and still go with it
    for (engine::SceneObject* object : {kept, gone, inactive}) {
        const std::string name = object->Name();
        engine::Listen(*object, signal, [&log, name](int n) { log.push_back(name + std::to_string(n)); });
    }
    engine::Listen(*gone, signal, [&log](int n) { log.push_back("Gone again " + std::to_string(n)); });
    EXPECT_EQ(gone->GetComponent<engine::Listener>()->Count(), 2u) << "one keeper per object";
    signal.Emit(1);
    EXPECT_EQ(log, (Log{"Kept1", "Gone1", "Inactive1", "Gone again 1"}));

    // Asked to go, an object stays (and hears) until the end of the frame, as every object does.
    log.clear();
    engine::Destroy(gone);
    engine::Destroy(inactive);
    signal.Emit(2);
    EXPECT_EQ(log, (Log{"Kept2", "Gone2", "Inactive2", "Gone again 2"}));
    log.clear();
    Frames(1);
    signal.Emit(3);
    EXPECT_EQ(log, (Log{"Kept3"}));
    EXPECT_EQ(signal.ListenerCount(), 1u);
}

}  // namespace
