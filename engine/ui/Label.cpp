#include "engine/ui/Label.h"

namespace engine {

void Label::SetFontSize(float size) { m_fontSize = size >= 1 ? size : 1; }  // NaN fails the test too

}  // namespace engine
