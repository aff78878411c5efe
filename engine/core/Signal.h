#pragma once
// A list of listeners that one owner tells what happened. The owner holds a Signal and emits it; whoever
// listens connects a function and keeps the Connection it gets back: the function is called for as long as
// that handle lives (or until it is disconnected), and never after. Listeners are called in the order they
// connected. Emitting is safe while listeners connect or disconnect (themselves or others), emit again, or
// destroy the signal's owner; it allocates nothing. Main thread only, as the rest of the engine.
//
//     struct Door { engine::Signal<int> opened; };
//     engine::Connection c = door.opened.Connect([](int by) { ... });
//     door.opened.Emit(3);

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {

// What a connection handle sees of its signal's listener list, whatever the signal's arguments.
class SlotList {
public:
    virtual ~SlotList() = default;
    virtual void Disconnect(std::uint64_t id) = 0;
    virtual bool IsConnected(std::uint64_t id) const = 0;
};

}  // namespace detail

// The handle of one connected listener: disconnects it when destroyed. Movable, not copyable; an empty
// handle (default made, moved from, or disconnected) does nothing. It may outlive its signal.
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept
        : m_list(std::move(other.m_list)), m_id(std::exchange(other.m_id, 0)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            m_list = std::move(other.m_list);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~Connection() { Disconnect(); }

    // The listener is not called again, also not later in an emit that is running now.
    void Disconnect() {
        if (const std::shared_ptr<detail::SlotList> list = m_list.lock()) list->Disconnect(m_id);
        m_list.reset();
        m_id = 0;
    }
    // The listener is still connected to a living signal.
    bool Connected() const {
        const std::shared_ptr<detail::SlotList> list = m_list.lock();
        return list && list->IsConnected(m_id);
    }

private:
    template <class... Args> friend class Signal;
    Connection(std::weak_ptr<detail::SlotList> list, std::uint64_t id) : m_list(std::move(list)), m_id(id) {}

    std::weak_ptr<detail::SlotList> m_list;
    std::uint64_t m_id = 0;
};

template <class... Args> class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() : m_list(std::make_shared<List>()) {}
    ~Signal() { m_list->closed = true; }  // an emit running now stops after the listener being called
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Adds a listener after the ones already connected. One connected during an emit is first called by
    // the next emit. An empty function connects nothing.
    [[nodiscard]] Connection Connect(Slot slot) {
        if (!slot) return {};
        const std::uint64_t id = ++m_list->lastId;
        m_list->entries.push_back(std::make_unique<Entry>(Entry{std::move(slot), id}));
        return Connection(m_list, id);
    }

    // Calls every listener connected when the emit began and still connected when its turn comes.
    void Emit(Args... args) {
        const std::shared_ptr<List> list = m_list;  // stays while a listener destroys this signal's owner
        const std::size_t count = list->entries.size();
        ++list->emitting;
        for (std::size_t i = 0; i < count && !list->closed; ++i) {
            Entry& entry = *list->entries[i];  // entries stay put while the vector grows
            if (entry.id != 0) entry.slot(args...);
        }
        if (--list->emitting == 0) list->Compact();
    }

    std::size_t ListenerCount() const {
        std::size_t live = 0;
        for (const auto& entry : m_list->entries) live += entry->id != 0 ? 1 : 0;
        return live;
    }

private:
    struct Entry {
        Slot slot;
        std::uint64_t id;  // 0 once disconnected
    };

    struct List final : detail::SlotList {
        std::vector<std::unique_ptr<Entry>> entries;
        std::uint64_t lastId = 0;
        int emitting = 0;     // emits running now, nested ones included
        bool closed = false;  // the signal is gone
        bool stale = false;   // disconnected entries wait for the emits to end

        void Disconnect(std::uint64_t id) override {
            for (const auto& entry : entries) {
                if (entry->id != id) continue;
                entry->id = 0;
                // A running emit may be inside this very listener: its function is freed afterwards.
                stale = true;
                if (emitting == 0) Compact();
                return;
            }
        }
        bool IsConnected(std::uint64_t id) const override {
            for (const auto& entry : entries) {
                if (entry->id == id) return true;
            }
            return false;
        }
        void Compact() {
            if (!stale) return;
            stale = false;
            std::erase_if(entries, [](const std::unique_ptr<Entry>& entry) { return entry->id == 0; });
        }
    };

    std::shared_ptr<List> m_list;
};

}  // namespace engine
