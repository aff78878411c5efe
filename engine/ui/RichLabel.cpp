#include "engine/ui/RichLabel.h"

namespace engine {

void RichLabel::SetFontSize(float size) { m_fontSize = size >= 1 ? size : 1; }  // NaN fails the test too

}  // namespace engine
