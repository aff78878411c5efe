// The parts of web requests that every build shares: the form a request sends, what is read of its answer,
// the run's client, its place in the frame and the names of unfinished downloads. The transfers themselves
// are the client's (WebClient.cpp on libcurl; WebClient.web.cpp on the browser's fetch).

#include "engine/net/WebClient.h"

#include "engine/core/Log.h"
#include "engine/net/WebShared.h"


#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace engine {

namespace {

using web::TEMPORARY_MARK;
// A plain pointer that neither owns the client nor guards against use from several threads. It is
// null until Install is called.
WebClient* g_installed = nullptr;
// Atomic so that two threads naming downloads at once still draw different numbers.
std::atomic<uint64_t> g_temporarySerial{1};

// The four-iterator form of std::equal also compares lengths, so a mere prefix does not match. The
// casts to unsigned char matter because std::tolower is undefined for negative values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

WebForm& WebForm::AddText(std::string name, std::string value) {
    m_parts.push_back({std::move(name), std::move(value), {}, {}, {}, false});
    return *this;
}

WebForm& WebForm::AddFile(std::string name, std::filesystem::path path, std::string contentType,
                          std::string fileName) {
    // The name must be taken before path is moved from below.
    if (fileName.empty()) fileName = path.filename().string();
    m_parts.push_back(
        {std::move(name), {}, std::move(path), std::move(fileName), std::move(contentType), true});
    return *this;
}

WebForm& WebForm::AddFileData(std::string name, std::string bytes, std::string fileName,
                              std::string contentType) {
    m_parts.push_back(
        {std::move(name), std::move(bytes), {}, std::move(fileName), std::move(contentType), true});
    return *this;
}

// ---- WebRequest

WebRequest::WebRequest(Kind kind, std::string url, std::filesystem::path file)
    : m_kind(kind), m_url(std::move(url)), m_file(std::move(file)) {}

// An answer is not enough: a 204 with no error succeeds, while a 304 or a 200 whose transfer
// reported an error does not.
bool WebRequest::Succeeded() const { return m_done && m_error.empty() && m_status >= 200 && m_status < 300; }

// Searches from the back, so when a header occurs more than once the last one wins. A missing
// header and one with an empty value both give "".
std::string WebRequest::Header(std::string_view name) const {
    for (auto it = m_headers.rbegin(); it != m_headers.rend(); ++it) {
        if (EqualsNoCase(it->name, name)) return it->value;
    }
    return "";
}

// The state is set before the callback runs, so the callback can read the result, and an OnDone
// call made inside it runs at once. Moving the callback to a local keeps it alive during the call
// even if m_onDone is replaced.
void WebRequest::Finish(long status, std::string error) {
    m_done = true;
    m_status = status;
    m_error = std::move(error);
    if (!m_error.empty() && m_error != "cancelled") Log::Warning(web::LOG_TAG, web::ForLog(m_url) + ": " + m_error);
    if (std::function<void(const WebRequest&)> callback = std::move(m_onDone)) callback(*this);
}

// Before the end there is one slot, and a second call replaces the first callback. After the end
// the callback runs immediately, inside this call.
void WebRequest::OnDone(std::function<void(const WebRequest&)> callback) {
    if (m_done) {
        if (callback) callback(*this);
        return;
    }
    m_onDone = std::move(callback);
}

// ---- WebClient: what both backends share

void WebClient::Install(WebClient* client) { g_installed = client; }

WebClient* WebClient::Current() { return g_installed; }

// Keeps the file's directory and extends its name: "a.zip" in process 812 with serial 3 becomes
// "a.zip.download-812-3". The process id separates running programs, the serial separates
// downloads within one.
std::filesystem::path WebClient::TemporaryPathFor(const std::filesystem::path& file) {
    const std::string name = file.filename().string() + TEMPORARY_MARK + std::to_string(getpid()) + "-" +
                             std::to_string(g_temporarySerial++);
    return file.parent_path() / name;
}

// Must accept what TemporaryPathFor builds, so the two change together. For "a.zip.download-812-3"
// the rest is "812-3", split into "812" and "3"; "a.zip.download-812" has no dash and is refused.
bool WebClient::IsTemporaryName(std::string_view fileName) {
    const size_t mark = fileName.rfind(TEMPORARY_MARK);
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view rest = fileName.substr(mark + std::strlen(TEMPORARY_MARK));
    const size_t dash = rest.find('-');
    // Both halves must be non-empty here, since all_of is true for an empty range.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return false;
    const auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

WebClient::WebClient() : WebClient(Config{}) {}

WebClient::WebClient(Config config) : m_config(std::move(config)) {}

// Requests with the client's own options.
WebClient::RequestPtr WebClient::Get(std::string url) { return Get(std::move(url), m_config.defaults); }
WebClient::RequestPtr WebClient::Download(std::string url, std::filesystem::path file) {
    return Download(std::move(url), std::move(file), m_config.defaults);
}
WebClient::RequestPtr WebClient::PostJson(std::string url, std::string json) {
    return PostJson(std::move(url), std::move(json), m_config.defaults);
}
WebClient::RequestPtr WebClient::PostForm(std::string url, WebForm form) {
    return PostForm(std::move(url), std::move(form), m_config.defaults);
}

// The client is polled in the running engine's network step only while it has requests in flight.
void WebClient::AttachToFrame() {
    // The hook's function captures this, so the client must stay alive and at the same address
    // while attached.
    if (m_config.attachToEngine) m_frameHook.Attach(FrameStage::Network, [this](float) { Poll(); });
}

void WebClient::DetachFromFrame() { m_frameHook.Detach(); }

}  // namespace engine
