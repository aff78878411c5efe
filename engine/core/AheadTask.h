#pragma once

#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace engine {

// Work started once on a thread of its own, ahead of its first need (a library loaded while the window
// opens). The thread is joined when the task goes, at the latest when the run ends: a process that ends
// while another thread is inside the library loader can hang in the loader's own teardown. Where no thread
// can be had nothing runs ahead, and the work is done where it is first needed.
// Starts work on a thread of its own and returns that thread, for the caller to join; where no thread can be
// had (and in the browser build, which has none), does the work here, at once, and returns no thread.
inline std::thread StartOrDoHere(std::function<void()> work) {
#ifndef __EMSCRIPTEN__
    try {
        return std::thread(work);
    } catch (const std::system_error&) {
    }
#endif
    work();
    return {};
}

class AheadTask {
public:
    AheadTask() = default;
    AheadTask(const AheadTask&) = delete;
    AheadTask& operator=(const AheadTask&) = delete;
    ~AheadTask() {
        if (m_thread.joinable()) m_thread.join();
    }

    void StartOnce(std::function<void()> work) {
        std::call_once(m_once, [this, &work] {
            try {
                m_thread = std::thread(std::move(work));
            } catch (const std::system_error&) {
            }
        });
    }

private:
    std::once_flag m_once;
    std::thread m_thread;
};

}  // namespace engine
