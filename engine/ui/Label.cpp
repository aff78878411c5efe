#include "engine/ui/Label.h"

#include <engine/ui/TextRaster.h>

namespace engine {

Label::Label() = default;

Label::~Label() = default;

void Label::SetFontSize(float size) { m_fontSize = size >= 1 ? size : 1; }  // NaN fails the test too

}  // namespace engine
