#pragma once
// The settings a category pool gives every pool it creates.

namespace Tav {

struct ObjectPoolSettings {
    int m_count = 0;           // copies made ahead
    int m_step = 5;            // growth when no copy is free
    bool m_autoReturn = true;  // copies are free while inactive (else taken out and given back)
    bool m_visual = false;     // when all are busy, reuse the first copy instead of growing
};

}  // namespace Tav
