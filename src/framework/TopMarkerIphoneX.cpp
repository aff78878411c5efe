#include "framework/TopMarkerIphoneX.h"

namespace Tav {

void TopMarkerIphoneX::Start() {}

}  // namespace Tav
