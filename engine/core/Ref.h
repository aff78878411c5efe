#pragma once
// Weak handles to engine-owned things. A Ref reads as null once its target has been destroyed, so a
// timed sequence or a callback can re-check what it holds after a wait instead of trusting a raw pointer.

#include <memory>

namespace engine {

// The life token an engine-owned thing hands out; expires when the thing is destroyed.
class Lifetime {
public:
    Lifetime() : m_token(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    void End() { m_token.reset(); }  // every Ref to the owner reads null from now on
    bool IsAlive() const { return m_token != nullptr; }
    std::weak_ptr<char> Watch() const { return m_token; }

private:
    std::shared_ptr<char> m_token;
};

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target, const Lifetime& lifetime) : m_target(target), m_alive(lifetime.Watch()) {}
    template <class U> Ref(const Ref<U>& other) : m_target(other.m_target), m_alive(other.m_alive) {}

    T* Get() const { return m_alive.expired() ? nullptr : m_target; }  // null once destroyed
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    void Reset() { *this = Ref(); }

private:
    template <class U> friend class Ref;
    T* m_target = nullptr;
    std::weak_ptr<char> m_alive;
};

}  // namespace engine
