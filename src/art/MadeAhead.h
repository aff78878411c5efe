#pragma once
// Art made ahead on a few worker threads while the main thread does something else (the window opens):
// each job is a pure recipe that touches nothing of the game, only its own result; the main thread takes
// a result when it first needs it, waiting when it is not done yet. Whatever the engine owns (textures,
// clips) is made from the result on the main thread, so the game sees the same art, whenever it asks.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace Art {

template <class T> class MadeAhead {
public:
    // Starts up to `workers` threads (at least one) that make the jobs' results in list order.
    MadeAhead(std::vector<std::function<T()>> jobs, int workers) : m_jobs(std::move(jobs)) {
        m_results.resize(m_jobs.size());
        m_futures.reserve(m_jobs.size());
        for (std::promise<T>& result : m_results) m_futures.push_back(result.get_future());
        const int count = std::clamp(workers, 1, static_cast<int>(std::max<size_t>(m_jobs.size(), 1)));
        if (!HAS_THREADS) return;  // each job is made when its result is first taken
        for (int i = 0; i < count; ++i) m_threads.emplace_back([this] { Work(); });
    }
    MadeAhead(const MadeAhead&) = delete;
    MadeAhead& operator=(const MadeAhead&) = delete;
    ~MadeAhead() {
        for (std::thread& thread : m_threads) thread.join();
    }

    size_t Size() const { return m_jobs.size(); }
    // The result of job index, waiting for it; each result can be taken once (false: taken already or no
    // such job, out untouched). A job that threw throws here.
    bool Take(size_t index, T& out) {
        if (index >= m_futures.size() || !m_futures[index].valid()) return false;
        if (!HAS_THREADS && m_futures[index].wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            Make(index);
        out = m_futures[index].get();
        return true;
    }

private:
    void Work() {
        for (size_t i = m_next++; i < m_jobs.size(); i = m_next++) Make(i);
    }
    void Make(size_t i) {
        try {
            m_results[i].set_value(m_jobs[i]());
        } catch (...) {
            m_results[i].set_exception(std::current_exception());
        }
    }

#ifdef __EMSCRIPTEN__
    static constexpr bool HAS_THREADS = false;  // the browser build runs on the page's one thread
#else
    static constexpr bool HAS_THREADS = true;
#endif

    std::vector<std::function<T()>> m_jobs;
    std::vector<std::promise<T>> m_results;
    std::vector<std::future<T>> m_futures;  // read by the main thread only
    std::atomic<size_t> m_next{0};
    std::vector<std::thread> m_threads;  // last: they start once everything above exists
};

// How many workers the art made ahead uses: a few, leaving a core to the main thread.
inline int AheadWorkers() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 3);
}

}  // namespace Art
