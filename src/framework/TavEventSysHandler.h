#pragma once
// The interface's selected object as gameplay asks about it: what the player last clicked on.
// The interface layer reports a click with SetClickedObj; gameplay asks through the active handler, I().

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

#include <string_view>
#include <typeinfo>

namespace engine {
class SceneObject;
}

namespace Tav {

class TavEventSysHandler : public engine::Component {
public:
    static TavEventSysHandler* I();  // the active handler, or null

    void SetClickedObj(engine::SceneObject* obj);            // the interface's new selection; null clears it
    bool IsClickedOn(const engine::SceneObject* obj) const;  // the selection is obj
    template <class T> bool IsClickedOnObjectType() const {  // the selection carries a component of type T
        return IsClickedOnObjectType(typeid(T));
    }
    bool IsClickedOnObjectType(const std::type_info& type) const;  // the same, by the component's own type
    bool IsClickedOnObjectName(std::string_view name) const;       // the selection has that name
    engine::SceneObject* GetClickedObj() const;                    // the selection, or null
    bool IsDoNotClickedAnyObject() const { return GetClickedObj() == nullptr; }  // nothing is selected
    void ResetMe() { m_selected.Reset(); }                                       // clears the selection

protected:
    void Awake() override;      // becomes the active handler
    void OnDestroy() override;  // stops being it

private:
    static inline engine::Ref<TavEventSysHandler> s_i;  // reads null once the handler is destroyed
    engine::Ref<engine::SceneObject> m_selected;        // the selection; reads null once it is destroyed
};

}  // namespace Tav
