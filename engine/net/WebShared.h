#pragma once
// Small pieces both web backends use (WebClient.cpp on libcurl, WebClient.web.cpp on the browser's fetch)
// and WebRequest.cpp, which holds what the two share whole. Inside the engine's web code only.

#include <cctype>
#include <string>
#include <string_view>

namespace engine::web {

inline constexpr const char* LOG_TAG = "Web";
inline constexpr const char* TEMPORARY_MARK = ".download-";  // in the names of unfinished downloads

// Whether text starts with prefix, letter case aside; prefix is given in lower case.
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != prefix[i]) return false;
    }
    return true;
}

// The address as a log line may show it: without its query, which may carry a token.
inline std::string ForLog(std::string_view url) { return std::string(url.substr(0, url.find_first_of("?#"))); }

inline std::string Trim(std::string_view text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return "";
    const size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace engine::web
