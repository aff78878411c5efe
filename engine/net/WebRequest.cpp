// The parts of a web request that every build shares: the form it sends and what is read of its answer.
// The transfers themselves are the client's (WebClient.cpp on libcurl; WebClient.web.cpp in the browser).

#include "engine/net/WebClient.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace engine {

namespace {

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

bool WebRequest::Succeeded() const { return m_done && m_error.empty() && m_status >= 200 && m_status < 300; }

std::string WebRequest::Header(std::string_view name) const {
    for (auto it = m_headers.rbegin(); it != m_headers.rend(); ++it) {
        if (EqualsNoCase(it->name, name)) return it->value;
    }
    return "";
}

void WebRequest::OnDone(std::function<void(const WebRequest&)> callback) {
    if (m_done) {
        if (callback) callback(*this);
        return;
    }
    m_onDone = std::move(callback);
}

}  // namespace engine
