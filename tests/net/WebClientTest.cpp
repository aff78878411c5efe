#include "net/LoopbackServer.h"
#include "support/EngineFixture.h"
#include "support/RunProgram.h"

#include <engine/core/Engine.h>
#include <engine/device/Device.h>
#include <engine/net/WebClient.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace engine;
using testsupport::LoopbackServer;
using testsupport::PatternBytes;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Upper bound on a wait, not a delay: the waits end as soon as their condition holds, so only a
// failing test takes the full 20 seconds.
constexpr auto WAIT = std::chrono::seconds(20);
constexpr const char* AGENT = "Snubble-Test/1.2.3";

WebClient::Config TestConfig() {
    // A proxy named in the environment is never asked: these tests talk to 127.0.0.1 only.
    setenv("no_proxy", "127.0.0.1", 1);
    // Both spellings are set because curl reads either one; the final 1 overwrites a value already
    // in the environment.
    setenv("NO_PROXY", "127.0.0.1", 1);
    WebClient::Config config;
    config.userAgent = AGENT;
    // Answers the online check itself, so these clients don't depend on the device's reachability,
    // which a client without this hook asks instead.
    config.isOnline = [] { return true; };
    return config;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so comparing with
// the expected text fails instead of throwing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& text) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete when the function returns. An existing file is truncated.
    std::ofstream(path, std::ios::binary) << text;
}

// Names directly inside the folder, without descending. A set makes the comparison independent of
// directory order, and a folder that does not exist throws.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A pid that no process has any more: a child that has exited and been reaped.
pid_t DeadPid() {
    const pid_t child = fork();
    // _exit ends the child without running destructors or exit handlers copied from the test
    // process.
    if (child == 0) _exit(0);
    // Reaping is what frees the pid: until then the exited child remains as a zombie and its pid
    // still counts as existing.
    waitpid(child, nullptr, 0);
    return child;
}

// Members are destroyed in reverse order, so the client goes before the server it talks to. Each
// test gets a fresh server, which is why some tests can compare Hits() with absolute numbers.
class WebRequests : public ::testing::Test {
protected:
    WebClient::RequestPtr Done(WebClient::RequestPtr request) {
        // A timeout is recorded as a non-fatal failure and the request is still returned, so the
        // caller's own checks go on and show how far it got.
        EXPECT_TRUE(client.Wait(*request, WAIT)) << request->Url() << " was not handed back in time";
        return request;
    }

    LoopbackServer server;
    WebClient client{TestConfig()};
    TempDir dir;
};

using Tweak = void (*)(WebRequestOptions&);

// One row of the in-memory table: a path, an optional change to the options, and the expected
// result. bodySize counts only when body is nullptr; rows that give a body leave it 0.
struct OutcomeCase {
    const char* what;
    const char* path;
    Tweak tweak;  // changes the default options, or nullptr
    bool succeeded;
    long status;            // -1: any
    const char* errorPart;  // the error contains this ("" on success)
    const char* body;       // the exact body kept, or nullptr to check its length only
    size_t bodySize;
};

// Rows come in pairs around a limit: five redirects pass and six fail, a body of exactly
// FILE_BYTES passes a cap of FILE_BYTES. The lambdas capture nothing, which lets them convert to
// the plain function pointer Tweak. An HTTP error keeps its page as the body, while a transfer
// that breaks off expects an empty body, not a partial one.
const OutcomeCase OUTCOMES[] = {
    {"a plain page", "/text", nullptr, true, 200, "", "hello, clean nose", 0},
    {"a missing page keeps its error page", "/missing", nullptr, false, 404, "HTTP 404", "no such page", 0},
    {"a broken server", "/broken", nullptr, false, 500, "HTTP 500", "the server broke", 0},
    {"five redirects are followed", "/hop/5", nullptr, true, 200, "", "arrived", 0},
    {"a sixth redirect fails", "/hop/6", nullptr, false, -1, "more than 5 redirects", "", 0},
    {"a redirect loop fails", "/loop", nullptr, false, -1, "more than 5 redirects", "", 0},
    {"a redirect to a local file is refused", "/to-file", nullptr, false, -1, "neither http nor https", "",
     0},
    {"a body over the cap it announced", "/file", [](WebRequestOptions& o) { o.maxBytes = 1000; }, false, -1,
     "larger than the cap of 1000 bytes", "", 0},
    {"a body over the cap without a length", "/file-chunked",
     [](WebRequestOptions& o) { o.maxBytes = 100 * 1024; }, false, -1, "larger than the cap", "", 0},
    {"a body exactly at the cap", "/file",
     [](WebRequestOptions& o) { o.maxBytes = LoopbackServer::FILE_BYTES; }, true, 200, "", nullptr,
     LoopbackServer::FILE_BYTES},
    {"a body cut short", "/short", nullptr, false, -1, "cut short", "", 0},
    {"a server slower than the low-speed limit", "/slow", [](WebRequestOptions& o) { o.lowSpeedSeconds = 1; },
     false, -1, "timed out", "", 0},
    {"a transfer over its total time", "/slow", [](WebRequestOptions& o) { o.totalTimeoutMs = 300; }, false,
     -1, "timed out", "", 0},
};

}  // namespace

TEST_F(WebRequests, EachAnswerOfTheServerGivesItsOutcomeStatusAndBody) {
    // All rows share one client, so a failed or timed-out transfer must not disturb the one after
    // it.
    for (const OutcomeCase& c : OUTCOMES) {
        SCOPED_TRACE(c.what);
        // A fresh copy per row: a cap or timeout set by one tweak does not carry over into the
        // next.
        WebRequestOptions options = client.GetConfig().defaults;
        if (c.tweak) c.tweak(options);
        const WebClient::RequestPtr request = Done(client.Get(server.Url(c.path), options));
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(request->Succeeded(), c.succeeded) << request->Error();
        // Rows with -1 leave the status open, since those transfers fail for a reason other than
        // the status code.
        if (c.status >= 0) {
            EXPECT_EQ(request->Status(), c.status);
        }
        if (c.succeeded) {
            EXPECT_EQ(request->Error(), "");
        } else {
            // Only a part of the message is required, so its wording around that part may change.
            EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
        }
        if (c.body) {
            EXPECT_EQ(request->Body(), c.body);
        } else {
            EXPECT_EQ(request->Body().size(), c.bodySize);
        }
    }
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(WebRequests, NothingIsFetchedFromAnAddressThatIsNeitherHttpNorHttps) {
    // The failed result alone would not show that nothing was sent; an unchanged hit count does.
    const int hitsBefore = server.Hits();
    for (const std::string url :
         {"file:///etc/passwd", "ftp://127.0.0.1/file", "gopher://127.0.0.1/", "127.0.0.1/text", ""}) {
        SCOPED_TRACE(url);
        const WebClient::RequestPtr request = client.Get(url);
        // No waiting here: the address is judged inside Get, so an accepted one would still be
        // pending and fail this line.
        ASSERT_TRUE(request->IsDone()) << "refused before the call returns";
        EXPECT_FALSE(request->Succeeded());
        EXPECT_NE(request->Error().find("only http and https"), std::string::npos) << request->Error();
    }
    EXPECT_EQ(server.Hits(), hitsBefore);
    const std::string upper = "HTTP://" + server.Url("/text").substr(7);
    EXPECT_TRUE(Done(client.Get(upper))->Succeeded()) << "the scheme is matched in any case";
}

TEST_F(WebRequests, AnAddressWhereNothingListensCannotBeReached) {
    // Bound and closed again at once: nothing listens on it now.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so the port is 0 and the system picks a free one; getsockname then reads
    // back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    close(probe);
    const WebClient::RequestPtr request = Done(client.Get("http://127.0.0.1:" + std::to_string(port) + "/"));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error().find("cannot reach the server"), std::string::npos) << request->Error();
    // No response arrived, so there is no HTTP status to report.
    EXPECT_EQ(request->Status(), 0);
}

TEST_F(WebRequests, TheFinalResponsesHeadersAreReadInAnyCaseAndTheGameNamesItself) {
    const WebClient::RequestPtr page = Done(client.Get(server.Url("/to-text")));
    ASSERT_TRUE(page->Succeeded()) << page->Error();
    EXPECT_EQ(page->Header("x-patient"), "Nose");
    EXPECT_EQ(page->Header("X-PATIENT"), "Nose");
    EXPECT_EQ(page->Header("Location"), "") << "the redirect's own headers are not the answer's";
    // "hello, clean nose" is 17 bytes long, so this length belongs to the final page and not to
    // the redirect before it.
    EXPECT_EQ(page->Header("Content-Length"), "17");
    EXPECT_EQ(page->Header("X-Absent"), "");

    const WebClient::RequestPtr agent = Done(client.Get(server.Url("/agent")));
    EXPECT_EQ(agent->Body(), AGENT);
}

TEST_F(WebRequests, AJsonPostArrivesWithItsTypeAndTheAnswerIsKept) {
    const std::string json = R"({"event":"level_won","level":12,"name":"nose \u00e9"})";
    const WebClient::RequestPtr request = Done(client.PostJson(server.Url("/json"), json));
    EXPECT_TRUE(request->Succeeded()) << request->Error() << " " << request->Body();
    EXPECT_EQ(request->Status(), 201);
    EXPECT_EQ(request->Body(), json);
}

TEST_F(WebRequests, AFormUploadCarriesItsTextFieldsAFileFromMemoryAndAFileFromTheDisk) {
    WriteFile(dir.Path() / "run.txt", "level 12 won\n");
    WebForm form;
    form.AddText("caption", "A clean nose!")
        .AddText("level", "12")
        .AddFileData("photo", PatternBytes(2000), "nose.png", "image/png")
        .AddFile("log", dir.Path() / "run.txt", "text/plain");
    const WebClient::RequestPtr request = Done(client.PostForm(server.Url("/form"), form));
    EXPECT_TRUE(request->Succeeded()) << request->Error() << ":" << request->Body();
    EXPECT_EQ(request->Body(), "fields ok");

    const int hitsBefore = server.Hits();
    WebForm missing;
    // The file was never written, so the upload has to fail before a connection is made; the hit
    // count taken after the first upload shows that.
    missing.AddFile("log", dir.Path() / "gone.txt", "text/plain");
    const WebClient::RequestPtr refused = Done(client.PostForm(server.Url("/form"), missing));
    EXPECT_FALSE(refused->Succeeded());
    EXPECT_NE(refused->Error().find("cannot read"), std::string::npos) << refused->Error();
    EXPECT_EQ(server.Hits(), hitsBefore) << "nothing is sent without the file";
}

TEST_F(WebRequests, OfflineEveryRequestFailsAtOnceWithoutTouchingTheNetwork) {
    bool online = false;
    WebClient::Config config = TestConfig();
    // Captured by reference so the test can flip it later. The variable is declared before the
    // client and therefore outlives it.
    config.isOnline = [&online] { return online; };
    WebClient switched(config);
    const WebClient::RequestPtr request = switched.Download(server.Url("/file"), dir.Path() / "promo.mp4");
    ASSERT_TRUE(request->IsDone());
    EXPECT_NE(request->Error().find("offline"), std::string::npos) << request->Error();
    EXPECT_EQ(server.Hits(), 0);
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
    int calls = 0;
    request->OnDone([&calls](const WebRequest&) { ++calls; });
    EXPECT_EQ(calls, 1) << "a callback given to a finished request runs at once";

    online = true;
    // The request returned by Get is a temporary, but it lives to the end of the full expression
    // and so through the whole Wait.
    EXPECT_TRUE(switched.Wait(*switched.Get(server.Url("/text")), WAIT));
    // Exactly one hit: the earlier offline download was dropped, not queued to be sent once the
    // client came online.
    EXPECT_EQ(server.Hits(), 1);

    // Without a check of its own the client asks the device, as the game's online test does.
    WebClient plain;
    // Reachability is shared by the whole process. It is restored right after the call and before
    // the checks, so a failing assertion cannot leave later tests offline.
    Device::SetNetworkReachable(false);
    const WebClient::RequestPtr unreachable = plain.Get(server.Url("/text"));
    Device::SetNetworkReachable(true);
    ASSERT_TRUE(unreachable->IsDone());
    EXPECT_NE(unreachable->Error().find("offline"), std::string::npos);
}

TEST_F(WebRequests, TheServerOfASelfSignedCertificateIsRefused) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASSERT_TRUE(key && cert);
    // The stored version counts from zero, so 2 means an X.509 v3 certificate.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now for 3600 seconds, so an expired date is not what makes the client refuse it.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer equal to subject, together with signing by its own key, makes the certificate
    // self-signed.
    X509_set_issuer_name(cert, name);
    // Signed last, because the signature covers the fields set above and a later change would
    // invalidate it.
    X509_sign(cert, key, EVP_sha256());
    httplib::SSLServer tls(cert, key);
    // The server's TLS context holds its own references to the certificate and key, so the local
    // ones can be released here.
    X509_free(cert);
    EVP_PKEY_free(key);
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/secret",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    // Binding before the thread starts makes the port known here without sharing it between
    // threads.
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread serving([&tls] { tls.listen_after_bind(); });
    while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const WebClient::RequestPtr request =
        Done(client.Get("https://127.0.0.1:" + std::to_string(port) + "/secret"));
    // listen_after_bind returns only once the server is stopped, so stop must precede join. Both
    // come before the checks so the thread is joined whatever they find.
    tls.stop();
    serving.join();
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error().find("secure connection refused"), std::string::npos) << request->Error();
    EXPECT_EQ(request->Body(), "");
}

// ---- Downloads

namespace {

// Like OutcomeCase but without status and body, since a download is judged by the file under its
// target name.
struct DownloadCase {
    const char* what;
    const char* path;
    Tweak tweak;
    bool succeeded;
    const char* errorPart;
};

const DownloadCase DOWNLOADS[] = {
    {"a whole file", "/file", nullptr, true, ""},
    {"a whole file without a length", "/file-chunked", nullptr, true, ""},
    {"a whole file after a redirect", "/hop/2", nullptr, true, ""},
    {"a missing file", "/missing", nullptr, false, "HTTP 404"},
    {"a server error", "/broken", nullptr, false, "HTTP 500"},
    {"a body cut short", "/short", nullptr, false, "cut short"},
    {"a file over the cap", "/file", [](WebRequestOptions& o) { o.maxBytes = 1000; }, false,
     "larger than the cap"},
    {"a file over the cap without a length", "/file-chunked",
     [](WebRequestOptions& o) { o.maxBytes = 200000; }, false, "larger than the cap"},
    {"a redirect to a local file", "/to-file", nullptr, false, "neither http nor https"},
    // The low-speed limit is measured over curl's last few seconds: a high limit makes the stall count at
    // once.
    {"a stalled server", "/stall",
     [](WebRequestOptions& o) {
         o.lowSpeedBytesPerSecond = 1 << 20;
         o.lowSpeedSeconds = 1;
     },
     false, "timed out"},
};

}  // namespace

// Each row starts with an older file under the target name. Success must replace it with the full
// body, and failure must leave it as it was.
TEST_F(WebRequests, ADownloadReplacesItsFileOnlyWhenTheWholeBodyArrivedAndLeavesNoTemporaryFile) {
    const fs::path target = dir.Path() / "crosspromotion_nose_3.mp4";
    for (const DownloadCase& c : DOWNLOADS) {
        SCOPED_TRACE(c.what);
        // Written anew for each row, or the file left by an earlier success would be taken for the
        // result of the next case.
        WriteFile(target, "the earlier complete copy");
        WebRequestOptions options = client.GetConfig().defaults;
        options.syncToDisk = false;
        if (c.tweak) c.tweak(options);
        const WebClient::RequestPtr request = Done(client.Download(server.Url(c.path), target, options));
        EXPECT_EQ(request->Succeeded(), c.succeeded) << request->Error();
        EXPECT_EQ(request->FilePath(), target);
        if (c.succeeded) {
            // The path is wrapped in std::string so that == compares characters and not pointers.
            // /hop/2 ends at the page reading "arrived"; the other successful rows deliver the
            // patterned file.
            const std::string expected =
                std::string(c.path) == "/hop/2" ? "arrived" : PatternBytes(LoopbackServer::FILE_BYTES);
            // EXPECT_TRUE on a comparison rather than EXPECT_EQ, so a mismatch does not print the
            // whole binary body.
            EXPECT_TRUE(ReadFile(target) == expected) << "the file holds the whole body, byte for byte";
        } else {
            EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
            EXPECT_EQ(ReadFile(target), "the earlier complete copy");
        }
        // Comparing the whole folder catches a leftover temporary file after success as well as
        // after failure.
        EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{target.filename().string()});
    }
}

TEST_F(WebRequests, ADownloadIntoAMissingFolderFailsAndCreatesNothing) {
    // The folder "no" does not exist and the client is not to create it; the empty listing below
    // covers both the folder and a stray temporary file.
    const WebClient::RequestPtr request =
        Done(client.Download(server.Url("/file"), dir.Path() / "no" / "x.mp4"));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error().find("cannot create"), std::string::npos) << request->Error();
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST_F(WebRequests, ACancelledOrAbandonedDownloadTakesItsTemporaryFileWithIt) {
    // With true, waits until a temporary file holds at least STALL_SENT bytes; with false, until
    // the folder is empty. Gives false when the deadline passes first.
    const auto waitForTemporary = [this](bool present) {
        const auto deadline = std::chrono::steady_clock::now() + WAIT;
        while (std::chrono::steady_clock::now() < deadline) {
            bool found = false;
            for (const std::string& name : FilesIn(dir.Path())) {
                if (WebClient::IsTemporaryName(name) &&
                    fs::file_size(dir.Path() / name) >= LoopbackServer::STALL_SENT)
                    found = true;
            }
            // A temporary file still below STALL_SENT is not counted as found, so waiting for
            // absence also requires an empty folder.
            if (found == present && (present || FilesIn(dir.Path()).empty())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };

    int calls = 0;
    const WebClient::RequestPtr cancelled = client.Download(server.Url("/stall"), dir.Path() / "a.mp4");
    cancelled->OnDone([&calls](const WebRequest&) { ++calls; });
    // Cancelling before the data is on disk would prove nothing about cleaning up, so the test
    // first waits for the partial file.
    ASSERT_TRUE(waitForTemporary(true));
    EXPECT_FALSE(cancelled->IsDone());
    EXPECT_EQ(cancelled->BytesReceived(), LoopbackServer::STALL_SENT);
    cancelled->Cancel();
    EXPECT_TRUE(cancelled->IsDone());
    EXPECT_EQ(cancelled->Error(), "cancelled");
    // The request counts as done as soon as Cancel returns, but its file may go a little later, so
    // this polls instead of checking once.
    EXPECT_TRUE(waitForTemporary(false));
    // Gives the client a chance to deliver a pending callback; without it a count of 0 would say
    // little.
    client.Poll();
    EXPECT_EQ(calls, 0) << "a cancelled request calls no one back";
    EXPECT_EQ(client.InFlight(), 0u);

    // Declared outside the block so the request outlives its client and can still be asked for its
    // state.
    WebClient::RequestPtr abandoned;
    {
        WebClient shortLived(TestConfig());
        abandoned = shortLived.Download(server.Url("/stall"), dir.Path() / "b.mp4");
        abandoned->OnDone([&calls](const WebRequest&) { ++calls; });
        ASSERT_TRUE(waitForTemporary(true));
    }
    // Checked without waiting: the client's destructor must have removed the file before it
    // returned.
    EXPECT_TRUE(FilesIn(dir.Path()).empty()) << "the client's end stops its transfers and cleans up";
    EXPECT_TRUE(abandoned->IsDone());
    EXPECT_EQ(calls, 0);
}

TEST(WebDownloadKill, AKilledDownloadLeavesNoFileUnderItsNameAndTheNextStartRemovesItsTemporary) {
    TempDir dir;
    LoopbackServer server(
        false);  // bound now, served only after the fork: the child starts no thread of ours
    ASSERT_TRUE(server.Bound());
    const fs::path target = dir.Path() / "crosspromotion_nose_4.mp4";
    const std::string url = server.Url("/stall");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The client is built after the fork because only the forking thread exists in the child;
        // threads started earlier would be missing.
        WebClient client(TestConfig());
        const WebClient::RequestPtr request = client.Download(url, target);
        // 60 seconds is longer than the parent's 20-second search, so the child is still in its
        // transfer when the signal comes.
        client.Wait(*request, std::chrono::seconds(60));
        // Leaves without destructors, so the child's copies of the temporary folder and the server
        // are not torn down underneath the parent.
        _exit(request->Succeeded() ? 0 : 1);
    }
    server.Start();
    fs::path temporary;
    const auto deadline = std::chrono::steady_clock::now() + WAIT;
    while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : FilesIn(dir.Path())) {
            std::error_code ec;
            if (WebClient::IsTemporaryName(name) &&
                fs::file_size(dir.Path() / name, ec) >= LoopbackServer::STALL_SENT)
                temporary = dir.Path() / name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // SIGKILL cannot be caught, so no cleanup code in the child gets to run and the partial file
    // stays behind.
    kill(child, SIGKILL);
    int status = 0;
    // Reaped before anything is asserted, so a failure leaves no child behind, and the pid is gone
    // by the time stale downloads are removed.
    waitpid(child, &status, 0);
    ASSERT_FALSE(temporary.empty()) << "the child never wrote the start of the body";
    // Tells a killed child from one that left through _exit with 0 or 1 because its request had
    // ended.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed mid-transfer";
    EXPECT_FALSE(fs::exists(target)) << "nothing under the final name";
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_NE(temporary.filename().string().find(target.filename().string()), std::string::npos)
        << "the temporary is named after its download";

    EXPECT_EQ(WebClient::RemoveStaleDownloads(dir.Path()), 1);
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(WebStaleDownloads, OnlyTemporaryFilesOfRunsThatAreGoneAreRemoved) {
    TempDir dir;
    TempDir outside;
    const std::string dead = std::to_string(DeadPid());
    const std::string self = std::to_string(getpid());
    WriteFile(outside.Path() / "keep.mp4", "outside");
    struct Entry {
        std::string name;
        enum { File, Folder, Link } kind;
        bool removed;
    };
    // Only a regular file named as name, ".download-", the pid of a process that is gone, "-" and
    // a number may go. The other rows each miss one condition: a live pid, a pid that is no
    // number, no final number, nothing before the suffix, or a folder or link instead of a file.
    const Entry entries[] = {
        {"promo.mp4", Entry::File, false},
        {"promo.mp4.download-" + dead + "-1", Entry::File, true},
        {"icon.png.download-" + dead + "-17", Entry::File, true},
        {"promo.mp4.download-" + self + "-2", Entry::File, false},  // this run is writing it
        {"notes.download-x-1", Entry::File, false},
        {"notes.download-" + dead, Entry::File, false},
        {".download-" + dead + "-1", Entry::File, false},
        {"cache.download-" + dead + "-3", Entry::Folder, false},
        {"link.mp4.download-" + dead + "-4", Entry::Link, false},
    };
    for (const Entry& e : entries) {
        const fs::path path = dir.Path() / e.name;
        if (e.kind == Entry::File) WriteFile(path, "x");
        if (e.kind == Entry::Folder) fs::create_directory(path);
        if (e.kind == Entry::Link) fs::create_symlink(outside.Path() / "keep.mp4", path);
    }
    // The result counts removed files: the promo.mp4 and icon.png rows that carry the dead pid.
    EXPECT_EQ(WebClient::RemoveStaleDownloads(dir.Path()), 2);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        // symlink_status looks at the link itself and not its target, and reports a missing entry
        // as not_found without throwing.
        EXPECT_EQ(fs::symlink_status(dir.Path() / e.name).type() == fs::file_type::not_found, e.removed);
    }
    EXPECT_EQ(ReadFile(outside.Path() / "keep.mp4"), "outside");
    // A folder that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(WebClient::RemoveStaleDownloads(dir.Path() / "missing"), 0);
    // Ties the two name functions together: a name made by one must be recognised by the other, or
    // leftovers would never be found.
    EXPECT_TRUE(
        WebClient::IsTemporaryName(WebClient::TemporaryPathFor(dir.Path() / "a.mp4").filename().string()));
}

// ---- In the engine's frames

namespace {

class Fetcher : public Component {
public:
    std::string got;
    int resumedInFrame = -1;

    // The url is taken by value so that it is copied into the coroutine frame and survives the
    // caller's temporary string. The client is held by reference and has to outlive the sequence.
    Sequence Fetch(WebClient& web, std::string url) {
        const WebClient::RequestPtr request = web.Get(std::move(url));
        co_await Until([r = request.get()] { return r->IsDone(); });  // the frame keeps the request
        resumedInFrame = static_cast<int>(Time::FrameCount());
        // A failure also fills got, so a test waiting for it to become non-empty ends at once and
        // shows the error instead of running into the deadline.
        got = request->Succeeded() ? request->Body() : "failed: " + request->Error();
    }
};

// The client and server are members, so they are destroyed before the EngineTest part they run in.
class WebInFrames : public testsupport::EngineTest {
protected:
    // Runs frames with a little real time between them until the condition holds.
    bool RunUntilReal(const std::function<bool()>& condition) {
        // The deadline uses real time because the transfer does; running frames alone could use up
        // many frames before the server has answered.
        const auto deadline = std::chrono::steady_clock::now() + WAIT;
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so a condition met in the last frame before the deadline
        // still counts.
        return condition();
    }

    LoopbackServer server;
    WebClient client{TestConfig()};
};

}  // namespace

TEST_F(WebInFrames, ASequenceWaitsForARequestWithUntilAndTheEngineHandsItBack) {
    Fetcher* fetcher = CreateObject("fetcher")->AddComponent<Fetcher>();
    fetcher->StartSequence(fetcher->Fetch(client, server.Url("/text")));
    ASSERT_TRUE(RunUntilReal([&] { return !fetcher->got.empty(); }));
    EXPECT_EQ(fetcher->got, "hello, clean nose");
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(WebInFrames, FramesGoOnWhileAServerStallsAndCallbacksRunOnTheMainThread) {
    const std::thread::id mainThread = std::this_thread::get_id();
    // A default-constructed id matches no running thread, and the frame below starts at -1, so
    // both checks fail if the callback never runs.
    std::thread::id calledOn;
    int64_t calledInFrame = -1;
    const WebClient::RequestPtr stalled = client.Get(server.Url("/stall"));
    const WebClient::RequestPtr page = client.Get(server.Url("/text"));
    page->OnDone([&](const WebRequest&) {
        calledOn = std::this_thread::get_id();
        calledInFrame = Time::FrameCount();
    });
    // Read before any frame has run, so a larger number in the callback means it was called from
    // within a later frame.
    const int64_t before = Time::FrameCount();
    ASSERT_TRUE(RunUntilReal([&] { return page->IsDone(); }));
    EXPECT_TRUE(page->Succeeded());
    EXPECT_EQ(calledOn, mainThread);
    EXPECT_GT(calledInFrame, before) << "handed back inside a frame";
    Frames(3);
    EXPECT_FALSE(stalled->IsDone()) << "the stalled request waits without holding up a frame";
    // The finished page has left the count and only the stalled request remains.
    EXPECT_EQ(client.InFlight(), 1u);
    stalled->Cancel();
    server.Release();
}

TEST_F(WebInFrames, AClientGoneBeforeTheEngineLeavesNothingInItsFrames) {
    WebClient::RequestPtr finished, stalled;
    {
        WebClient early(TestConfig());
        finished = early.Get(server.Url("/text"));
        // Neither Wait nor Poll is called, so the result must arrive through the engine's frames;
        // this shows the client was attached to them before it is destroyed.
        ASSERT_TRUE(RunUntilReal([&] { return finished->IsDone(); }));
        stalled = early.Get(server.Url("/stall"));
        Frames(2);
    }
    Frames(3);  // a hook left behind would call into the destroyed client (the sanitizer build catches it)
    EXPECT_TRUE(finished->Succeeded());
    EXPECT_TRUE(stalled->IsDone());
    // Destroying the client ends its open request with the same error as an explicit Cancel.
    EXPECT_EQ(stalled->Error(), "cancelled");
    server.Release();
}
