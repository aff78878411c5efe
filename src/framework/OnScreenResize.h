#pragma once
// A base component that notices changes of the screen size and calls a virtual hook.

#include <engine/core/Component.h>

namespace Tav {

// Checks the screen size at the interface pass of every frame and calls OnResize() whenever it differs
// from the size last seen, so the first pass after it is enabled always reports one.
// Derived classes that override OnEnable or OnDisable must call this class's versions from theirs.
class OnScreenResize : public engine::Component {
public:
    ~OnScreenResize() override;

    virtual void OnResize();  // stores the current screen size; overrides call it first
    void ResetMe();           // forgets the size seen, so the next pass reports a change
    void CheckScreenSize();   // calls OnResize() when the screen size differs from the one last seen

    int m_nLastScreenWith = -1;    // screen width last seen, pixels; -1 before the first pass
    int m_nLastScreenHeight = -1;  // screen height last seen, pixels; -1 before the first pass

protected:
    void OnEnable() override;   // joins the engine's interface pass
    void OnDisable() override;  // leaves it

private:
    void LeaveInterfacePass();  // removes the pass hook when there is one

    int m_hookId = 0;  // the engine's id of the interface pass hook; 0 while not joined
};

}  // namespace Tav
