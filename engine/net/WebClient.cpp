/*
 * Runs web requests with libcurl on one worker thread per client, while callers stay on the main
 * thread. A starter such as Get fills a Transfer, Start checks it and submits it, the worker's Run
 * drives it through Begin, Conclude and Hand, and Poll moves the result into the WebRequest and
 * runs its callback. A Transfer belongs to one thread at a time and changes hands under the
 * worker's mutex; just its cancelled flag and byte count are used by both sides meanwhile.
 * LoadCurl must have succeeded before any other libcurl call, which Start ensures before it
 * creates the worker.
 */
#include "engine/net/WebClient.h"

#include "engine/core/LoadedLibrary.h"
#include "engine/core/Log.h"
#include "engine/net/WebShared.h"
#include "engine/device/Device.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

// libcurl, opened when the first request starts instead of being linked into the program: with the TLS,
// directory, Kerberos and compression libraries it pulls in it cost every start about ten milliseconds of
// library loading before the game's first line, and a game without a configured service never makes a
// request. The header gives the functions' types; each curl_ name used below calls the loaded function.
namespace {

// clang-format off
#define CURL_FUNCTIONS(F) \
    F(curl_easy_cleanup) \
    F(curl_easy_getinfo) \
    F(curl_easy_init) \
    F(curl_easy_setopt) \
    F(curl_easy_strerror) \
    F(curl_global_init) \
    F(curl_mime_addpart) \
    F(curl_mime_data) \
    F(curl_mime_filedata) \
    F(curl_mime_filename) \
    F(curl_mime_free) \
    F(curl_mime_init) \
    F(curl_mime_name) \
    F(curl_mime_type) \
    F(curl_multi_add_handle) \
    F(curl_multi_cleanup) \
    F(curl_multi_info_read) \
    F(curl_multi_init) \
    F(curl_multi_perform) \
    F(curl_multi_poll) \
    F(curl_multi_remove_handle) \
    F(curl_multi_wakeup) \
    F(curl_slist_append) \
    F(curl_slist_free_all)
// clang-format on

struct CurlLibrary {
// The leading :: picks libcurl's declaration rather than the member of the same name being
// declared. A function added to the list above also needs its own define further down, or calls to
// it would need linking against the library.
#define CURL_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
    CURL_FUNCTIONS(CURL_FUNCTION_POINTER)
#undef CURL_FUNCTION_POINTER
};

// The pointers are null until LoadCurl has filled the table.
CurlLibrary& LoadedCurl() {
    static CurlLibrary curl;
    return curl;
}

// Loads libcurl and starts it, once (any thread; the others wait); false with the reason in why.
bool LoadCurl(std::string& why) {
    // The outcome is kept for the whole run: after a failure later calls do not try again but
    // return the same reason.
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        // The file name of libcurl's ABI 4, which releases 7 and 8 both keep.
        void* library = engine::OpenLibrary("libcurl.so.4", "the web library", failure);
        // Filled on the side and copied to the shared table only when every function was found and
        // the library started, so that table is either empty or complete.
        CurlLibrary found;
// Once failure holds a text the remaining lookups are skipped, so the first problem is the one
// reported and a library that did not open is not searched.
#define CURL_FUNCTION_LOOKUP(name) \
    if (failure.empty()) engine::FindFunction(library, #name, found.name, "the web library lacks", failure);
        CURL_FUNCTIONS(CURL_FUNCTION_LOOKUP)
#undef CURL_FUNCTION_LOOKUP
        if (!failure.empty()) return;
        // Called through found, because the shared table is still empty here.
        if (found.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            failure = "the web library does not start";
            return;
        }
        LoadedCurl() = found;
    });
    why = failure;
    return failure.empty();
}

}  // namespace

#undef curl_easy_setopt
#undef curl_easy_getinfo
// These defines must stay below LoadCurl and CurlLibrary, whose member names they would otherwise
// rewrite. The header's own macros for setopt and getinfo are removed first, and with them any
// conversion or checking of arguments they did: a numeric option must be passed as exactly long or
// curl_off_t, which is why the calls below write 1L or cast.
#define curl_easy_cleanup LoadedCurl().curl_easy_cleanup
#define curl_easy_getinfo LoadedCurl().curl_easy_getinfo
#define curl_easy_init LoadedCurl().curl_easy_init
#define curl_easy_setopt LoadedCurl().curl_easy_setopt
#define curl_easy_strerror LoadedCurl().curl_easy_strerror
#define curl_global_init LoadedCurl().curl_global_init
#define curl_mime_addpart LoadedCurl().curl_mime_addpart
#define curl_mime_data LoadedCurl().curl_mime_data
#define curl_mime_filedata LoadedCurl().curl_mime_filedata
#define curl_mime_filename LoadedCurl().curl_mime_filename
#define curl_mime_free LoadedCurl().curl_mime_free
#define curl_mime_init LoadedCurl().curl_mime_init
#define curl_mime_name LoadedCurl().curl_mime_name
#define curl_mime_type LoadedCurl().curl_mime_type
#define curl_multi_add_handle LoadedCurl().curl_multi_add_handle
#define curl_multi_cleanup LoadedCurl().curl_multi_cleanup
#define curl_multi_info_read LoadedCurl().curl_multi_info_read
#define curl_multi_init LoadedCurl().curl_multi_init
#define curl_multi_perform LoadedCurl().curl_multi_perform
#define curl_multi_poll LoadedCurl().curl_multi_poll
#define curl_multi_remove_handle LoadedCurl().curl_multi_remove_handle
#define curl_multi_wakeup LoadedCurl().curl_multi_wakeup
#define curl_slist_append LoadedCurl().curl_slist_append
#define curl_slist_free_all LoadedCurl().curl_slist_free_all

namespace engine {

namespace {

using web::LOG_TAG;
using web::StartsWithNoCase;
using web::TEMPORARY_MARK;
using web::Trim;

constexpr long DOWNLOAD_BUFFER_BYTES = 128 * 1024;  // fewer, larger writes for files; memory stays small
constexpr size_t MAX_HEADER_BYTES = 64 * 1024;      // of one response's headers kept for the caller
constexpr int IDLE_WAIT_MS = 60 * 60 * 1000;        // a worker with nothing to do sleeps until woken

// Looks at the start of the address only. Where a redirect may lead is limited separately by the
// protocol options in Begin.
bool IsWebAddress(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool ProcessIsAlive(long pid) {
    // Zero and negative numbers would address process groups instead of one process.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only tests whether the process exists; EPERM means that it
    // does but belongs to another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

// What the worker fills while a transfer runs. The main thread writes the set-up part before it submits the
// transfer and reads the result only after the hand-back, which goes through the worker's mutex.
struct WebRequest::Transfer {
    // Set-up, fixed once submitted.
    WebRequest::Kind kind = WebRequest::Kind::Get;
    std::string url;
    std::filesystem::path file;
    // Where a download's bytes go until PutInPlace renames it to file; empty when there is nothing
    // to delete.
    std::filesystem::path temporary;
    WebRequestOptions options;
    std::string userAgent;
    std::string postBody;
    WebForm form;
    // Weak, so that a request kept by a caller does not keep the worker alive after its client.
    std::weak_ptr<WebClient::Worker> worker;

    // Shared with the main thread while it runs.
    std::atomic<bool> cancelled{false};
    // Body bytes accepted so far. Relaxed access is enough, as no other data is read on the
    // strength of this number while the transfer runs.
    std::atomic<uint64_t> received{0};

    // The worker's own while it runs.
    CURL* easy = nullptr;
    // libcurl keeps pointers to this list and to the form below, so both must outlive the easy
    // handle; Release frees them after it.
    curl_slist* headerList = nullptr;
    curl_mime* mime = nullptr;
    // Open from Begin until PutInPlace or RemoveTemporary closes it; -1 otherwise, which Release
    // relies on.
    int fd = -1;
    // Like writeErrno, tells Conclude why OnBody ended the transfer, since libcurl itself reports
    // just a failed write.
    bool overCap = false;
    size_t headerBytes = 0;
    int writeErrno = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The result.
    long status = 0;
    // Empty means success; Conclude decides by it whether to clean up.
    std::string error;
    std::string body;
    std::vector<WebHeader> headers;
};

// Owns the libcurl multi handle and the thread that drives it. While the thread runs, other
// threads may call nothing on the handle but curl_multi_wakeup.
struct WebClient::Worker {
    CURLM* multi = nullptr;
    std::thread thread;

    std::mutex mutex;
    // Signalled by Hand, for a main thread blocked in WebClient::Wait.
    std::condition_variable finishedChanged;
    std::vector<std::shared_ptr<WebRequest::Transfer>> submitted;  // guarded by mutex
    std::vector<std::shared_ptr<WebRequest::Transfer>> finished;   // guarded by mutex
    bool stopping = false;                                         // guarded by mutex

    // These references keep each Transfer alive and at a fixed address while libcurl holds raw
    // pointers to it.
    std::vector<std::shared_ptr<WebRequest::Transfer>> running;  // the worker thread's own

    Worker() : multi(curl_multi_init()) {}
    // Needs Stop first: a thread that is still joinable would end the program when destroyed, and
    // Run takes its easy handles out of the multi handle before it returns.
    ~Worker() { curl_multi_cleanup(multi); }

    void Submit(std::shared_ptr<WebRequest::Transfer> transfer) {
        {
            std::lock_guard lock(mutex);
            submitted.push_back(std::move(transfer));
        }
        // A wake-up sent before the worker reaches its poll is not lost; that poll then returns at
        // once.
        curl_multi_wakeup(multi);
    }

    void Stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        // An idle worker may be asleep for up to an hour, and the join would last as long without
        // this. Transfers submitted but not yet picked up are not started.
        curl_multi_wakeup(multi);
        if (thread.joinable()) thread.join();
    }

    void Run();
    bool Begin(WebRequest::Transfer& t);
    void Conclude(WebRequest::Transfer& t, CURLcode code);
    void Release(WebRequest::Transfer& t);
    void Hand(std::shared_ptr<WebRequest::Transfer> t) {
        // The libcurl handles go while the transfer is still the worker's; once it is in the
        // finished list the main thread may take it, and the worker must not touch it again.
        Release(*t);
        {
            std::lock_guard lock(mutex);
            finished.push_back(std::move(t));
        }
        finishedChanged.notify_all();
    }
};

namespace {

using Transfer = WebRequest::Transfer;

// libcurl's write callback, run on the worker thread inside curl_multi_perform. Returning anything
// but n makes libcurl end the transfer with a write error.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    const uint64_t total = t.received.load(std::memory_order_relaxed) + n;
    // Tested before the piece is accepted: with a cap of 1000 and 900 bytes received, 100 more are
    // taken, while 101 end the transfer and the count stays at 900.
    if (total > t.options.maxBytes) {
        t.overCap = true;
        return 0;  // ends the transfer
    }
    t.received.store(total, std::memory_order_relaxed);
    if (t.kind != WebRequest::Kind::Download) {
        // The first piece reserves room for the announced length, sparing repeated growth. A
        // length that is unknown (-1) or above the cap reserves nothing, so an announcement alone
        // cannot claim more memory than the cap.
        if (t.body.empty()) {
            curl_off_t length = -1;
            curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0 && static_cast<uint64_t>(length) <= t.options.maxBytes)
                t.body.reserve(static_cast<size_t>(length));
        }
        t.body.append(data, n);
        return n;
    }
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Returning n counts the piece as consumed, so the transfer runs to its end and Conclude can
    // report the HTTP status instead of a write error.
    if (status < 200 || status >= 300) return n;  // an error page is never written into the file
    size_t written = 0;
    // write may take fewer bytes than offered or be interrupted by a signal; the loop goes on from
    // where it stopped.
    while (written < n) {
        const ssize_t w = write(t.fd, data + written, n - written);
        if (w < 0) {
            if (errno == EINTR) continue;
            // Kept at once, because later calls may overwrite errno.
            t.writeErrno = errno;
            return 0;
        }
        written += static_cast<size_t>(w);
    }
    return n;
}

// libcurl's header callback, called with one complete header line at a time, the status line
// included. The data has no terminating zero, hence the view with a length.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        t.headers
            .clear();  // a new response (after a redirect or an interim answer): only the last one counts
        t.headerBytes = 0;
        return n;
    }
    t.headerBytes += n;
    // Lines past the limit are dropped but still counted as consumed, so the request itself goes
    // on with the headers kept so far.
    if (t.headerBytes > MAX_HEADER_BYTES) return n;  // a flood of headers is not kept
    // Splits at the first colon, so a value may contain more of them. The blank line that ends the
    // headers has none and is skipped.
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0)
        t.headers.push_back({Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))});
    return n;
}

// Closes and deletes an unfinished download. Setting fd to -1 keeps Release from doing it a second
// time after Conclude has; a failed delete is ignored because the transfer already has its error.
void RemoveTemporary(Transfer& t) {
    if (t.fd >= 0) {
        close(t.fd);
        t.fd = -1;
    }
    if (!t.temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(t.temporary, ignored);
    }
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Gives the complete temporary file its final name; the error text, or "" when it is in place.
std::string PutInPlace(Transfer& t) {
    // The contents reach the disk before the rename, or a power loss could leave the final name on
    // an incomplete file.
    if (t.options.syncToDisk && fsync(t.fd) != 0)
        return "cannot write '" + t.file.string() + "': " + ErrnoText(errno);
    // close can report a write error that was delayed until now. The descriptor is given up either
    // way, so it is set to -1 on both paths.
    if (close(t.fd) != 0) {
        t.fd = -1;
        return "cannot write '" + t.file.string() + "': " + ErrnoText(errno);
    }
    t.fd = -1;
    // rename replaces an existing file in one step: a reader finds either the old file or the
    // complete new one.
    if (std::rename(t.temporary.c_str(), t.file.c_str()) != 0)
        return "cannot name the download '" + t.file.string() + "': " + ErrnoText(errno);
    if (t.options.syncToDisk) {
        // The new name itself reaches the disk too.
        const std::filesystem::path folder = t.file.has_parent_path() ? t.file.parent_path() : ".";
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened is no failure, as the file already has its name by now.
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    return "";
}

// Turns a libcurl error into the text a caller sees. It asks the easy handle for details, so it
// has to run before Release.
std::string Describe(Transfer& t, CURLcode code) {
    // The buffer has the more specific text when libcurl wrote one; otherwise the general text for
    // the code is used.
    const std::string detail = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: {
        // The redirect count tells whether the address asked for or one that a server pointed to
        // had the wrong protocol.
        long redirects = 0;
        curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_COUNT, &redirects);
        return redirects > 0 ? "refused: a redirect led to an address that is neither http nor https"
                             : "refused: only http and https addresses are fetched";
    }
    case CURLE_TOO_MANY_REDIRECTS:
        return "refused: more than " + std::to_string(t.options.maxRedirects) + " redirects";
    case CURLE_OPERATION_TIMEDOUT: return "timed out: " + detail;
    case CURLE_PARTIAL_FILE: return "cut short: " + detail;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return "cannot reach the server: " + detail;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return "secure connection refused: " + detail;
    default: return detail;
    }
}

}  // namespace

// Sets up the libcurl handle from the transfer's options and adds it to the multi handle. On false
// the reason is in t.error, and whatever was created so far is left for Release, which the caller
// reaches through Hand.
bool WebClient::Worker::Begin(Transfer& t) {
    if (t.kind == WebRequest::Kind::Download) {
        // O_EXCL makes this fail when the name exists, so a file that something else is writing is
        // not overwritten.
        t.fd = open(t.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (t.fd < 0) {
            t.error = "cannot create '" + t.temporary.string() + "': " + ErrnoText(errno);
            t.temporary.clear();  // not ours to delete
            return false;
        }
    }
    CURL* e = curl_easy_init();
    if (!e) {
        t.error = "cannot start the transfer";
        return false;
    }
    t.easy = e;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    // Run reads this pointer back to find the transfer a finished handle belongs to.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // Without this libcurl may use signals for name lookup timeouts, which does not suit a process
    // with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
    // The redirect list matters as much as the first: Start checked only the original address, and
    // a server could otherwise send the client on to another protocol.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // A negative limit would mean unlimited redirects to libcurl; here it becomes 0, which refuses
    // the first one.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(t.options.maxRedirects, 0)));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name, in addition to the check of its
    // issuer above.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // At 0 libcurl would use its own default connect timeout, and a 0 in either low speed option
    // below would switch the stall check off, so these are raised to at least 1. The total timeout
    // may be 0, which means no limit.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(t.options.connectTimeoutMs, 1)));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(std::max(t.options.lowSpeedBytesPerSecond, 1)));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(t.options.lowSpeedSeconds, 1)));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(t.options.totalTimeoutMs, 0)));
    // Ends a transfer whose announced length is above the cap before its body arrives; OnBody
    // covers bodies with no length given.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.options.maxBytes));
    curl_easy_setopt(e, CURLOPT_USERAGENT, t.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    if (t.kind == WebRequest::Kind::Download) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, DOWNLOAD_BUFFER_BYTES);

    // No "Expect: 100-continue" round trip before a body: the servers the game talks to answer at once.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    if (t.kind == WebRequest::Kind::PostJson)
        t.headerList = curl_slist_append(t.headerList, "Content-Type: application/json");
    // curl_slist_append copies the text, so the temporary string may go at the end of the
    // statement.
    for (const WebHeader& h : t.options.headers)
        t.headerList = curl_slist_append(t.headerList, (h.name + ": " + h.value).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    if (t.kind == WebRequest::Kind::PostJson) {
        // libcurl does not copy the body but reads it from the transfer, which has to stay
        // unchanged until Release. With the size given, the body may contain zero bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.postBody.data());
    } else if (t.kind == WebRequest::Kind::PostForm) {
        t.mime = curl_mime_init(e);
        for (const WebForm::Part& p : t.form.Parts()) {
            curl_mimepart* part = curl_mime_addpart(t.mime);
            curl_mime_name(part, p.name.c_str());
            // A part with a path is read from disk while it is sent; one without is copied from
            // memory, and may still be presented as a file by the name set below.
            if (p.isFile && !p.filePath.empty()) {
                std::error_code ec;
                // Checked up front so that the error can name both the file and the form field.
                if (!std::filesystem::is_regular_file(p.filePath, ec)) {
                    t.error = "cannot read '" + p.filePath.string() + "' for the field '" + p.name + "'";
                    return false;
                }
                curl_mime_filedata(part, p.filePath.c_str());
            } else {
                curl_mime_data(part, p.value.data(), p.value.size());
            }
            if (p.isFile) {
                // Set after curl_mime_filedata, which puts the local file's own name there.
                curl_mime_filename(part, p.fileName.c_str());
                if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
            }
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
    }
    // No data moves yet; the curl_multi_perform call in Run starts the transfer.
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        t.error = "cannot start the transfer";
        return false;
    }
    return true;
}

// Decides the result of a transfer libcurl has finished with; a download gets its final name only
// here. The causes known on our side are tested before the libcurl code, because a cap or disk
// error reaches it as a mere write error and a more exact reason would be lost.
void WebClient::Worker::Conclude(Transfer& t, CURLcode code) {
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
    bool transportFailed = true;
    if (t.cancelled) {
        t.error = "cancelled";
    } else if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        t.error =
            "refused: the body is larger than the cap of " + std::to_string(t.options.maxBytes) + " bytes";
    } else if (t.writeErrno != 0) {
        t.error = "cannot write '" + t.file.string() + "': " + ErrnoText(t.writeErrno);
    } else if (code != CURLE_OK) {
        t.error = Describe(t, code);
    } else if (t.status < 200 || t.status >= 300) {
        t.error = "the server answered HTTP " + std::to_string(t.status);
        transportFailed = false;  // the error page stays readable
    } else {
        // Compares the announced length with the bytes counted in OnBody: 900 of 1000 is an error
        // even though libcurl reported none. Begin asks for no decompression, so both numbers
        // measure the same bytes. A length of -1 is unknown and not compared.
        curl_off_t length = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        const uint64_t received = t.received;
        if (length >= 0 && static_cast<uint64_t>(length) != received) {
            t.error =
                "cut short: " + std::to_string(received) + " of " + std::to_string(length) + " bytes arrived";
        } else if (t.kind == WebRequest::Kind::Download) {
            // A failure to sync, close or rename becomes the request's error too, and the
            // temporary file is then removed below.
            t.error = PutInPlace(t);
        }
    }
    if (t.error.empty()) return;
    if (t.kind == WebRequest::Kind::Download) RemoveTemporary(t);
    // Swapping with an empty string gives the memory back, which clear would not have to do.
    if (transportFailed) std::string().swap(t.body);  // nothing of a failed body is kept
}

// Frees what Begin created, also after it stopped halfway. The easy handle leaves the multi handle
// and is cleaned up first, as it refers to the form and the header list. The pointers are reset,
// so a second call finds nothing left to free.
void WebClient::Worker::Release(Transfer& t) {
    if (t.easy) {
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    if (t.mime) curl_mime_free(t.mime);
    t.mime = nullptr;
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
    if (t.fd >= 0) RemoveTemporary(t);  // a transfer that never concluded leaves no file behind
}

// The worker thread's loop: take new transfers, drop cancelled ones, let libcurl move data, hand
// over what finished, then sleep until something happens.
void WebClient::Worker::Run() {
    std::vector<std::shared_ptr<Transfer>> fresh;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            // Swapping the lists keeps the lock short: setting up handles and opening files
            // happens without it, so Submit and Poll on the main thread hardly wait.
            fresh.swap(submitted);
        }
        for (std::shared_ptr<Transfer>& t : fresh) {
            // A transfer cancelled before its start creates no file. After a failed Begin its own
            // error is kept unless a cancel came meanwhile.
            if (t->cancelled || !Begin(*t)) {
                if (t->cancelled) t->error = "cancelled";
                Hand(std::move(t));
            } else {
                running.push_back(std::move(t));
            }
        }
        fresh.clear();
        for (size_t i = 0; i < running.size();) {
            if (running[i]->cancelled) {
                running[i]->error = "cancelled";
                // Cancelled transfers skip Conclude; the Release inside Hand deletes an unfinished
                // download. The index stays where it is after the erase, since the next transfer
                // moves into that place.
                Hand(std::move(running[i]));
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }

        int active = 0;
        // Does what is possible now without waiting; OnBody and OnHeader run inside this call.
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* done = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
            // Copied now, because the message is no longer valid once Hand has removed its handle
            // from the multi handle.
            const CURLcode code = message->data.result;
            // The handle gives a bare pointer; the list has the shared reference that goes on to
            // the finished list.
            auto it = std::find_if(running.begin(), running.end(),
                                   [done](const auto& t) { return t.get() == done; });
            if (it == running.end()) continue;
            std::shared_ptr<Transfer> t = std::move(*it);
            running.erase(it);
            Conclude(*t, code);
            Hand(std::move(t));
        }
        // Sleeps until a socket is ready, a libcurl timer is due or Submit, Cancel or Stop wakes
        // it, for at most one second while transfers run.
        curl_multi_poll(multi, nullptr, 0, running.empty() ? IDLE_WAIT_MS : 1000, nullptr);
    }
    // Transfers cut off by Stop are not handed over, since no Poll follows; the client's
    // destructor marks their requests itself.
    for (std::shared_ptr<Transfer>& t : running) {
        t->error = "cancelled";
        Release(*t);
    }
    running.clear();
}

// ---- WebRequest (its form and accessors are in WebRequest.cpp, shared with the browser build)

uint64_t WebRequest::BytesReceived() const {
    // Can be asked while the worker runs, without its mutex. A request that Start turned down has
    // no transfer and reports 0.
    return m_transfer ? m_transfer->received.load(std::memory_order_relaxed) : 0;
}

// Finishes the request at once on the main thread and leaves the worker to drop the transfer in
// its own time. The callback is cleared first, so Finish has none to call. The client keeps the
// request in its list until the transfer comes back, and Poll then skips it as done.
void WebRequest::Cancel() {
    if (m_done) return;
    m_onDone = nullptr;
    if (m_transfer) {
        m_transfer->cancelled = true;
        // The wake-up lets the worker see the flag now rather than when its poll ends. The lock
        // fails when the client and its worker are already gone.
        if (const std::shared_ptr<WebClient::Worker> worker = m_transfer->worker.lock())
            curl_multi_wakeup(worker->multi);
    }
    Finish(0, "cancelled");
}

// ---- WebClient

WebClient::~WebClient() {
    // The order matters: no frame may poll any more, then the worker is joined, and only then are
    // the open requests marked. Callers may still hold these; they see them as cancelled, and no
    // callback runs.
    DetachFromFrame();
    if (m_worker) m_worker->Stop();
    for (const RequestPtr& request : m_inFlight) {
        if (!request->m_done) {
            request->m_onDone = nullptr;
            request->m_done = true;
            request->m_error = "cancelled";
        }
    }
    if (Current() == this) Install(nullptr);
}

// Like the three starters below, it fills in a Transfer and leaves the checks to Start. A caller
// gets a request object in either case; one that could not start is already finished with its
// error.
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
    // Copied, as the path is needed again for the temporary name and for the request.
    transfer->file = file;
    transfer->temporary = TemporaryPathFor(file);
    return Start(std::make_shared<WebRequest>(WebRequest::Kind::Download, std::move(url), std::move(file)),
                 std::move(transfer));
}

WebClient::RequestPtr WebClient::PostJson(std::string url, std::string json,
                                          const WebRequestOptions& options) {
    auto transfer = std::make_shared<Transfer>();
    transfer->kind = WebRequest::Kind::PostJson;
    transfer->options = options;
    transfer->postBody = std::move(json);
    return Start(
        std::make_shared<WebRequest>(WebRequest::Kind::PostJson, std::move(url), std::filesystem::path()),
        std::move(transfer));
}

WebClient::RequestPtr WebClient::PostForm(std::string url, WebForm form, const WebRequestOptions& options) {
    auto transfer = std::make_shared<Transfer>();
    transfer->kind = WebRequest::Kind::PostForm;
    transfer->options = options;
    transfer->form = std::move(form);
    return Start(
        std::make_shared<WebRequest>(WebRequest::Kind::PostForm, std::move(url), std::filesystem::path()),
        std::move(transfer));
}

// Runs the checks in order (network, address, library) and ends the request with the first problem
// found. A request turned down here does not enter the in-flight list and needs no worker.
WebClient::RequestPtr WebClient::Start(RequestPtr request, std::shared_ptr<Transfer> transfer) {
    const bool online = m_config.isOnline ? m_config.isOnline() : Device::IsNetworkReachable();
    if (!online) {
        request->Finish(0, "offline: the network cannot be reached");
        return request;
    }
    if (!IsWebAddress(request->m_url)) {
        request->Finish(0, "refused: only http and https addresses are fetched");
        return request;
    }
    // The library and the thread come with the first request that passes the checks above. If
    // loading fails there is still no worker, and the next request gets the same stored reason.
    if (!m_worker) {
        if (std::string why; !LoadCurl(why)) {
            request->Finish(0, why);
            return request;
        }
        m_worker = std::make_shared<Worker>();
        // The thread holds a bare pointer, so the client must join it through Stop before letting
        // the worker go, as its destructor does.
        m_worker->thread = std::thread([worker = m_worker.get()] { worker->Run(); });
    }
    transfer->url = request->m_url;
    transfer->userAgent = m_config.userAgent;
    transfer->worker = m_worker;
    // The request shares the transfer so that Poll can match them later and Cancel can reach its
    // flag.
    request->m_transfer = transfer;
    m_inFlight.push_back(request);
    AttachToFrame();
    // Last, because the set-up fields belong to the worker from here on.
    m_worker->Submit(std::move(transfer));
    return request;
}

// Delivers finished transfers on the main thread, once a frame while attached or from Wait.
void WebClient::Poll() {
    if (m_inFlight.empty()) return;  // idle: not even a lock
    std::vector<std::shared_ptr<Transfer>> done;
    {
        std::lock_guard lock(m_worker->mutex);
        if (m_worker->finished.empty()) return;
        // Taken out in one swap, so the worker is not held up while results are matched and
        // callbacks run.
        done.swap(m_worker->finished);
    }
    // Keeps the requests alive through their callbacks, as the in-flight list no longer does.
    std::vector<RequestPtr> handed;
    handed.reserve(done.size());
    for (const std::shared_ptr<Transfer>& t : done) {
        auto it = std::find_if(m_inFlight.begin(), m_inFlight.end(),
                               [&t](const RequestPtr& r) { return r->m_transfer == t; });
        if (it == m_inFlight.end()) continue;
        handed.push_back(std::move(*it));
        m_inFlight.erase(it);
    }
    // Has to come before the callbacks: one that starts a request attaches the client again, and
    // detaching afterwards would leave that request without a Poll.
    if (m_inFlight.empty()) DetachFromFrame();
    // Callbacks run last: they may start new requests.
    for (const RequestPtr& request : handed) {
        // A callback earlier in this loop may also have cancelled a later request.
        if (request->m_done) continue;  // cancelled meanwhile
        Transfer& t = *request->m_transfer;
        // Moved in before Finish, so the callback finds the body and headers in place.
        request->m_body = std::move(t.body);
        request->m_headers = std::move(t.headers);
        request->Finish(t.status, std::move(t.error));
    }
}

// Blocks the calling thread until the request is done or the time is up, and polls by itself.
// Callbacks of other requests may therefore run inside this call.
bool WebClient::Wait(const WebRequest& request, std::chrono::milliseconds timeout) {
    // Fixed once, so that other requests finishing in between do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!request.IsDone()) {
        Poll();
        if (request.IsDone() || !m_worker) break;
        std::unique_lock lock(m_worker->mutex);
        // The condition is tested under the mutex before sleeping, so a transfer handed over since
        // the Poll above is noticed. It may belong to another request; the loop then polls and
        // waits again.
        if (!m_worker->finishedChanged.wait_until(lock, deadline,
                                                  [this] { return !m_worker->finished.empty(); }))
            break;
    }
    return request.IsDone();
}

// Deletes temporary files left by processes that no longer run and returns how many went. A folder
// that is missing or cannot be read ends the loop without an exception.
int WebClient::RemoveStaleDownloads(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryName(name)) continue;
        std::error_code statError;
        // symlink_status looks at the entry itself, so a link with such a name is left alone.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(it->path(), statError)))
            continue;
        // The process number follows the last mark in the name, and strtol stops at the first
        // character that is not a digit. Without a number it gives 0, which counts as not alive.
        const size_t mark = name.rfind(TEMPORARY_MARK) + std::strlen(TEMPORARY_MARK);
        const long pid = std::strtol(name.c_str() + mark, nullptr, 10);
        // Files of this process stay too, as its worker may be writing them now. A number since
        // reused by another program keeps the file until a later call.
        if (pid == static_cast<long>(getpid()) || ProcessIsAlive(pid)) continue;  // still being written
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) ++removed;
    }
    if (removed > 0)
        Log::Info(LOG_TAG, "removed " + std::to_string(removed) + " unfinished download(s) from '" +
                               folder.string() + "'");
    return removed;
}

}  // namespace engine
