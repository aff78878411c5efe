#pragma once
// Connections that live as long as a scene object: Listen(object, signal, function) connects the function
// and keeps the handle on the object, so the function is never called once the object is destroyed.

#include <engine/core/Component.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Signal.h>

#include <utility>
#include <vector>

namespace engine {

// Keeps the connections of the object it is on; they go when the object is destroyed.
class Listener : public Component {
public:
    void Keep(Connection connection) { m_connections.push_back(std::move(connection)); }
    std::size_t Count() const { return m_connections.size(); }

protected:
    void OnDestroy() override { m_connections.clear(); }  // at once, before the memory goes at frame end

private:
    std::vector<Connection> m_connections;
};

// Connects slot to signal for as long as listener lives.
template <class... Args, class F> void Listen(SceneObject& listener, Signal<Args...>& signal, F&& slot) {
    Listener* keeper = listener.GetComponent<Listener>();
    if (!keeper) keeper = listener.AddComponent<Listener>();
    keeper->Keep(signal.Connect(std::forward<F>(slot)));
}

}  // namespace engine
