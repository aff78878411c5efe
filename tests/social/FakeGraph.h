/*
 * Runs a real HTTP server on its own thread, so the code under test goes through its normal web
 * client. A test queues answers for a path, hands Base() to that code as the address, then reads
 * back what arrived. One mutex guards both the record and the queues, because requests are handled
 * on the server's threads while the test works on its own.
 */
#pragma once
// A fake of the social network's graph on 127.0.0.1 for one test: it records every request (method, path,
// form fields) and answers with the statuses and bodies a test queues per path, else 200 "{}".

#include <httplib.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeGraph {
public:
    struct Seen {
        std::string method;
        std::string path;
        std::map<std::string, std::string> fields;  // multipart fields and query parameters
    };
    struct Answer {
        int status = 200;
        std::string body = "{}";
        std::string type = "application/json";
    };

    FakeGraph() {
        const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Seen seen{req.method, req.path, {}};
            for (const auto& [name, part] : req.files) seen.fields[name] = part.content;
            // Written after the multipart parts, so a query parameter replaces a part of the same
            // name.
            for (const auto& [name, value] : req.params) seen.fields[name] = value;
            Answer answer;
            {
                std::lock_guard lock(m_mutex);
                m_seen.push_back(std::move(seen));
                // A path without a queue gets an empty one here, which leaves the default answer
                // in place.
                std::deque<Answer>& queued = m_answers[req.path];
                if (!queued.empty()) {
                    answer = queued.front();
                    queued.pop_front();
                }
            }
            res.status = answer.status;
            res.set_content(answer.body, answer.type);
        };
        m_server.Get(".*", handler);
        m_server.Post(".*", handler);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Listening blocks, hence the thread; the constructor returns only once the server runs,
        // so a request made straight afterwards finds it.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeGraph() {
        // Stopping comes first: it ends the listening call, without which the join would wait
        // forever.
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
    }
    FakeGraph(const FakeGraph&) = delete;
    FakeGraph& operator=(const FakeGraph&) = delete;

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void Queue(const std::string& path, Answer answer) {
        std::lock_guard lock(m_mutex);
        m_answers[path].push_back(std::move(answer));
    }
    std::vector<Seen> SeenRequests() const {
        // The copy is made under the lock, so the caller can walk it while more requests arrive.
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::map<std::string, std::deque<Answer>> m_answers;
};

}  // namespace testsupport
