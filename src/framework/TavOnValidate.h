#pragma once
// A component with a one-time set-up step that can be re-armed. The engine has no editor, so the code that
// builds a scene calls OnValidate once after authoring the component's fields.

#include <engine/core/Component.h>

namespace Tav {

class TavOnValidate : public engine::Component {
public:
    // True once per arming: disarms and tells the derived component to run its set-up. Derived components
    // call this first and set up only when it returned true.
    virtual bool OnValidate();

    bool m_validate = true;  // armed: the next OnValidate runs the set-up; set again to re-arm
};

}  // namespace Tav
