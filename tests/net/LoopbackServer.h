#pragma once
// An HTTP server for one test on 127.0.0.1 and a port the system picks, serving the answers the web client
// must cope with: plain pages, error statuses, redirects (good, endless, to a file), bodies too long or cut
// short, a server that stalls, and echoes of what a client posted.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// Deterministic bytes, so that a downloaded file can be checked byte for byte.
inline std::string PatternBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    return bytes;
}

class LoopbackServer {
public:
    static constexpr size_t FILE_BYTES = 300 * 1024;     // "/file"
    static constexpr size_t STALL_SENT = 64 * 1024;      // "/stall" sends this much of its body, then waits
    static constexpr size_t STALL_LENGTH = 1024 * 1024;  // ... of this announced length

    // Binds at once; Start serves (a test that forks does so in between, before any server thread runs).
    explicit LoopbackServer(bool start = true) {
        AddRoutes();
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (start) Start();
    }
    ~LoopbackServer() {
        Release();
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    void Start() {
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool Bound() const { return m_port > 0; }
    // The server itself, for a test's own routes: add them before Start (construct with start = false).
    httplib::Server& Routes() { return m_server; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int Hits() const { return m_hits; }  // requests answered or being answered

    // Lets every stalled or slow answer go on (and end).
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_releasedChanged.notify_all();
    }

private:
    // Waits until released or the time is up; true when released.
    bool WaitForRelease(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        return m_releasedChanged.wait_for(lock, limit, [this] { return m_released; });
    }

    void AddRoutes() {
        m_server.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++m_hits;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Patient", "Nose");
            res.set_content("hello, clean nose", "text/plain");
        });
        m_server.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent"), "text/plain");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        m_server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("the server broke", "text/plain");
        });
        // "/hop/N" redirects N times before it answers.
        m_server.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("arrived", "text/plain");
            } else {
                res.set_redirect(Url("/hop/" + std::to_string(left - 1)), 302);
            }
        });
        m_server.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(Url("/loop"), 302);
        });
        m_server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd", 302);
        });
        m_server.Get("/to-text", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(Url("/text"), 301);
        });
        m_server.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(PatternBytes(FILE_BYTES), "application/octet-stream");
        });
        // The same length without Content-Length: only counting the bytes finds it too long.
        m_server.Get("/file-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                    static const std::string bytes = PatternBytes(FILE_BYTES);
                    if (offset >= bytes.size()) {
                        sink.done();
                        return true;
                    }
                    const size_t n = std::min<size_t>(16 * 1024, bytes.size() - offset);
                    return sink.write(bytes.data() + offset, n);
                });
        });
        // Announces 10,000 bytes, sends 1,000 and hangs up.
        m_server.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(10000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         const std::string part(1000, 'x');
                                         return sink.write(part.data(), part.size());
                                     });
        });
        // Answers only after five seconds (or when released).
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            WaitForRelease(std::chrono::seconds(5));
            res.set_content("late", "text/plain");
        });
        // Sends the start of a long body, then stalls until released.
        m_server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(STALL_LENGTH, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) {
                                             const std::string part = PatternBytes(STALL_SENT);
                                             return sink.write(part.data(), part.size());
                                         }
                                         WaitForRelease(std::chrono::seconds(60));
                                         return false;
                                     });
        });
        // Checks a JSON post and echoes it with 201.
        m_server.Post("/json", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Content-Type") != "application/json") {
                res.status = 400;
                res.set_content("wrong content type: " + req.get_header_value("Content-Type"), "text/plain");
                return;
            }
            res.status = 201;
            res.set_content(req.body, "application/json");
        });
        // Checks the fields of the share upload: a caption, a level, a photo sent from memory, a log file.
        m_server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            std::string wrong;
            const auto expect = [&](const char* field, const std::string& content,
                                    const std::string& fileName, const std::string& type) {
                if (!req.has_file(field)) {
                    wrong += std::string(" no ") + field + ";";
                    return;
                }
                const httplib::MultipartFormData part = req.get_file_value(field);
                if (part.content != content) wrong += std::string(" ") + field + " content;";
                if (part.filename != fileName)
                    wrong += std::string(" ") + field + " file name '" + part.filename + "';";
                if (!type.empty() && part.content_type != type)
                    wrong += std::string(" ") + field + " type '" + part.content_type + "';";
            };
            expect("caption", "A clean nose!", "", "");
            expect("level", "12", "", "");
            expect("photo", PatternBytes(2000), "nose.png", "image/png");
            expect("log", "level 12 won\n", "run.txt", "text/plain");
            if (req.files.size() != 4) wrong += " " + std::to_string(req.files.size()) + " fields;";
            res.status = wrong.empty() ? 200 : 400;
            res.set_content(wrong.empty() ? "fields ok" : wrong, "text/plain");
        });
    }

    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
    std::atomic<int> m_hits{0};
    std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
};

}  // namespace testsupport
