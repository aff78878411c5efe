// The browser build's web client against the web test's loopback server (tools/web/webtest.py serves the
// addresses under /net/): a page of its own, webclient.html, that starts every case at once, hands the
// results back through Poll once a frame, and writes one console line per case ("webclient: ok NAME" or
// "webclient: FAILED NAME: why"), then "webclient: done, N failed". The server's origin is the page's own.

#include <engine/net/WebClient.h>

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using engine::WebClient;
using engine::WebRequest;
using engine::WebRequestOptions;
namespace fs = std::filesystem;

// main creates this folder before the first case starts. The downloads, the form's photo and the
// search for leftovers share it, so cases that run side by side need different file names in it.
const fs::path FOLDER = "/downloads";

// Returns a buffer from the module's own heap, and the caller must free it. The extra byte is for
// the terminating zero, which lengthBytesUTF8 does not count but stringToUTF8 writes.
EM_JS(char*, PageOrigin, (), {
    var size = lengthBytesUTF8(location.origin) + 1;
    var text = _malloc(size);
    stringToUTF8(location.origin, text, size);
    return text;
});

// Copies the text before giving the buffer back with the free that matches PageOrigin's _malloc.
std::string Origin() {
    char* text = PageOrigin();
    std::string origin = text;
    std::free(text);
    return origin;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected content
// fails with a normal report instead of an exception.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes /net/small.bin sends: byte i is i % 251.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // 251 is prime, so the pattern does not line up with power-of-two chunks: 1024 bytes further
    // on the values are shifted by 20, and a lost or repeated chunk shows in a comparison.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

std::string Hex(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    // The bytes must be taken as unsigned: 0x89 gives the indices 8 and 9, where a negative char
    // would index before DIGITS.
    for (unsigned char b : bytes) {
        out += DIGITS[b >> 4];
        out += DIGITS[b & 15];
    }
    return out;
}

// Counted apart from Case::callbacks, because the cancel case registers its own callback before
// main sees the request.
int g_cancelledCallbacks = 0;

// Looks through the folder all cases share, so an answer is only meaningful once the downloads
// have ended; the checks that ask run from Frame's final report. A folder that cannot be opened
// counts as having none.
bool TemporaryFilesLeft() {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(FOLDER, ec)) {
        if (WebClient::IsTemporaryName(entry.path().filename().string())) return true;
    }
    return false;
}

// An empty string means the check held, and Report relies on that, so why must not be empty. The
// caller builds why even when the check holds.
std::string Expect(bool holds, const std::string& why) { return holds ? "" : why; }

std::string Describe(const WebRequest& r) {
    return "done " + std::to_string(r.IsDone()) + ", status " + std::to_string(r.Status()) + ", error '" +
           r.Error() + "', " + std::to_string(r.Body().size()) + " bytes";
}

// One test: main calls start once, and Frame calls check once when the run ends. A null request
// means that start wanted the request done on return and it was not; Frame reports that without
// calling check.
struct Case {
    std::string name;
    std::function<WebClient::RequestPtr(WebClient&, const std::string& base)> start;
    std::function<std::string(const WebRequest&)> check;  // "" when it holds
    WebClient::RequestPtr request{};
    // Decides how many callbacks Frame expects: none for a request that was done when start
    // returned, since main registers none there, otherwise exactly one.
    bool doneAtStart{false};
    int callbacks{0};
};

// Short limits, so the timeout cases end well within Frame's 15 s. The checks repeat these numbers
// in the expected messages: 500 ms to connect plus 1 s of low speed is the 1500 ms of the silent
// case.
WebRequestOptions Quick() {
    WebRequestOptions options;
    options.connectTimeoutMs = 500;
    options.lowSpeedSeconds = 1;
    options.lowSpeedBytesPerSecond = 1000;
    return options;
}

std::vector<Case> Cases() {
    // Shared by one Get and two Download cases. The 65536 in the message has to follow
    // capped.maxBytes below.
    const auto refusedOverCap = [](const WebRequest& r) {
        return Expect(r.IsDone() && !r.Succeeded() &&
                          r.Error() == "refused: the body is larger than the cap of 65536 bytes" &&
                          r.Body().empty() && !fs::exists(r.FilePath()) && !TemporaryFilesLeft(),
                      "not refused by the cap, or something kept: " + Describe(r));
    };
    // The lambdas capture these options by value, because they run after Cases has returned.
    WebRequestOptions capped;
    capped.maxBytes = 65536;
    WebRequestOptions tooSoon;
    tooSoon.totalTimeoutMs = 300;
    return {
        {"get: body, status and headers",
         [](WebClient& w, const std::string& base) { return w.Get(base + "/net/hello"); },
         [](const WebRequest& r) {
             // "hello, browser" is 14 bytes, the count expected from BytesReceived.
             return Expect(r.Succeeded() && r.Status() == 200 && r.Body() == "hello, browser" &&
                               r.Header("x-snubble-test") == "yes" && r.BytesReceived() == 14,
                           Describe(r) + ", header '" + r.Header("x-snubble-test") + "'");
         }},
        {"get: an error page stays readable",
         [](WebClient& w, const std::string& base) { return w.Get(base + "/net/missing"); },
         [](const WebRequest& r) {
             return Expect(!r.Succeeded() && r.Status() == 404 && r.Error() == "the server answered HTTP 404" &&
                               r.Body() == "no such thing",
                           Describe(r));
         }},
        {"get: another scheme is refused before any request",
         [](WebClient& w, const std::string&) {
             auto r = w.Get("ftp://127.0.0.1/net/hello");
             // Returning null when the request is still open turns "refused too late" into a
             // failure of its own, which the error text alone could not show.
             return r->IsDone() ? r : nullptr;
         },
         [](const WebRequest& r) {
             return Expect(r.Error() == "refused: only http and https addresses are fetched", Describe(r));
         }},
        {"get: over the cap by its Content-Length",
         [capped](WebClient& w, const std::string& base) { return w.Get(base + "/net/large.bin", capped); },
         refusedOverCap},
        {"download: lands whole under its name",
         [](WebClient& w, const std::string& base) { return w.Download(base + "/net/small.bin", FOLDER / "small.bin"); },
         [](const WebRequest& r) {
             // Compares all 3000 bytes, eleven full rounds of the pattern and 239 bytes more, so a
             // truncated file fails as well.
             return Expect(r.Succeeded() && ReadFile(FOLDER / "small.bin") == Pattern(3000) && !TemporaryFilesLeft(),
                           Describe(r));
         }},
        {"download: over the cap by its Content-Length",
         [capped](WebClient& w, const std::string& base) {
             return w.Download(base + "/net/large.bin", FOLDER / "large.bin", capped);
         },
         refusedOverCap},
        {"download: over the cap while it streams without a length",
         [capped](WebClient& w, const std::string& base) {
             // With no length announced, the cap can only be passed once bytes have arrived, so
             // here the check for a leftover temporary file matters most.
             return w.Download(base + "/net/stream.bin", FOLDER / "stream.bin", capped);
         },
         refusedOverCap},
        {"download: an error page leaves the file that was there",
         [](WebClient& w, const std::string& base) {
             // The temporary stream closes at the end of this statement, so "old" is in the file
             // before the download starts.
             std::ofstream(FOLDER / "kept.bin") << "old";
             return w.Download(base + "/net/missing", FOLDER / "kept.bin");
         },
         [](const WebRequest& r) {
             return Expect(!r.Succeeded() && r.Status() == 404 && ReadFile(FOLDER / "kept.bin") == "old" &&
                               !TemporaryFilesLeft(),
                           Describe(r));
         }},
        {"post json: sent with its type",
         [](WebClient& w, const std::string& base) { return w.PostJson(base + "/net/echo", R"({"nose":"clean"})"); },
         [](const WebRequest& r) {
             // With exceptions off, an answer that is not JSON becomes a discarded value. The
             // is_object test must then come before value(), which throws on anything but an
             // object.
             const nlohmann::json echo = nlohmann::json::parse(r.Body(), nullptr, false);
             return Expect(r.Succeeded() && echo.is_object() && echo.value("type", "") == "application/json" &&
                               echo.value("body", "") == R"({"nose":"clean"})",
                           Describe(r) + ": " + r.Body());
         }},
        {"post form: text, file bytes and a file from the disk",
         [](WebClient& w, const std::string& base) {
             // The length is given because the text holds a zero byte, at which a plain literal
             // would end. The ten bytes also include a line break and two dashes, the pieces
             // multipart boundaries are made of.
             std::ofstream(FOLDER / "photo.png", std::ios::binary) << std::string("\x89PNG\r\n--\0x", 10);
             engine::WebForm form;
             form.AddText("caption", "a \"clean\" nose\r\n--")
                 .AddFileData("data", std::string("\0\1\2", 3), "raw.bin", "application/octet-stream")
                 .AddFile("photo", FOLDER / "photo.png", "image/png");
             return w.PostForm(base + "/net/echo", std::move(form));
         },
         [](const WebRequest& r) {
             const nlohmann::json echo = nlohmann::json::parse(r.Body(), nullptr, false);
             // The server's answer is expected to hold file name, type and content in hex for each
             // field, with the first two empty for plain text. Hex keeps bytes such as 0x89, which
             // are not valid UTF-8 on their own, out of the JSON strings.
             const nlohmann::json expected = {
                 {"caption", {"", "", Hex("a \"clean\" nose\r\n--")}},
                 {"data", {"raw.bin", "application/octet-stream", Hex(std::string("\0\1\2", 3))}},
                 {"photo", {"photo.png", "image/png", Hex(std::string("\x89PNG\r\n--\0x", 10))}}};
             return Expect(r.Succeeded() && echo.is_object() && echo.value("fields", nlohmann::json()) == expected,
                           Describe(r) + ": " + r.Body());
         }},
        {"post form: a file that cannot be read fails before any request",
         [](WebClient& w, const std::string& base) {
             engine::WebForm form;
             form.AddFile("photo", FOLDER / "no-such.png", "image/png");
             auto r = w.PostForm(base + "/net/echo", std::move(form));
             return r->IsDone() ? r : nullptr;
         },
         [](const WebRequest& r) {
             // rfind with position 0 tests only the start of the message, so what follows the path
             // may vary.
             return Expect(r.Error().rfind("cannot read '/downloads/no-such.png'", 0) == 0, Describe(r));
         }},
        {"timeout: the whole transfer",
         [tooSoon](WebClient& w, const std::string& base) { return w.Get(base + "/net/slow", tooSoon); },
         [](const WebRequest& r) {
             return Expect(r.Error() == "timed out: the transfer took longer than 300 ms" && r.Body().empty(),
                           Describe(r));
         }},
        {"timeout: no answer",
         [](WebClient& w, const std::string& base) { return w.Get(base + "/net/silent", Quick()); },
         [](const WebRequest& r) {
             return Expect(r.Error() == "timed out: no answer from the server within 1500 ms", Describe(r));
         }},
        {"timeout: an answer slower than the low speed",
         [](WebClient& w, const std::string& base) { return w.Get(base + "/net/trickle", Quick()); },
         [](const WebRequest& r) {
             // The bytes that trickled in before the timeout must not be left in the body.
             return Expect(r.Error() == "timed out: fewer than 1000 bytes a second for 1 s" && r.Body().empty(),
                           Describe(r));
         }},
        {"cancel: done at once, no callback",
         [](WebClient& w, const std::string& base) {
             auto r = w.Download(base + "/net/slow", FOLDER / "cancelled.bin");
             // Registered before Cancel, so a callback made by Cancel itself would be counted. The
             // request comes back done, so main adds no second callback.
             r->OnDone([](const WebRequest&) { ++g_cancelledCallbacks; });
             r->Cancel();
             return r;
         },
         [](const WebRequest& r) {
             return Expect(r.IsDone() && r.Error() == "cancelled" && g_cancelledCallbacks == 0 &&
                               !fs::exists(r.FilePath()) && !TemporaryFilesLeft(),
                           Describe(r) + ", " + std::to_string(g_cancelledCallbacks) + " callbacks");
         }},
    };
}

// Everything the page needs between frames. With attachToEngine off, Poll is called by hand from
// Frame, which is what lets the hand-back case hold one client's result back.
struct Run {
    WebClient client{[] {
        WebClient::Config config;
        config.attachToEngine = false;
        config.isOnline = [] { return true; };
        return config;
    }()};
    // This client is not polled, so its request has to be done by the time Get returns.
    WebClient offline{[] {
        WebClient::Config config;
        config.attachToEngine = false;
        config.isOnline = [] { return false; };
        return config;
    }()};
    WebClient unpolled{[] {  // nothing hands its results back until the end
        WebClient::Config config;
        config.attachToEngine = false;
        config.isOnline = [] { return true; };
        return config;
    }()};
    std::vector<Case> cases = Cases();
    WebClient::RequestPtr queued;
    WebClient::RequestPtr offlineRequest;
    double startedMs = 0;
    int failed = 0;
};

void Report(Run& run, const std::string& name, const std::string& why) {
    if (why.empty()) {
        std::printf("webclient: ok %s\n", name.c_str());
    } else {
        ++run.failed;
        std::printf("webclient: FAILED %s: %s\n", name.c_str(), why.c_str());
    }
}

// Runs once a frame: polls, and returns until every case is done or the time is up, then reports
// everything in a single pass. A null request counts as done, so it does not hold up the others.
void Frame(void* arg) {
    Run& run = *static_cast<Run*>(arg);
    run.client.Poll();
    const bool allDone = std::all_of(run.cases.begin(), run.cases.end(),
                                     [](const Case& c) { return !c.request || c.request->IsDone(); });
    const double elapsed = emscripten_get_now() - run.startedMs;
    if (!allDone && elapsed < 15000) return;
    // Stops further frames only; this call still runs to its end, so the report is written once.
    emscripten_cancel_main_loop();
    for (Case& c : run.cases) {
        if (!c.request) {
            Report(run, c.name, "the request was not done before the call returned");
        } else if (!c.request->IsDone()) {
            Report(run, c.name, "not done after 15 s");
        } else {
            std::string why = c.check(*c.request);
            const int wanted = c.doneAtStart ? 0 : 1;
            if (why.empty() && c.callbacks != wanted)
                why = "its callback was called " + std::to_string(c.callbacks) + " times";
            Report(run, c.name, why);
        }
    }
    Report(run, "offline: done before the call returns, nothing sent",
           Expect(run.offlineRequest->IsDone() &&
                      run.offlineRequest->Error() == "offline: the network cannot be reached",
                  Describe(*run.offlineRequest)));
    // The browser has long answered the request of the client nobody polled: the answer waits for Poll.
    const bool waited = !run.queued->IsDone();
    run.unpolled.Poll();
    Report(run, "hand-back: only in Poll, never from the browser's callback",
           Expect(waited && run.queued->Succeeded(), "done before Poll " + std::to_string(!waited) + ", " +
                                                          Describe(*run.queued)));
    std::printf("webclient: done, %d failed\n", run.failed);
    std::fflush(stdout);
    // Set after the flush, so whoever waits for the flag finds the whole report printed.
    EM_ASM(Module.webclientDone = true);
}

}  // namespace

int main() {
    fs::create_directories(FOLDER);
    auto* run = new Run;  // lives as long as the page
    const std::string base = Origin();
    run->startedMs = emscripten_get_now();
    // The callbacks keep references to the elements of cases, so the vector must not grow or be
    // reordered from here on.
    for (Case& c : run->cases) {
        c.request = c.start(run->client, base);
        c.doneAtStart = c.request && c.request->IsDone();
        if (c.request && !c.doneAtStart) c.request->OnDone([&c](const WebRequest&) { ++c.callbacks; });
    }
    run->offlineRequest = run->offline.Get(base + "/net/hello");
    run->queued = run->unpolled.Get(base + "/net/hello");
    // A rate of 0 follows the browser's own frames, and the last 0 makes the call return, so main
    // ends while Frame goes on using run.
    emscripten_set_main_loop_arg(Frame, run, 0, 0);
    return 0;
}
