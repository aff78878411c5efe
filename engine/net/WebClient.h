#pragma once
// Web requests: one client runs every transfer on libcurl's multi interface in a worker thread of its own and
// hands each result back on the main thread, in the running engine's network step (the first step of a
// frame, after input), or in Poll for a program without an engine. No frame waits on the network, and a
// client with nothing in flight costs a frame nothing: it is hooked into the frame only while it has work.
//
//     const engine::WebClient::RequestPtr list = web.Get("https://example.org/games.txt");
//     co_await engine::Until([r = list.get()] { return r->IsDone(); });
//     if (list->Succeeded()) Parse(list->Body());
//
// Safe by default: http and https only, also after a redirect; at most 5 redirects; TLS verified; connect and
// low-speed timeouts; a size cap per request (a body over it fails and nothing of it is kept). A download is
// written to a temporary file beside its target and renamed only once the whole body has arrived, so a file
// under its final name is always complete; RemoveStaleDownloads clears what a killed run left behind.
// (The wait captures a plain pointer, the sequence's local keeps the request: g++ 12 destroys a lambda
// written inside a co_await twice, which frees a captured shared_ptr one time too many.)

#include "engine/core/StageHookSlot.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct WebHeader {
    std::string name;
    std::string value;
};

// How one request may behave; the client's defaults unless a call passes its own.
struct WebRequestOptions {
    uint64_t maxBytes = 64ull << 20;  // a longer body fails the request and nothing of it is kept
    int maxRedirects = 5;             // one more fails the request
    int connectTimeoutMs = 15000;     // to reach the server
    int lowSpeedBytesPerSecond = 1;   // a transfer slower than this ...
    int lowSpeedSeconds = 30;         // ... for this long fails (a server that stalls, also before answering)
    int totalTimeoutMs = 0;           // the whole transfer; 0: no limit beyond the low-speed one
    bool syncToDisk = true;           // a download is flushed to the disk before it gets its final name
    std::vector<WebHeader> headers;   // sent with the request, after the client's own
};

// The fields of a multipart form upload (a photo with its caption, for example).
class WebForm {
public:
    struct Part {
        std::string name;
        std::string value;               // a text field's text, or a file field's bytes when no path is set
        std::filesystem::path filePath;  // a file field read from the disk when the transfer runs
        std::string fileName;            // the file name the server is told; empty for a text field
        std::string contentType;         // of a file field
        bool isFile = false;
    };

    WebForm& AddText(std::string name, std::string value);
    // fileName empty: the path's own file name.
    WebForm& AddFile(std::string name, std::filesystem::path path, std::string contentType,
                     std::string fileName = "");
    WebForm& AddFileData(std::string name, std::string bytes, std::string fileName, std::string contentType);
    const std::vector<Part>& Parts() const { return m_parts; }

private:
    std::vector<Part> m_parts;
};

// One request, as its caller sees it. Everything here is read and called on the main thread only; the result
// fields are set once, when the client hands the request back.
class WebRequest {
public:
    enum class Kind { Get, Download, PostJson, PostForm };

    bool IsDone() const { return m_done; }    // finished, whatever the outcome
    bool Succeeded() const;                   // done, the whole body arrived, and HTTP 2xx
    long Status() const { return m_status; }  // the final response's HTTP status; 0 when none came
    const std::string& Error() const { return m_error; }  // one line on why it failed; empty on success
    const std::string& Body() const { return m_body; }    // memory requests: the body (an error page too)
    const std::vector<WebHeader>& Headers() const { return m_headers; }  // the final response's headers
    std::string Header(std::string_view name) const;  // the last value of that header (any case), or ""
    const std::string& Url() const { return m_url; }
    const std::filesystem::path& FilePath() const { return m_file; }  // a download's final name
    Kind GetKind() const { return m_kind; }
    uint64_t BytesReceived() const;  // of the body so far, also while it runs

    // Stops the transfer: the request is done at once with the error "cancelled" and its callback is not
    // called; a download's temporary file goes away with the transfer.
    void Cancel();
    // Called on the main thread when the request is handed back; at once when it is done already.
    void OnDone(std::function<void(const WebRequest&)> callback);

    struct Transfer;  // the part the worker fills; internal
    WebRequest(Kind kind, std::string url, std::filesystem::path file);

private:
    friend class WebClient;
    void Finish(long status, std::string error);  // sets the result and calls the callback

    Kind m_kind;
    std::string m_url;
    std::filesystem::path m_file;
    bool m_done = false;
    long m_status = 0;
    std::string m_error;
    std::string m_body;
    std::vector<WebHeader> m_headers;
    std::function<void(const WebRequest&)> m_onDone;
    std::shared_ptr<Transfer> m_transfer;
};

class WebClient {
public:
    using RequestPtr = std::shared_ptr<WebRequest>;

    struct Config {
        std::string userAgent = "engine";  // the game's "Name/Version", sent with every request
        std::function<bool()> isOnline;    // asked before each request; unset: Device::IsNetworkReachable
        WebRequestOptions defaults;        // for calls that pass no options
        bool attachToEngine = true;        // hand back in the running engine's frames; else only in Poll
    };

    WebClient();  // the default configuration
    explicit WebClient(Config config);
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;
    ~WebClient();  // stops what still runs, deleting temporary files; no callback is called

    // Each starts one request and returns at once. Offline, or for an address that is neither http nor
    // https, the request is done before the call returns, with the reason as its error.
    RequestPtr Get(std::string url);  // the body into memory, up to the cap
    RequestPtr Get(std::string url, const WebRequestOptions& options);
    RequestPtr Download(std::string url, std::filesystem::path file);  // the body streamed into that file
    RequestPtr Download(std::string url, std::filesystem::path file, const WebRequestOptions& options);
    RequestPtr PostJson(std::string url, std::string json);  // the answer's body into memory
    RequestPtr PostJson(std::string url, std::string json, const WebRequestOptions& options);
    RequestPtr PostForm(std::string url, WebForm form);  // multipart/form-data
    RequestPtr PostForm(std::string url, WebForm form, const WebRequestOptions& options);

    void Poll();  // hands back what finished; the engine calls it once per frame while requests run
    // Blocks until the request is handed back or the time is up (tools and tests; never inside a frame).
    bool Wait(const WebRequest& request, std::chrono::milliseconds timeout);
    size_t InFlight() const { return m_inFlight.size(); }  // started and not yet handed back
    const Config& GetConfig() const { return m_config; }

    // The client of the run, installed by the program at start-up; nullptr when none is.
    static void Install(WebClient* client);
    static WebClient* Current();

    // The temporary file a download to `file` is written to first: beside it, named after it and the process.
    static std::filesystem::path TemporaryPathFor(const std::filesystem::path& file);
    static bool IsTemporaryName(std::string_view fileName);  // a name TemporaryPathFor makes
    // Removes the temporary download files directly in the folder that no living process writes (left by a
    // run that was killed); links and other files are left alone. Returns how many went.
    static int RemoveStaleDownloads(const std::filesystem::path& folder);

    struct Worker;  // the transfer thread; internal

private:
    RequestPtr Start(RequestPtr request, std::shared_ptr<WebRequest::Transfer> transfer);
    void AttachToFrame();
    void DetachFromFrame();

    Config m_config;
    std::shared_ptr<Worker> m_worker;  // started with the first request
    std::vector<RequestPtr> m_inFlight;
    StageHookSlot m_frameHook;  // polls in the network step while requests are in flight
};

}  // namespace engine
