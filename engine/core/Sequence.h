#pragma once
// Timed sequences: C++20 coroutines owned by a component and resumed by the engine's frame loop.
//
//     engine::Sequence Door::OpenSlowly() {
//         co_await engine::Seconds(0.5f);      // game time
//         co_await engine::NextFrame();
//         co_await engine::Until([this] { return m_ready; });
//         co_await Swing();                    // another sequence, run to its end first
//     }
//     StartSequence(OpenSlowly());

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

using SequenceId = uint64_t;  // 0 is never a running sequence

// What a suspended sequence waits for; kept in the outermost sequence of a nested chain.
struct SequenceWait {
    enum class Kind { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Until };
    Kind kind = Kind::None;
    double until = 0;                 // game or real time at which Seconds/RealSeconds end
    int64_t frame = 0;                // frame in which the wait began
    std::function<bool()> predicate;  // for Until
};

class [[nodiscard]] Sequence {
public:
    struct promise_type {
        promise_type* root = this;                         // outermost sequence of the chain
        std::coroutine_handle<promise_type> leaf;          // innermost suspended sequence (root only)
        std::coroutine_handle<promise_type> continuation;  // who awaits this one, if nested
        SequenceWait wait;                                 // root only

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                promise_type& p = h.promise();
                if (!p.continuation) return std::noop_coroutine();
                p.root->leaf = p.continuation;  // the awaiting sequence goes on at once
                return p.continuation;
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    Sequence(Sequence&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    bool IsValid() const { return static_cast<bool>(m_handle); }
    Handle Release() { return std::exchange(m_handle, {}); }  // the scheduler takes ownership

    // Awaiting a sequence inside another runs it to its end, then goes on.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const noexcept {}

private:
    explicit Sequence(Handle h) : m_handle(h) {}
    Handle m_handle;
};

namespace detail {
// Common part of the wait awaiters: records the wait on the chain's root and parks the leaf.
struct WaitAwaiter {
    SequenceWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) noexcept;
    void await_resume() const noexcept {}
};
}  // namespace detail

detail::WaitAwaiter Seconds(float seconds);                  // game time, follows the time scale
detail::WaitAwaiter RealSeconds(float seconds);              // real time, ignores the time scale
detail::WaitAwaiter NextFrame();                             // resumes in the next frame's sequence step
detail::WaitAwaiter EndOfFrame();                            // resumes after this frame's rendering
detail::WaitAwaiter Until(std::function<bool()> predicate);  // checked once a frame, after Update

}  // namespace engine
