/*
 * Links nested coroutines into a chain and builds the waits that suspend them. Awaiting a sequence
 * makes it the leaf and runs it at once; awaiting a wait stores it on the chain's root, so one
 * promise tells what the whole chain waits for and which handle to resume.
 */
#include "engine/core/Sequence.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <exception>
#include <string>

namespace engine {

void Sequence::promise_type::unhandled_exception() {
    // A sequence that throws is a programming error; say which, then stop as any other crash would.
    try {
        // Rethrows the exception being handled, so that the clauses below can sort it by type.
        throw;
    } catch (const std::exception& e) {
        Log::Error("Sequence", std::string("unhandled exception: ") + e.what());
    } catch (...) {
        Log::Error("Sequence", "unhandled exception");
    }
    std::terminate();
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        // A coroutine handle does not free its frame, so overwriting it without destroy would leak
        // the old sequence.
        if (m_handle) m_handle.destroy();
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

Sequence::~Sequence() {
    if (m_handle) m_handle.destroy();
}

std::coroutine_handle<> Sequence::await_suspend(Handle awaiting) noexcept {
    promise_type& child = m_handle.promise();
    // The root is passed down: if A awaits B and B awaits C, C takes A from B, and A's leaf
    // becomes C.
    child.root = awaiting.promise().root;
    child.continuation = awaiting;
    child.root->leaf = m_handle;
    return m_handle;  // run the awaited sequence now, up to its first wait
}

void detail::WaitAwaiter::await_suspend(Sequence::Handle h) noexcept {
    Sequence::promise_type* root = h.promise().root;
    root->wait = std::move(wait);
    root->leaf = h;
}

detail::WaitAwaiter Seconds(float seconds) {
    SequenceWait w;
    w.kind = SequenceWait::Kind::Seconds;
    // The end time is fixed when the function is called, not when the result is awaited: at 10.0,
    // Seconds(0.5f) ends at 10.5.
    w.until = Time::GameTimePrecise() + static_cast<double>(seconds);
    return {std::move(w)};
}

detail::WaitAwaiter RealSeconds(float seconds) {
    SequenceWait w;
    w.kind = SequenceWait::Kind::RealSeconds;
    w.until = Time::UnscaledTimePrecise() + static_cast<double>(seconds);
    return {std::move(w)};
}

detail::WaitAwaiter NextFrame() {
    SequenceWait w;
    w.kind = SequenceWait::Kind::NextFrame;
    w.frame = Time::FrameCount();
    return {std::move(w)};
}

detail::WaitAwaiter EndOfFrame() {
    SequenceWait w;
    w.kind = SequenceWait::Kind::EndOfFrame;
    w.frame = Time::FrameCount();
    return {std::move(w)};
}

detail::WaitAwaiter Until(std::function<bool()> predicate) {
    SequenceWait w;
    w.kind = SequenceWait::Kind::Until;
    w.predicate = std::move(predicate);
    return {std::move(w)};
}

}  // namespace engine
