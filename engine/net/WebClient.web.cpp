// The browser build's web client: libcurl does not exist there, so every request is done the moment it is
// started, failed with the reason, and the game plays on as it does offline. The first request says so once
// in the log. (A backend on the browser's fetch takes this file's place when it comes.)

#include "engine/net/WebClient.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <atomic>

namespace engine {

namespace {

constexpr const char* LOG_TAG = "WebClient";
constexpr const char* NO_BACKEND = "no web requests in the browser build yet";
constexpr const char* TEMPORARY_MARK = ".download-";
WebClient* g_installed = nullptr;
int g_temporarySerial = 0;

}  // namespace

struct WebRequest::Transfer {};
struct WebClient::Worker {};

uint64_t WebRequest::BytesReceived() const { return 0; }

void WebRequest::Cancel() {
    if (m_done) return;
    m_onDone = nullptr;
    Finish(0, "cancelled");
}

void WebRequest::Finish(long status, std::string error) {
    m_done = true;
    m_status = status;
    m_error = std::move(error);
    if (std::function<void(const WebRequest&)> callback = std::move(m_onDone)) callback(*this);
}

WebClient::WebClient() : WebClient(Config{}) {}
WebClient::WebClient(Config config) : m_config(std::move(config)) {}
WebClient::~WebClient() {
    if (g_installed == this) g_installed = nullptr;
}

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
WebClient::RequestPtr WebClient::Get(std::string url, const WebRequestOptions&) {
    return Start(std::make_shared<WebRequest>(WebRequest::Kind::Get, std::move(url), std::filesystem::path()),
                 nullptr);
}
WebClient::RequestPtr WebClient::Download(std::string url, std::filesystem::path file, const WebRequestOptions&) {
    return Start(std::make_shared<WebRequest>(WebRequest::Kind::Download, std::move(url), std::move(file)),
                 nullptr);
}
WebClient::RequestPtr WebClient::PostJson(std::string url, std::string, const WebRequestOptions&) {
    return Start(
        std::make_shared<WebRequest>(WebRequest::Kind::PostJson, std::move(url), std::filesystem::path()),
        nullptr);
}
WebClient::RequestPtr WebClient::PostForm(std::string url, WebForm, const WebRequestOptions&) {
    return Start(
        std::make_shared<WebRequest>(WebRequest::Kind::PostForm, std::move(url), std::filesystem::path()),
        nullptr);
}

WebClient::RequestPtr WebClient::Start(RequestPtr request, std::shared_ptr<WebRequest::Transfer>) {
    static bool told = false;
    if (!told) {
        told = true;
        Log::Info(LOG_TAG, std::string(NO_BACKEND) + ": the game plays on without them");
    }
    request->Finish(0, NO_BACKEND);
    return request;
}

void WebClient::Poll() {}
bool WebClient::Wait(const WebRequest& request, std::chrono::milliseconds) { return request.IsDone(); }
void WebClient::AttachToFrame() {}  // nothing is ever in flight
void WebClient::DetachFromFrame() {
    m_hookId = 0;
    m_hookEngine = 0;
}
void WebClient::Install(WebClient* client) { g_installed = client; }
WebClient* WebClient::Current() { return g_installed; }

std::filesystem::path WebClient::TemporaryPathFor(const std::filesystem::path& file) {
    return file.parent_path() / (file.filename().string() + TEMPORARY_MARK + "1-" +
                                 std::to_string(g_temporarySerial++));
}

bool WebClient::IsTemporaryName(std::string_view fileName) {
    return fileName.find(TEMPORARY_MARK) != std::string_view::npos;
}

int WebClient::RemoveStaleDownloads(const std::filesystem::path&) { return 0; }  // nothing downloads here

}  // namespace engine
