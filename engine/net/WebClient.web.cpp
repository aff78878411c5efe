// The browser build's web client, on the browser's own requests (emscripten's fetch API, which runs an
// XMLHttpRequest). There are no threads here: the browser calls back on the main thread from its event loop,
// between frames. Those calls only note what happened in the request's transfer; the client hands the
// results back in the running engine's network step (or in Poll), as on the desktop, so a callback never
// runs in the middle of a frame.
//
// What the browser decides itself, and the desktop client decides for itself:
// - Redirects are followed by the browser, which neither reports nor counts them (it stops after 20), so
//   `maxRedirects` has no effect here. It never follows one to an address that is not http or https.
// - TLS is the browser's; an https page cannot fetch http addresses (mixed content), and an address on
//   another origin answers only when its server allows this page (CORS); both fail as "cannot reach".
// - The browser names itself (User-Agent) and refuses a few headers a page may not set: those are left out.
// - The browser keeps the whole body in its own memory before the game sees it (no streaming into the file
//   here): the size cap is checked against Content-Length when the headers arrive and against the bytes
//   counted while the body arrives (the browser tells every 50 ms or so), and the transfer is stopped at
//   once when one is over it; a body that came whole between two reports is refused whole.
// - Timeouts are the client's own, checked each frame while requests run: no answer within the connect
//   time plus the low-speed time, the low-speed rule once the answer came, and the total time. The browser
//   may hold back the headers of an answer without a type until its first bytes (to guess the type): until
//   then it counts as no answer.

#include "engine/net/WebClient.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/net/WebShared.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace engine {

namespace {

using web::LOG_TAG;
using web::StartsWithNoCase;
using web::Trim;
constexpr size_t MAX_HEADER_BYTES = 64 * 1024;        // of one response's headers kept for the caller

// Stops the browser's request behind a fetch for good, before the fetch is closed: this emscripten's close
// frees the fetch but leaves the browser's request running, which would later write into freed memory.
// Its handlers go first, so nothing of it calls back.
EM_JS(void, StopBrowserRequest, (unsigned id), {
    if (typeof Fetch === "undefined" || !Fetch.xhrs) return;
    var xhr = typeof Fetch.xhrs.get === "function" ? Fetch.xhrs.get(id) : Fetch.xhrs[id - 1];
    if (!xhr) return;
    xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
    xhr.abort();
});

// The browser's own reading of the address: http or https, and an address it can open at all (its request
// throws on one it cannot parse, which would end the page).
EM_JS(int, IsBrowserWebAddress, (const char* url), {
    try {
        var parsed = new URL(UTF8ToString(url));
        return parsed.protocol === "http:" || parsed.protocol === "https:" ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, BrowserIsOnline, (), { return typeof navigator === "undefined" || navigator.onLine !== false ? 1 : 0; });

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool IsWebAddress(const std::string& url) {
    if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
    if (url.find('\0') != std::string::npos) return false;
    return IsBrowserWebAddress(url.c_str()) != 0;
}


std::string ErrnoText(int error) { return std::strerror(error); }

// A header a request may carry: a name of token characters, a value without line breaks, and not one the
// browser keeps for itself (it would refuse it with a warning on the console).
bool IsSendableHeader(const WebHeader& header) {
    static constexpr std::array<const char*, 22> BROWSER_OWN = {
        "accept-charset", "accept-encoding", "access-control-request-headers", "access-control-request-method",
        "connection", "content-length", "cookie", "cookie2", "date", "dnt", "expect", "host", "keep-alive",
        "origin", "referer", "set-cookie", "te", "trailer", "transfer-encoding", "upgrade", "via", "user-agent"};
    if (header.name.empty()) return false;
    for (char c : header.name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
    }
    for (char c : header.value) {
        if (c == '\r' || c == '\n' || c == '\0') return false;
    }
    if (StartsWithNoCase(header.name, "proxy-") || StartsWithNoCase(header.name, "sec-")) return false;
    return std::none_of(BROWSER_OWN.begin(), BROWSER_OWN.end(),
                        [&](const char* own) { return EqualsNoCase(header.name, own); });
}

// A name or file name inside a form part's header, escaped as browsers do for their own forms.
std::string FormQuoted(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out;
}

std::string RandomBoundary() {
    unsigned char bytes[16] = {};
    if (getentropy(bytes, sizeof bytes) != 0) {  // not expected in a browser; the check below still holds
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(std::rand());
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string boundary = "----SnubbleForm";
    for (unsigned char b : bytes) {
        boundary += HEX[b >> 4];
        boundary += HEX[b & 15];
    }
    return boundary;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The multipart body of a form, and its boundary (one that none of the parts holds); the error text when a
// file cannot be read.
std::string BuildForm(const WebForm& form, std::string& body, std::string& boundary) {
    std::vector<std::string> values;
    values.reserve(form.Parts().size());
    for (const WebForm::Part& p : form.Parts()) {
        std::string value;
        if (p.isFile && !p.filePath.empty()) {
            if (!ReadWholeFile(p.filePath, value))
                return "cannot read '" + p.filePath.string() + "' for the field '" + p.name + "'";
        } else {
            value = p.value;
        }
        values.push_back(std::move(value));
    }
    const auto usedInside = [&values](const std::string& candidate) {
        return std::any_of(values.begin(), values.end(),
                           [&](const std::string& v) { return v.find(candidate) != std::string::npos; });
    };
    do {
        boundary = RandomBoundary();
    } while (usedInside(boundary));
    body.clear();
    for (size_t i = 0; i < values.size(); ++i) {
        const WebForm::Part& p = form.Parts()[i];
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + FormQuoted(p.name) + "\"";
        if (p.isFile) {
            body += "; filename=\"" + FormQuoted(p.fileName) + "\"\r\nContent-Type: ";
            const bool plainType = !p.contentType.empty() &&
                                   p.contentType.find_first_of("\r\n") == std::string::npos;
            body += plainType ? p.contentType : "application/octet-stream";
        }
        body += "\r\n\r\n";
        body += values[i];
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return "";
}

}  // namespace

// One request's transfer: set up on the main thread by Start, filled by the browser's callbacks (also on
// the main thread, between frames), read by Poll when it is handed back.
struct WebRequest::Transfer {
    WebRequest::Kind kind = WebRequest::Kind::Get;
    std::string url;
    std::filesystem::path file;
    std::filesystem::path temporary;
    WebRequestOptions options;
    std::string postBody;  // lives as long as the browser's request (the fetch reads it from here)
    std::vector<std::string> headerTexts;
    std::vector<const char*> headerList;  // name, value, …, null

    emscripten_fetch_t* fetch = nullptr;  // open until handed back (a finished one holds the body)
    double startedMs = 0;
    double windowStartMs = 0;  // the low-speed rule's current stretch ...
    uint64_t windowBytes = 0;  // ... and the bytes counted at its start
    bool answered = false;     // the answer's headers came
    bool finished = false;     // nothing more comes from the browser: ready to hand back
    bool transportFailed = false;
    uint64_t received = 0;

    long status = 0;
    std::string error;
    std::vector<WebHeader> headers;

    ~Transfer();  // a browser request still open goes with it
};

struct WebClient::Worker {};  // nothing runs beside the main thread here

namespace {

using Transfer = WebRequest::Transfer;

// Lets go of the browser's request: stopped first when it still runs, then closed (which frees the body).
void CloseFetch(Transfer& t) {
    emscripten_fetch_t* fetch = t.fetch;
    if (!fetch) return;
    t.fetch = nullptr;
    fetch->userData = nullptr;  // the close below may call the error callback: it finds no transfer
    if (fetch->readyState != 4) StopBrowserRequest(fetch->id);
    emscripten_fetch_close(fetch);
}

// Ends a running transfer with an error: nothing more comes from the browser, nothing of the body is kept.
void Fail(Transfer& t, std::string error) {
    if (t.finished) return;
    if (t.fetch && t.fetch->readyState != 4) StopBrowserRequest(t.fetch->id);
    t.finished = true;
    t.transportFailed = true;
    t.error = std::move(error);
}

std::string OverCap(const Transfer& t) {
    return "refused: the body is larger than the cap of " + std::to_string(t.options.maxBytes) + " bytes";
}

void ReadHeaders(Transfer& t, emscripten_fetch_t* fetch) {
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return;
    std::string text(length, '\0');
    const size_t got = emscripten_fetch_get_response_headers(fetch, text.data(), length);
    text.resize(std::min({got, length, MAX_HEADER_BYTES}));
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    t.headers.clear();
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + begin, end - begin);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0)
            t.headers.push_back({Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))});
        begin = end + 1;
    }
}

std::string HeaderOf(const Transfer& t, std::string_view name) {
    for (auto it = t.headers.rbegin(); it != t.headers.rend(); ++it) {
        if (EqualsNoCase(it->name, name)) return it->value;
    }
    return "";
}

// The Content-Length the server gave, or -1 when it gave none (or nothing a number can be read from).
int64_t DeclaredLength(const Transfer& t) {
    const std::string text = HeaderOf(t, "content-length");
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), digit)) return -1;
    return std::stoll(text);
}

Transfer* TransferOf(emscripten_fetch_t* fetch) {
    Transfer* t = static_cast<Transfer*>(fetch->userData);
    return t && !t->finished ? t : nullptr;
}

void OnHeadersArrived(Transfer& t, emscripten_fetch_t* fetch) {
    if (t.answered) return;
    t.answered = true;
    t.windowStartMs = emscripten_get_now();
    t.windowBytes = 0;
    ReadHeaders(t, fetch);
    const int64_t length = DeclaredLength(t);
    if (length >= 0 && static_cast<uint64_t>(length) > t.options.maxBytes) Fail(t, OverCap(t));
}

void OnReadyState(emscripten_fetch_t* fetch) {
    Transfer* t = TransferOf(fetch);
    if (t && fetch->readyState >= 2) OnHeadersArrived(*t, fetch);
}

void OnProgress(emscripten_fetch_t* fetch) {
    Transfer* t = TransferOf(fetch);
    if (!t) return;
    if (fetch->readyState >= 2) OnHeadersArrived(*t, fetch);
    if (t->finished) return;
    t->received = std::max(t->received, fetch->dataOffset + fetch->numBytes);
    if (t->received > t->options.maxBytes) Fail(*t, OverCap(*t));
}

// The browser's last word on a request: its status, its headers, and (held in the fetch) its body.
void OnFinished(emscripten_fetch_t* fetch) {
    Transfer* t = TransferOf(fetch);
    if (!t) return;
    if (fetch->readyState >= 2) OnHeadersArrived(*t, fetch);
    if (t->finished) return;
    t->finished = true;
    t->status = fetch->status;
    const double elapsed = emscripten_get_now() - t->startedMs;
    if (t->status == 0 || t->status >= 600 || fetch->readyState != 4) {
        t->status = 0;
        t->transportFailed = true;
        t->error = t->options.totalTimeoutMs > 0 && elapsed >= t->options.totalTimeoutMs
                       ? "timed out: the transfer took longer than " + std::to_string(t->options.totalTimeoutMs) +
                             " ms"
                       : "cannot reach the server: the browser got no answer (no connection, or the server does "
                         "not let this page read it)";
        return;
    }
    t->received = fetch->numBytes;
    if (fetch->numBytes > t->options.maxBytes) {
        t->transportFailed = true;
        t->error = OverCap(*t);
        return;
    }
    if (t->status < 200 || t->status >= 300) {
        t->error = "the server answered HTTP " + std::to_string(t->status);  // the error page stays readable
        return;
    }
    // The browser unpacks a compressed body, which then differs from the length sent; a plain one must match.
    const int64_t length = DeclaredLength(*t);
    const std::string encoding = HeaderOf(*t, "content-encoding");
    if (length >= 0 && (encoding.empty() || EqualsNoCase(encoding, "identity")) &&
        static_cast<uint64_t>(length) != fetch->numBytes) {
        t->transportFailed = true;
        t->error = "cut short: " + std::to_string(fetch->numBytes) + " of " + std::to_string(length) +
                   " bytes arrived";
    }
}

// The client's own timeouts, checked each frame while the transfer runs.
void CheckTimeouts(Transfer& t, double nowMs) {
    const WebRequestOptions& o = t.options;
    const double elapsed = nowMs - t.startedMs;
    if (o.totalTimeoutMs > 0 && elapsed > o.totalTimeoutMs) {
        Fail(t, "timed out: the transfer took longer than " + std::to_string(o.totalTimeoutMs) + " ms");
        return;
    }
    const int lowSpeedSeconds = std::max(o.lowSpeedSeconds, 1);
    if (!t.answered) {
        const double wait = std::max(o.connectTimeoutMs, 1) + lowSpeedSeconds * 1000.0;
        if (elapsed > wait)
            Fail(t, "timed out: no answer from the server within " + std::to_string(static_cast<int>(wait)) +
                        " ms");
        return;
    }
    if (nowMs - t.windowStartMs < lowSpeedSeconds * 1000.0) return;
    const uint64_t needed = static_cast<uint64_t>(std::max(o.lowSpeedBytesPerSecond, 1)) * lowSpeedSeconds;
    if (t.received - t.windowBytes < needed) {
        Fail(t, "timed out: fewer than " + std::to_string(std::max(o.lowSpeedBytesPerSecond, 1)) +
                    " bytes a second for " + std::to_string(lowSpeedSeconds) + " s");
        return;
    }
    t.windowStartMs = nowMs;
    t.windowBytes = t.received;
}

// Writes a complete download to its temporary name and gives it its final name; the error text, or "".
std::string PutInPlace(Transfer& t, const char* data, size_t size) {
    const int fd = open(t.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create '" + t.temporary.string() + "': " + ErrnoText(errno);
    std::string error;
    size_t written = 0;
    while (written < size && error.empty()) {
        const ssize_t w = write(fd, data + written, size - written);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) error = "cannot write '" + t.file.string() + "': " + ErrnoText(errno);
        else written += static_cast<size_t>(w);
    }
    if (error.empty() && t.options.syncToDisk && fsync(fd) != 0)
        error = "cannot write '" + t.file.string() + "': " + ErrnoText(errno);
    if (close(fd) != 0 && error.empty()) error = "cannot write '" + t.file.string() + "': " + ErrnoText(errno);
    if (error.empty() && std::rename(t.temporary.c_str(), t.file.c_str()) != 0)
        error = "cannot name the download '" + t.file.string() + "': " + ErrnoText(errno);
    if (!error.empty()) {
        std::error_code ignored;
        std::filesystem::remove(t.temporary, ignored);
    }
    return error;
}

}  // namespace

WebRequest::Transfer::~Transfer() { CloseFetch(*this); }

// ---- WebRequest (its form and accessors are in WebRequest.cpp, shared with the desktop build)

uint64_t WebRequest::BytesReceived() const { return m_transfer ? m_transfer->received : 0; }

void WebRequest::Cancel() {
    if (m_done) return;
    m_onDone = nullptr;
    if (m_transfer) {
        CloseFetch(*m_transfer);
        m_transfer->finished = true;
        m_transfer->error = "cancelled";
    }
    Finish(0, "cancelled");
}

// ---- WebClient

WebClient::~WebClient() {
    DetachFromFrame();
    for (const RequestPtr& request : m_inFlight) {
        if (request->m_transfer) CloseFetch(*request->m_transfer);
        if (!request->m_done) {
            request->m_onDone = nullptr;
            request->m_done = true;
            request->m_error = "cancelled";
        }
    }
    if (Current() == this) Install(nullptr);
}

WebClient::RequestPtr WebClient::Get(std::string url, const WebRequestOptions& options) {
    auto transfer = std::make_shared<Transfer>();
    transfer->kind = WebRequest::Kind::Get;
    transfer->options = options;
    return Start(std::make_shared<WebRequest>(WebRequest::Kind::Get, std::move(url), std::filesystem::path()),
                 std::move(transfer));
}

WebClient::RequestPtr WebClient::Download(std::string url, std::filesystem::path file,
                                          const WebRequestOptions& options) {
    auto transfer = std::make_shared<Transfer>();
    transfer->kind = WebRequest::Kind::Download;
    transfer->options = options;
    transfer->file = file;
    transfer->temporary = TemporaryPathFor(file);
    return Start(std::make_shared<WebRequest>(WebRequest::Kind::Download, std::move(url), std::move(file)),
                 std::move(transfer));
}

WebClient::RequestPtr WebClient::PostJson(std::string url, std::string json, const WebRequestOptions& options) {
    auto transfer = std::make_shared<Transfer>();
    transfer->kind = WebRequest::Kind::PostJson;
    transfer->options = options;
    transfer->postBody = std::move(json);
    transfer->options.headers.insert(transfer->options.headers.begin(), {"Content-Type", "application/json"});
    return Start(
        std::make_shared<WebRequest>(WebRequest::Kind::PostJson, std::move(url), std::filesystem::path()),
        std::move(transfer));
}

WebClient::RequestPtr WebClient::PostForm(std::string url, WebForm form, const WebRequestOptions& options) {
    auto transfer = std::make_shared<Transfer>();
    transfer->kind = WebRequest::Kind::PostForm;
    transfer->options = options;
    auto request =
        std::make_shared<WebRequest>(WebRequest::Kind::PostForm, std::move(url), std::filesystem::path());
    std::string boundary;
    if (std::string error = BuildForm(form, transfer->postBody, boundary); !error.empty()) {
        request->Finish(0, std::move(error));
        return request;
    }
    transfer->options.headers.insert(transfer->options.headers.begin(),
                                     {"Content-Type", "multipart/form-data; boundary=" + boundary});
    return Start(std::move(request), std::move(transfer));
}

WebClient::RequestPtr WebClient::Start(RequestPtr request, std::shared_ptr<Transfer> transfer) {
    const bool online = m_config.isOnline ? m_config.isOnline() : Device::IsNetworkReachable();
    if (!online || !BrowserIsOnline()) {
        request->Finish(0, "offline: the network cannot be reached");
        return request;
    }
    if (!IsWebAddress(request->m_url)) {
        request->Finish(0, "refused: only http and https addresses are fetched");
        return request;
    }
    Transfer& t = *transfer;
    t.url = request->m_url;
    for (const WebHeader& h : t.options.headers) {
        if (!IsSendableHeader(h)) continue;
        t.headerTexts.push_back(h.name);
        t.headerTexts.push_back(h.value);
    }
    for (const std::string& text : t.headerTexts) t.headerList.push_back(text.c_str());
    t.headerList.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    const bool posts = t.kind == WebRequest::Kind::PostJson || t.kind == WebRequest::Kind::PostForm;
    std::strcpy(attr.requestMethod, posts ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;  // memory only, no cache
    attr.userData = &t;
    attr.onsuccess = OnFinished;
    attr.onerror = OnFinished;
    attr.onprogress = OnProgress;
    attr.onreadystatechange = OnReadyState;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(t.options.totalTimeoutMs, 0));
    attr.requestHeaders = t.headerList.data();
    if (posts) {
        attr.requestData = t.postBody.data();
        attr.requestDataSize = t.postBody.size();
    }
    t.startedMs = emscripten_get_now();
    request->m_transfer = transfer;
    m_inFlight.push_back(request);
    t.fetch = emscripten_fetch(&attr, t.url.c_str());
    if (!t.fetch && !t.finished) {
        t.finished = true;
        t.transportFailed = true;
        t.error = "cannot start the transfer";
    }
    AttachToFrame();
    return request;
}

void WebClient::Poll() {
    if (m_inFlight.empty()) return;
    const double now = emscripten_get_now();
    std::vector<RequestPtr> handed;
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        Transfer& t = *(*it)->m_transfer;
        if (!t.finished) CheckTimeouts(t, now);
        if (t.finished) {
            handed.push_back(std::move(*it));
            it = m_inFlight.erase(it);
        } else {
            ++it;
        }
    }
    if (m_inFlight.empty()) DetachFromFrame();
    // Callbacks run last: they may start new requests.
    for (const RequestPtr& request : handed) {
        Transfer& t = *request->m_transfer;
        if (request->m_done) {  // cancelled meanwhile
            CloseFetch(t);
            continue;
        }
        const char* data = t.fetch && t.fetch->data ? t.fetch->data : nullptr;
        const size_t size = data ? static_cast<size_t>(t.fetch->numBytes) : 0;
        if (t.error.empty() && t.kind == WebRequest::Kind::Download) {
            t.error = PutInPlace(t, data ? data : "", size);
            if (!t.error.empty()) t.transportFailed = true;
        } else if (t.kind != WebRequest::Kind::Download && !t.transportFailed && data) {
            request->m_body.assign(data, size);
        }
        CloseFetch(t);
        std::string().swap(t.postBody);
        request->m_headers = std::move(t.headers);
        request->Finish(t.status, std::move(t.error));
    }
}

// The browser cannot be waited for: its answers come only once the page's code returns to it. This hands
// back what has finished and says whether the request is among it.
bool WebClient::Wait(const WebRequest& request, std::chrono::milliseconds) {
    Poll();
    return request.IsDone();
}

// A download is written to its temporary name and renamed within one step of a frame, so no download of
// this page is ever found half written: every temporary file in the folder is one a closed page left.
int WebClient::RemoveStaleDownloads(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsTemporaryName(it->path().filename().string())) continue;
        std::error_code statError;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(it->path(), statError))) continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) ++removed;
    }
    if (removed > 0)
        Log::Info(LOG_TAG, "removed " + std::to_string(removed) + " unfinished download(s) from '" +
                               folder.string() + "'");
    return removed;
}

}  // namespace engine
