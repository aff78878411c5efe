#pragma once
// The interface's selected object as gameplay asks about it: what the player last pressed. The selection is
// the interface event system's own; the handler finds that event system (on its own object, else the first
// in the scene) and answers from its current selection. Gameplay asks through the active handler, I().

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

#include <string_view>
#include <typeinfo>

namespace engine {
class EventSystem;
class SceneObject;
}  // namespace engine

namespace Tav {

class TavEventSysHandler : public engine::Component {
public:
    static TavEventSysHandler* I();  // the active handler, or null

    // The event system answered from: when none is known, the one on this object, else one in the scene.
    engine::EventSystem* GetCurrentEventSys();
    void SetClickedObj(engine::SceneObject* obj);      // selects obj in the event system; null clears it
    bool IsClickedOn(const engine::SceneObject* obj);  // the selection is obj
    template <class T> bool IsClickedOnObjectType() {  // the selection carries a component of type T
        return IsClickedOnObjectType(typeid(T));
    }
    bool IsClickedOnObjectType(const std::type_info& type);  // the same, by the component's own type
    bool IsClickedOnObjectName(std::string_view name);       // the selection has that name
    engine::SceneObject* GetClickedObj();                    // the selection, or null (also without events)
    bool IsDoNotClickedAnyObject() { return GetClickedObj() == nullptr; }  // nothing is selected
    void ResetMe();  // clears the event system's selection, when there is one

    engine::Ref<engine::EventSystem> m_eventSys;  // the interface event system

protected:
    void Awake() override;      // becomes the active handler and finds its event system
    void OnDestroy() override;  // stops being it

private:
    static inline engine::Ref<TavEventSysHandler> s_i;  // reads null once the handler is destroyed
};

}  // namespace Tav
