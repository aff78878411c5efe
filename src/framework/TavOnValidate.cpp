/*
 * Consumes the armed flag, so repeated calls return false until m_validate is set again.
 */
#include "framework/TavOnValidate.h"

namespace Tav {

bool TavOnValidate::OnValidate() {
    if (!m_validate) return false;
    m_validate = false;
    return true;
}

}  // namespace Tav
